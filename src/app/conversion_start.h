// The conversion run as the main window's Start action.
#pragma once

#include "app/main_form.h"
#include "run/conversion_run.h"

#include <QLocale>

#include <memory>

namespace tabulon::app {

std::unique_ptr<StartAction> MakeConversionStart(run::RunWindow& window, common::MessageSink& sink, dialogs::CommonDialog& workbookDialog,
                                                 run::EventPass& events, document::Clipboard& clipboard, const QLocale& locale);

}  // namespace tabulon::app
