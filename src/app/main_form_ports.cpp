// The main window as the run, the file dialog, the event pass and the
// settings see it.
#include "app/main_form.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tabulon::app {

QString MainForm::StartCaption() { return command_start_->text(); }
void MainForm::SetStartCaption(const QString& caption) { command_start_->setText(caption); }
QString MainForm::CellsText() { return text_cells_->text(); }
QString MainForm::FontText() { return text_font_->text(); }
int MainForm::SaveValue() {
  switch (check_save_->checkState()) {
    case Qt::Unchecked: return 0;
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
  }
  return 0;
}

void MainForm::SetFieldEnabled(Field field, bool enabled) {
  switch (field) {
    case Field::Font: text_font_->setEnabled(enabled); break;
    case Field::Cells: text_cells_->setEnabled(enabled); break;
    case Field::Save: check_save_->setEnabled(enabled); break;
  }
}

void MainForm::SetPercent(const QString& text) { label_percent_->setText(text); }

void MainForm::SetEnabled(bool enabled) {
  // Qt takes the focus away from a control of a window being disabled and
  // gives it back to none, so that after the help or the file dialog the
  // keyboard would start again from the first control. The control that had
  // the focus gets it back.
  if (!enabled && isEnabled()) focus_before_disabled_ = focusWidget();
  setEnabled(enabled);
  if (enabled && focus_before_disabled_ && focusWidget() == nullptr && focus_before_disabled_->isEnabled())
    focus_before_disabled_->setFocus();
}

void MainForm::SetFocus() {
  activateWindow();
  raise();
}

void MainForm::ProcessPendingEvents() { QCoreApplication::processEvents(); }

QString MainForm::Name() const { return objectName(); }

std::vector<window::SettingsControl*> MainForm::Controls() {
  std::vector<window::SettingsControl*> list;
  list.reserve(controls_.size());
  for (const auto& control : controls_) list.push_back(control.get());
  return list;
}

}  // namespace tabulon::app
