/*
 * Puts a window::ConversionRun behind the StartAction interface and hands it out through a
 * factory, so that a caller holds only the interface while each call goes straight through to the
 * run.
 */
#include "app/conversion_start.h"

namespace tabulon::app {

using common::MessageSink;

namespace {

class ConversionStart final : public StartAction {
 public:
  ConversionStart(window::RunWindow& window, MessageSink& sink, window::CommonDialog& workbookDialog, conversion::EventPass& events,
                  document::Clipboard& clipboard, const QLocale& locale)
      : run_(window, sink, workbookDialog, events, clipboard, locale) {}
  void Command_start_Click() override { run_.Command_start_Click(); }
  bool StartWithFile(const QString& path) override { return run_.StartWithFile(path); }
  void Kill_Objects(bool enabledElements, bool allWords) override { run_.Kill_Objects(enabledElements, allWords); }
  void WindowClosing() override { run_.WindowClosing(); }
  bool Running() const override { return run_.Running(); }

 private:
  window::ConversionRun run_;
};

}  // namespace

std::unique_ptr<StartAction> MakeConversionStart(window::RunWindow& window, MessageSink& sink, window::CommonDialog& workbookDialog,
                                                 conversion::EventPass& events, document::Clipboard& clipboard, const QLocale& locale) {
  // make_unique forwards the arguments as references, so the run is given the caller's own window,
  // sink, dialog, event pass and clipboard, not copies.
  return std::make_unique<ConversionStart>(window, sink, workbookDialog, events, clipboard, locale);
}

}  // namespace tabulon::app
