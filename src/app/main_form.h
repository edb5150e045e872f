// Main_Form: the program's start window. Its two number fields, the save
// check box, Start and Help, the progress label and the maker's link; its
// handlers bring the program up (settings, help text, title, the help on a
// first start) and down (clean-up, settings).
//
// The window is the face its Start action (window::ConversionRun, held here)
// talks to (RunWindow), the owner of the file dialog (DialogOwner), the event
// pass of every data row (EventPass) and, for the settings file, a window of
// controls by kind (SettingsWindow) with a position in twips
// (WindowPosition).
#pragma once

#include "app/help_form.h"
#include "app/link_label.h"
#include "app/picture_box.h"
#include "common/fault.h"
#include "window/common_dialog.h"
#include "window/numeric_field.h"
#include "window/open_request.h"
#include "window/program_values.h"
#include "window/start_action.h"
#include "window/window_settings.h"

#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tabulon::app {

struct MainFormServices {
  common::MessageSink* sink = nullptr;
  // The program-wide WorkbookDialog the Start action asks for a workbook.
  window::OpenFileDialog* workbookDialog = nullptr;
  // Where a finished table goes (the system clipboard in the program).
  document::Clipboard* clipboard = nullptr;
  // Opens the maker's page (the default browser in the program).
  std::function<void(const QUrl&)> openUrl;
  // What the help window's print button does (prints the help text).
  std::function<void()> printHelp;
  QString settingsPath;  // where the settings file lives
  QString helpPath;      // the help file "Справка.txt"
  // The user's locale: the fields' decimal separator and the conversion's
  // reading of numbers.
  QLocale locale = QLocale(QLocale::Russian, QLocale::Russia);
  QString makerUrl;
  QString makerCaption;
};

// A QLineEdit as a TextField: setting a different text raises the change
// handler at once, nested; the same text raises nothing.
class LineEditField final : public window::TextField {
 public:
  explicit LineEditField(QLineEdit* edit) : edit_(edit) {}
  QString Text() const override;
  void SetText(const QString& text) override;
  qsizetype CursorPosition() const override;
  void SetCursorPosition(qsizetype position) override;
  void SelectAll() override;

 private:
  QLineEdit* edit_;
};

class MainForm final : public QWidget,
                       public window::RunWindow,
                       public window::DialogOwner,
                       public conversion::EventPass,
                       public window::SettingsWindow,
                       public window::WindowPosition {
 public:
  explicit MainForm(MainFormServices services);
  ~MainForm() override;

  // The handlers of the window's lifecycle. Form_Load runs once before the
  // window is first shown; Form_Activate whenever it becomes active;
  // Form_Unload once when it closes.
  void Form_Load();
  void Form_Activate();
  void Form_Unload();
  void Command_help_Click();
  void Label_URL_Click();
  void Text_cells_Change();
  void Text_font_Change();
  // Files from outside (the command line, a drop): one is converted as if
  // chosen at Start, several get the request's message.
  void OpenFromOutside(const window::OpenRequest& request);

  const window::ProgramValues& Values() const { return values_; }
  // The hidden drawing surface that printing draws each page on.
  PictureBox& Picture_Print() { return picture_print_; }
  HelpForm* Help() const { return help_; }
  // The Start action: Command_start's click handler and Kill_Objects.
  window::ConversionRun& Run() { return run_; }

  QPushButton* Command_start() const { return command_start_; }
  QPushButton* Command_help() const { return command_help_; }
  QLineEdit* Text_cells() const { return text_cells_; }
  QLineEdit* Text_font() const { return text_font_; }
  QCheckBox* Check_save() const { return check_save_; }
  QLabel* Label_Percent() const { return label_percent_; }
  LinkLabel* Label_URL() const { return label_url_; }
  QLabel* Label_cells() const { return label_cells_; }
  QLabel* Label_font() const { return label_font_; }

  // RunWindow
  QString StartCaption() override;
  void SetStartCaption(const QString& caption) override;
  QString CellsText() override;
  QString FontText() override;
  int SaveValue() override;
  void SetFieldEnabled(Field field, bool enabled) override;
  void SetPercent(const QString& text) override;
  window::DialogOwner& Owner() override { return *this; }

  // DialogOwner
  void SetEnabled(bool enabled) override;
  void SetFocus() override;

  // EventPass
  void ProcessPendingEvents() override;

  // SettingsWindow
  QString Name() const override;
  std::vector<window::SettingsControl*> Controls() override;

  // WindowPosition
  float LeftTwips() override;
  float TopTwips() override;
  void SetLeftTwips(float twips) override;
  void SetTopTwips(float twips) override;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  class Control;
  void CentreOnScreen();
  // Files dragged over the window, a number field included.
  bool WindowIdle() const;
  // Accepts a drag or drop of files the window takes, with the action it
  // answers; ignores any other. True when accepted.
  bool AnswerFileDrag(QDropEvent* event);
  void DropFiles(QDropEvent* event);
  bool FileDragFilter(QObject* watched, QEvent* event);

  MainFormServices services_;
  common::MessageSink& sink_;
  window::ProgramValues values_;
  QCheckBox* check_save_;
  QLineEdit* text_font_;
  QLineEdit* text_cells_;
  QPushButton* command_start_;
  QPushButton* command_help_;
  QLabel* label_font_;
  LinkLabel* label_url_;
  QLabel* label_cells_;
  QLabel* label_percent_;
  PictureBox picture_print_;
  LineEditField cells_field_;
  LineEditField font_field_;
  QChar separator_;
  window::ConversionRun run_;
  std::vector<std::unique_ptr<window::SettingsControl>> controls_;
  QPointer<HelpForm> help_;
  QPointer<QWidget> focus_before_disabled_;
  bool unloaded_ = false;
  bool shown_ = false;
};

}  // namespace tabulon::app
