/*
 * Builds the help window in code and brings its ways of closing to one clean-up. The constructor
 * sets up the controls but leaves the text box empty; Form_Load, called separately, fills it.
 * Escape and the window's close button both arrive at closeEvent, which runs Form_Unload. The
 * program values, the sink and the main window are held by reference, so they must outlive this
 * window.
 */
#include "app/help_form.h"

#include "app/button_keys.h"
#include "app/link_label.h"
#include "app/main_form.h"
#include "app/text_layout.h"
#include "window/help_text.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tabulon::app {

using common::MessageSink;
using common::Steps;
using common::Trap;

HelpForm::HelpForm(const window::ProgramValues& values, MessageSink& sink, window::DialogOwner& mainWindow,
                   std::function<void()> print, const QFont& font)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      values_(values),
      sink_(sink),
      main_window_(mainWindow),
      print_(std::move(print)),
      textbox_(new QPlainTextEdit(this)),
      print_button_(new QPushButton(QStringLiteral("Печать справки"), this)) {
  InstallAccessibleInterfaces();
  setObjectName(QStringLiteral("Help_form"));
  setFont(font);

  textbox_->setObjectName(QStringLiteral("Textbox_Help"));
  textbox_->setReadOnly(true);  // locked: the text can be selected and copied, not changed
  // Must follow setReadOnly, which sets interaction flags of its own; the keyboard flag lets the
  // text be selected without a mouse.
  textbox_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  textbox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  textbox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textbox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont serif(QStringLiteral("Times New Roman"));
  serif.setStyleHint(QFont::Serif);
  serif.setPointSize(12);
  textbox_->setFont(serif);
  textbox_->setAccessibleName(QStringLiteral("Справка"));
  textbox_->setAccessibleDescription(QStringLiteral("Текст справки, только для чтения"));

  print_button_->setObjectName(QStringLiteral("Command_Print_Help"));
  // The text box ends at 120 + 5175 = 5295, 105 above the button; the button ends at 5400 + 375 =
  // 5775, inside the form's 5904. Only the button names a text it must have room for.
  LayOutByText(*this, QSize(10224, 5904),
               {{textbox_, {120, 120, 9975, 5175}, {}},
                {print_button_, {120, 5400, 1575, 375}, QStringList{print_button_->text()}}});
  print_button_->setAccessibleDescription(QStringLiteral("Напечатать текст справки"));
  connect(print_button_, &QPushButton::clicked, this, [this] { Command_Print_Help_Click(); });
  ClickOnReturn(print_button_);
}

void HelpForm::Form_Load() {
  Trap(sink_, u"Form_Load", [&](Steps& at) {
    at(2);
    textbox_->setPlainText(window::HelpTextForDisplay(values_.helpText));
    at(3);
    setWindowTitle(values_.programTitle + QStringLiteral(" - Справка"));
  });
}

void HelpForm::Command_Print_Help_Click() {
  Trap(sink_, u"Command_Print_Help_Click", [&](Steps& at) {
    at(2);
    if (print_) print_();
  });
}

void HelpForm::Form_Unload() {
  Trap(sink_, u"Form_Unload", [&](Steps& at) {
    at(2);
    // Still true inside closeEvent, as Qt hides the window only after the event is accepted.
    // Closing a window that was never shown leaves the main window alone.
    if (isVisible()) {
      at(3);
      // Enabled first, because a disabled widget cannot take the focus.
      main_window_.SetEnabled(true);
      at(4);
      main_window_.SetFocus();
    }
  });
}

void HelpForm::keyPressEvent(QKeyEvent* event) {
  // Escape closes the help, as it closes a dialog.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void HelpForm::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

}  // namespace tabulon::app
