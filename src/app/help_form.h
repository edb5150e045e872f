// Help_form: the help text in a locked, scrolling text box, and a button that
// prints it. The main window disables itself while this window is open; the
// window gives it back input and focus when it closes.
#pragma once

#include "common/fault.h"
#include "window/common_dialog.h"
#include "window/program_values.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace tabulon::app {

class HelpForm final : public QWidget {
 public:
  // `mainWindow` is enabled and focused again when this window closes;
  // `print` is what the print button does with the help text; `font` is the
  // window's own (the main window's, not whatever the desktop sets), the
  // controls laid out for it.
  HelpForm(const window::ProgramValues& values, common::MessageSink& sink, window::DialogOwner& mainWindow,
           std::function<void()> print, const QFont& font);

  // Load: the text box gets the help text (step 2), the caption is built
  // from the program title (step 3).
  void Form_Load();
  void Command_Print_Help_Click();
  // Unload: if visible (step 2), enable the main window (step 3) and give it
  // the focus (step 4). It never stops the closing.
  void Form_Unload();

  QPlainTextEdit* Textbox_Help() const { return textbox_; }
  QPushButton* Command_Print_Help() const { return print_button_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  const window::ProgramValues& values_;
  common::MessageSink& sink_;
  window::DialogOwner& main_window_;
  std::function<void()> print_;
  QPlainTextEdit* textbox_;
  QPushButton* print_button_;
};

}  // namespace tabulon::app
