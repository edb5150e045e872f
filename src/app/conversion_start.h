// The conversion run as the main window's Start action.
#pragma once

#include "app/main_form.h"
#include "window/start_action.h"

#include <QLocale>

#include <memory>

namespace tabulon::app {

std::unique_ptr<StartAction> MakeConversionStart(window::RunWindow& window, common::MessageSink& sink, window::CommonDialog& workbookDialog,
                                                 conversion::EventPass& events, document::Clipboard& clipboard, const QLocale& locale);

}  // namespace tabulon::app
