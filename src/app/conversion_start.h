// The conversion run as the main window's Start action.
#pragma once

#include "app/main_form.h"
#include "conversion/conversion_run.h"

#include <QLocale>

#include <memory>

namespace tabulon {

std::unique_ptr<StartAction> MakeConversionStart(RunWindow& window, MessageSink& sink, CommonDialog& workbookDialog,
                                                 EventPass& events, Clipboard& clipboard, const QLocale& locale);

}  // namespace tabulon
