// The main window and the help window under Qt's offscreen platform, with a
// recording message sink and the window's own Start action over a stand-in
// file dialog (which cancels: a Start click shows up as a dialog request).
#include "app/help_form.h"
#include "app/main_form.h"
#include "settings/settings_file.h"

#include "support/qstring_print.h"
#include "support/qt_app.h"
#include "support/stand_ins.h"
#include "support/text_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <ostream>

namespace tabulon::app {
namespace {

using support::Lines;
using support::RecordingClipboard;
using support::RecordingSink;
using support::StandInFiles;
using support::WriteFile;

class MainFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { support::EnsureQtApp(); }

  // Only the help file is written. The settings folder is not even created, so a test that skips
  // WriteSettings begins as a first start.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    settingsPath = dir.filePath("config/tabulon/Settings.ini");
    helpPath = dir.filePath("Справка.txt");
    WriteFile(helpPath, "Строка один\r\nСтрока два\r\n");
  }

  app::MainFormServices Services() {
    app::MainFormServices s;
    s.sink = &sink;
    s.workbookDialog = &workbookDialog;
    s.clipboard = &clipboard;
    s.openUrl = [this](const QUrl& url) { opened << url.toString(); };
    s.printHelp = [this] { ++prints; };
    s.settingsPath = settingsPath;
    s.helpPath = helpPath;
    s.locale = separator == u'.' ? QLocale::c() : QLocale(QLocale::Russian, QLocale::Russia);
    s.makerUrl = "https://example.org/maker";
    s.makerCaption = "example.org";
    return s;
  }

  // Loads and shows a window and lets it become active.
  std::unique_ptr<app::MainForm> Start() {
    // Loading comes before showing, as the window needs its restored values and position first.
    // The events processed at the end let the activation arrive, so a help window that opens by
    // itself is already there when Start returns.
    auto form = std::make_unique<app::MainForm>(Services());
    form->Form_Load();
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    return form;
  }

  // A settings file as a closed window leaves it (the help then stays shut).
  void WriteSettings(const QByteArray& mainForm = "Main_Form_Check_save=0\nMain_Form_Text_font=3\nMain_Form_Text_cells=20\n",
                     const QByteArray& position = "Form_Left=1500\nForm_Top=1500\n") {
    // The folder has to exist before the file can be written. Coordinates are stored at 15 units
    // per pixel, so the default 1500 stands for 100.
    QDir().mkpath(QFileInfo(settingsPath).absolutePath());
    WriteFile(settingsPath, "[Main_Form]\n" + mainForm + "[Program_Settings]\n" + position);
  }

  // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
  // calling test. The pending events are processed so that callers find the main window enabled
  // again and Help() null.
  static void CloseHelp(app::MainForm& form) {
    ASSERT_TRUE(form.Help());
    form.Help()->close();
    QCoreApplication::processEvents();
  }

  // How often a Start opened the workbook dialog.
  size_t Starts() const { return files.requests.size(); }

  QTemporaryDir dir;
  QString settingsPath, helpPath;
  RecordingSink sink;
  // The workbook dialog: cancelled unless a test answers it.
  StandInFiles files;
  window::CommonDialog workbookDialog{sink, files};
  RecordingClipboard clipboard;
  QStringList opened;
  int prints = 0;
  // Handed to the window when Services is called; changing it later does not affect a window
  // already made.
  QChar separator = u',';
};

QPoint CentredPosition(const QWidget& w) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  return {area.left() + (area.width() - w.width()) / 2, area.top() + (area.height() - w.height()) / 2};
}

TEST_F(MainFormTest, FirstStartOpensTheHelpOnceAndTheNextStartNeither) {
  QPoint saved;
  {
    auto form = Start();
    EXPECT_EQ(form->windowTitle(), "Tabulon v.1.2 FINAL, 2014 г.");
    EXPECT_EQ(form->Text_cells()->text(), "20");
    EXPECT_EQ(form->Text_font()->text(), "3");
    EXPECT_EQ(form->Check_save()->checkState(), Qt::Unchecked);
    EXPECT_EQ(form->pos(), CentredPosition(*form));
    EXPECT_EQ(form->size(), QSize(310, 83));

    // The help opened by itself, with the main window disabled.
    ASSERT_TRUE(form->Help());
    EXPECT_TRUE(form->Help()->isVisible());
    EXPECT_FALSE(form->isEnabled());
    EXPECT_EQ(form->Help()->windowTitle(), "Tabulon v.1.2 FINAL, 2014 г. - Справка");
    EXPECT_EQ(form->Help()->Textbox_Help()->toPlainText(), "     Строка один\n     Строка два");
    EXPECT_EQ(form->Values().firstRunHelpShown, -1);

    CloseHelp(*form);
    EXPECT_FALSE(form->Help());
    EXPECT_TRUE(form->isEnabled());
    // Coming back to the window does not open it again.
    form->Form_Activate();
    EXPECT_FALSE(form->Help());

    form->move(form->pos() + QPoint(30, 20));
    saved = form->pos();
    form->close();
    EXPECT_EQ(Starts(), 0u);
  }
  EXPECT_EQ(Lines(settingsPath).size(), 7);
  EXPECT_EQ(settings::ReadIni(settingsPath, "Program_Settings", "Form_Left", sink), QString::number(saved.x() * 15));

  auto again = Start();
  EXPECT_FALSE(again->Help());
  EXPECT_TRUE(again->isEnabled());
  EXPECT_EQ(again->pos(), saved);
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(MainFormTest, UnwritableSettingsOpenTheHelpAtEveryStart) {
  // A plain file named "config" keeps the folder config/tabulon from being created. No settings
  // can be saved, so the second start looks like a first one again, and the sink must still stay
  // silent.
  WriteFile(dir.filePath("config"), "a file where the folder should be");
  for (int start = 0; start < 2; ++start) {
    auto form = Start();
    EXPECT_TRUE(form->Help()) << "start " << start;
    CloseHelp(*form);
    form->close();
  }
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(MainFormTest, HelpButtonDisablesTheWindowUntilTheHelpCloses) {
  WriteSettings();
  auto form = Start();
  ASSERT_FALSE(form->Help());
  QTest::mouseClick(form->Command_help(), Qt::LeftButton);
  ASSERT_TRUE(form->Help());
  EXPECT_FALSE(form->isEnabled());
  // While disabled, no click reaches Start.
  QTest::mouseClick(form->Command_start(), Qt::LeftButton);
  EXPECT_EQ(Starts(), 0u);
  QTest::mouseClick(form->Help()->Command_Print_Help(), Qt::LeftButton);
  EXPECT_EQ(prints, 1);
  CloseHelp(*form);
  EXPECT_TRUE(form->isEnabled());
  QTest::mouseClick(form->Command_start(), Qt::LeftButton);
  EXPECT_EQ(Starts(), 1u);
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(MainFormTest, WhileTheHelpIsOpenTheMainWindowCannotBeClosed) {
  WriteSettings();
  auto form = Start();
  form->Command_help_Click();
  ASSERT_TRUE(form->Help());
  // The close button of the disabled window, as the window system sends it
  // (delivered straight to the window: sendEvent would clear the mark).
  QCloseEvent byUser;
  QSpontaneKeyEvent::setSpontaneous(&byUser);
  form->Text_cells()->setText("12");
  static_cast<QObject*>(form.get())->event(&byUser);
  EXPECT_FALSE(byUser.isAccepted());
  EXPECT_EQ(settings::ReadIni(settingsPath, "Main_Form", "Main_Form_Text_cells", sink), "20");  // not unloaded
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->Help()->isVisible());
  // Once the help is closed the window closes as ever.
  CloseHelp(*form);
  QCloseEvent again;
  QSpontaneKeyEvent::setSpontaneous(&again);
  static_cast<QObject*>(form.get())->event(&again);
  EXPECT_TRUE(again.isAccepted());
  EXPECT_EQ(settings::ReadIni(settingsPath, "Main_Form", "Main_Form_Text_cells", sink), "12");
}

TEST_F(MainFormTest, TabOrderStartsOnHelp) {
  WriteSettings();
  auto form = Start();
  QStringList order;
  QWidget* w = form->Command_help();
  // Follows the focus chain for five stops from the help button. The inner loop skips widgets that
  // take no focus and the window itself, which is also part of the chain.
  for (int i = 0; i < 5; ++i) {
    order << w->objectName();
    do w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus || w == form.get());
  }
  EXPECT_EQ(order, (QStringList{"Command_help", "Command_start", "Text_cells", "Text_font", "Check_save"}));
  // Checks the real focus as well as the order: the window starts with the help button focused.
  EXPECT_EQ(QApplication::focusWidget(), form->Command_help());
}

// A key on a focused button: Return and Enter click it as Space does.
struct ButtonKey {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool clicks;
};

class ButtonKeys : public MainFormTest, public ::testing::WithParamInterface<ButtonKey> {};

TEST_P(ButtonKeys, ClickTheFocusedButton) {
  const ButtonKey& c = GetParam();
  WriteSettings();
  auto form = Start();
  form->Command_start()->setFocus();
  QTest::keyClick(form->Command_start(), c.key, c.modifiers);
  EXPECT_EQ(Starts(), c.clicks ? 1u : 0u);

  form->Command_help()->setFocus();
  QTest::keyClick(form->Command_help(), c.key, c.modifiers);
  ASSERT_EQ(bool(form->Help()), c.clicks);
  if (c.clicks) {
    QPushButton* print = form->Help()->Command_Print_Help();
    print->setFocus();
    QTest::keyClick(print, c.key, c.modifiers);
    EXPECT_EQ(prints, 1);
    CloseHelp(*form);
  }
  EXPECT_TRUE(sink.messages.isEmpty());
}

// The keypad modifier does not keep Enter from clicking, but Ctrl does keep Return from it. The
// names become test names, so they must be unique and contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, ButtonKeys,
    ::testing::Values(ButtonKey{"Space", Qt::Key_Space, Qt::NoModifier, true},
                      ButtonKey{"Return", Qt::Key_Return, Qt::NoModifier, true},
                      ButtonKey{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, true},
                      ButtonKey{"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, false},
                      ButtonKey{"Tab", Qt::Key_Tab, Qt::NoModifier, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, AHeldReturnClicksOnce) {
  WriteSettings();
  auto form = Start();
  form->Command_start()->setFocus();
  QTest::keyPress(form->Command_start(), Qt::Key_Return);
  for (int i = 0; i < 3; ++i) {
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(form->Command_start(), &repeat);
  }
  QTest::keyRelease(form->Command_start(), Qt::Key_Return);
  EXPECT_EQ(Starts(), 1u);
}

TEST_F(MainFormTest, EscapeClosesTheHelpAndGivesTheWindowBack) {
  WriteSettings();
  auto form = Start();
  // With the focus in the text box and on the print button.
  for (bool onButton : {false, true}) {
    SCOPED_TRACE(onButton ? "button" : "text box");
    form->Command_help_Click();
    ASSERT_TRUE(form->Help());
    EXPECT_FALSE(form->isEnabled());
    // The casts give both branches of the conditional one common pointer type.
    QWidget* focus = onButton ? static_cast<QWidget*>(form->Help()->Command_Print_Help())
                              : static_cast<QWidget*>(form->Help()->Textbox_Help());
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    // Closing is finished by pending events, so the checks come after they have run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->Help());
    EXPECT_TRUE(form->isEnabled());
  }
  // Escape on the focused print button must close the help without printing.
  EXPECT_EQ(prints, 0);
  EXPECT_TRUE(sink.messages.isEmpty());
}

// The keyboard goes on where it was after the help or a dialog took the window.
TEST_F(MainFormTest, TheFocusComesBackToItsControl) {
  WriteSettings();
  auto form = Start();
  form->Command_help()->setFocus();
  QTest::keyClick(form->Command_help(), Qt::Key_Return);
  ASSERT_TRUE(form->Help());
  QTest::keyClick(form->Help()->Textbox_Help(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_FALSE(form->Help());
  // Asks the window for the control it remembers, which does not depend on which window is active
  // at the moment.
  EXPECT_EQ(form->focusWidget(), form->Command_help());

  // As the file dialog disables and enables its owner.
  form->Text_font()->setFocus();
  // Disabling a window takes the focus from the control inside it. The focus is asked for only
  // after enabling, because a disabled widget cannot take it.
  form->SetEnabled(false);
  form->SetEnabled(true);
  form->SetFocus();
  EXPECT_EQ(form->focusWidget(), form->Text_font());
}

TEST_F(MainFormTest, LinkOpensTheMakersPage) {
  WriteSettings();
  auto form = Start();
  // The caption differs from the address on purpose, so the click below shows that the link opens
  // the configured address and not the label's text.
  EXPECT_EQ(form->Label_URL()->text(), "example.org");
  QTest::mouseClick(form->Label_URL(), Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{"https://example.org/maker"});
  EXPECT_TRUE(sink.messages.isEmpty());
}

// In the expected text each line is indented by five spaces and lines are joined by CR LF, with
// none after the last.
struct HelpFixture {
  const char* name;
  // An empty array is a file with no bytes, which loads without a message. Only an absent value
  // leaves the file out.
  std::optional<QByteArray> bytes;  // nothing: no help file
  QString helpText;
};

class HelpTextFixtures : public MainFormTest, public ::testing::WithParamInterface<HelpFixture> {};

TEST_P(HelpTextFixtures, FormLoadReadsTheHelpFile) {
  // SetUp has already written a help file, which would otherwise be read in the "Missing" case.
  QFile::remove(helpPath);
  if (GetParam().bytes) WriteFile(helpPath, *GetParam().bytes);
  WriteSettings("Main_Form_Check_save=1\nMain_Form_Text_font=3\nMain_Form_Text_cells=7\n");
  // The window is loaded but not shown, so the checks see the effect of Form_Load alone.
  app::MainForm form(Services());
  form.Form_Load();
  EXPECT_EQ(form.Values().helpText, GetParam().helpText);
  // The settings were restored before the help file was opened.
  EXPECT_EQ(form.Text_cells()->text(), "7");
  if (GetParam().bytes) {
    EXPECT_TRUE(sink.messages.isEmpty());
    // The year is part of the title whenever the help file could be opened, even if it is empty.
    // Without the file the shorter title stays.
    EXPECT_EQ(form.windowTitle(), "Tabulon v.1.2 FINAL, 2014 г.");
  } else {
    EXPECT_EQ(sink.messages, QStringList{"Ошибка функции Form_Load №53, 'Файл не найден', строка 10"});
    EXPECT_EQ(form.windowTitle(), "Tabulon v.1.2 FINAL");
    EXPECT_TRUE(form.Values().programTitle.isEmpty());
    // The help window then shows an empty text under " - Справка".
    form.Command_help_Click();
    ASSERT_TRUE(form.Help());
    EXPECT_EQ(form.Help()->Textbox_Help()->toPlainText(), "");
    EXPECT_EQ(form.Help()->windowTitle(), " - Справка");
    form.Help()->close();
  }
}

// In "ThreeLines" the middle line is empty in the file and becomes five spaces. The line end after
// B starts no fourth line.
INSTANTIATE_TEST_SUITE_P(
    Files, HelpTextFixtures,
    ::testing::Values(HelpFixture{"ThreeLines", QByteArray("A\r\n\r\nB\r\n"), "     A\r\n     \r\n     B"},
                      HelpFixture{"Empty", QByteArray(), ""},
                      HelpFixture{"Missing", std::nullopt, ""},
                      // A lone CR ends a line, a lone LF stays in it.
                      HelpFixture{"LoneCrAndLf", QByteArray("A\rB\nC\r\nD"), "     A\r\n     B\nC\r\n     D"},
                      // An old help file in Windows-1251.
                      HelpFixture{"Cp1251", QByteArray("\xd1\xef\xf0\xe0\xe2\xea\xe0\r\n"), "     Справка"},
                      HelpFixture{"Utf8Bom", QByteArray("\xef\xbb\xbfСправка"), "     Справка"}),
    [](const auto& info) { return std::string(info.param.name); });

// Real key events on a field of the window: the caret (or the whole text
// selected) first, then the keys; '\b' is BackSpace.
struct KeysOnAField {
  const char* name;
  bool font;  // Text_font, else Text_cells
  const char* initial;
  int caret;  // -1: the whole text selected
  const char* keys;
  char16_t separator;
  const char* shown;
  int caretAfter;  // -1: the whole text selected
};

class FieldKeys : public MainFormTest, public ::testing::WithParamInterface<KeysOnAField> {};

TEST_P(FieldKeys, WhatIsTypedIsWhatIsShown) {
  const KeysOnAField& c = GetParam();
  // Set before Start, which copies the separator into the services.
  separator = QChar(c.separator);
  WriteSettings();
  auto form = Start();
  QLineEdit* edit = c.font ? form->Text_font() : form->Text_cells();
  edit->setText(QString::fromUtf8(c.initial));
  // Setting the text already passes through the field's own filtering. A row whose initial text
  // was altered there would test something else, so it stops here.
  ASSERT_EQ(edit->text(), QString::fromUtf8(c.initial));
  edit->setFocus();
  // The caret is placed after the focus is set, so that whatever focusing does to the selection
  // cannot disturb the row.
  if (c.caret < 0) edit->selectAll();
  else edit->setCursorPosition(c.caret);
  // Keys go in singly, so the field can correct its text and caret after each one before the next
  // arrives.
  for (QChar key : QString::fromUtf8(c.keys)) {
    if (key == u'\b') QTest::keyClick(edit, Qt::Key_Backspace);
    else QTest::keyClicks(edit, QString(key));
  }
  EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
  if (c.caretAfter < 0) {
    EXPECT_EQ(edit->selectedText(), edit->text());
  } else {
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
  }
  EXPECT_TRUE(sink.messages.isEmpty());
}

// In "DigitsGoOnAtTheCaret" the 5 goes between 2 and 0, giving 250 with the caret at 2. In
// "FontPointUnderAComma" the typed point turns into the comma in use, so "10" followed by ".5"
// shows "10,5" with the caret at 4.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldKeys,
    ::testing::Values(
        // An emptied field shows a selected "1" that the next digit replaces
        // (20 selected, BackSpace twice, 15 gives 15, not 151).
        KeysOnAField{"EmptiedShowsASelectedOne", false, "20", -1, "\b", u',', "1", -1},
        KeysOnAField{"EmptiedThenFive", false, "20", -1, "\b5", u',', "5", 1},
        KeysOnAField{"EmptiedTwiceThenFifteen", false, "20", -1, "\b\b15", u',', "15", 2},
        KeysOnAField{"BackSpaceToEmptyThenTwelve", false, "3", 1, "\b12", u',', "12", 2},
        // A dropped character leaves the caret where it was.
        KeysOnAField{"LetterAtTheEnd", false, "20", 2, "a", u',', "20", 2},
        KeysOnAField{"MinusInFront", false, "20", 0, "-", u',', "20", 0},
        KeysOnAField{"ZeroInFront", false, "5", 0, "0", u',', "5", 0},
        KeysOnAField{"DigitsGoOnAtTheCaret", false, "20", 1, "5", u',', "250", 2},
        // Fractions typed key by key, under either separator.
        KeysOnAField{"FontFractionUnderAComma", true, "10", 2, ",5", u',', "10,5", 4},
        KeysOnAField{"FontPointUnderAComma", true, "10", 2, ".5", u',', "10,5", 4},
        KeysOnAField{"FontFractionUnderAPoint", true, "10", 2, ".5", u'.', "10.5", 4},
        KeysOnAField{"FontZeroAfterTheComma", true, "3", -1, "7,05", u',', "7,05", 4},
        KeysOnAField{"FontFromAnEmptiedField", true, "3", -1, "\b12,5", u',', "12,5", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, AFractionSurvivesTheSettingsFile) {
  WriteSettings();
  {
    auto form = Start();
    // The fixture's separator is a comma, so the point is replaced as soon as the text is set.
    form->Text_font()->setText("10.5");
    EXPECT_EQ(form->Text_font()->text(), "10,5");
    form->close();
  }
  // The file keeps the text as shown, comma included, and the second window has to accept it in
  // that form.
  EXPECT_EQ(settings::ReadIni(settingsPath, "Main_Form", "Main_Form_Text_font", sink), "10,5");
  auto again = Start();
  EXPECT_EQ(again->Text_font()->text(), "10,5");
  EXPECT_EQ(again->FontText(), "10,5");
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(MainFormTest, FieldsNestThroughTheRealTextBoxes) {
  WriteSettings();
  auto form = Start();
  form->Text_cells()->setText("0.00001");
  EXPECT_EQ(form->Text_cells()->text(), "100000");
  // One call leaves three messages, of which only the first is compared in full. The field still
  // ends up with a text despite the reported overflow.
  EXPECT_EQ(sink.messages.size(), 3);
  EXPECT_EQ(sink.messages.value(0), "Ошибка функции Text_cells_Change №6, 'Переполнение', строка 3");
  sink.messages.clear();
  form->Text_font()->setText("40000");
  EXPECT_EQ(sink.messages, QStringList{"Ошибка функции Text_font_Change №6, 'Переполнение', строка 3"});
  // The same text again raises nothing.
  form->Text_font()->setText("40000");
  // QLineEdit signals a change only when its text really differs, so the repeated text does not
  // report the overflow again.
  EXPECT_EQ(sink.messages.size(), 1);
}

// The check box accepts 0, 1 and 2. The 7 raises an error that ends the restore, so the valid font
// size 9 and the position after it are not applied, and the defaults remain.
TEST_F(MainFormTest, BadCheckBoxEntryStopsTheRestore) {
  QDir().mkpath(QFileInfo(settingsPath).absolutePath());
  WriteFile(settingsPath,
            "[Main_Form]\nMain_Form_Check_save=7\nMain_Form_Text_font=9\nMain_Form_Text_cells=-5\n"
            "[Program_Settings]\nForm_Left=1500\nForm_Top=1500\n");
  auto form = Start();
  EXPECT_EQ(sink.messages, QStringList{"Ошибка функции Settings №380, 'Недопустимое значение свойства', строка 7"});
  EXPECT_EQ(form->Text_font()->text(), "3");
  EXPECT_EQ(form->Text_cells()->text(), "20");
  EXPECT_EQ(form->pos(), CentredPosition(*form));
  // The file exists, so the help does not open by itself.
  EXPECT_FALSE(form->Help());
}

// The minus is dropped from -5, leaving 5. The position is divided by 15: 1500 gives 100 and 3000
// gives 200.
TEST_F(MainFormTest, RestoredValuesAndPosition) {
  QDir().mkpath(QFileInfo(settingsPath).absolutePath());
  WriteFile(settingsPath,
            "[Main_Form]\nMain_Form_Check_save=1\nMain_Form_Text_font=9\nMain_Form_Text_cells=-5\n"
            "[Program_Settings]\nForm_Left=1500\nForm_Top=3000\n");
  auto form = Start();
  EXPECT_EQ(form->Check_save()->checkState(), Qt::Checked);
  EXPECT_EQ(form->Text_font()->text(), "9");
  EXPECT_EQ(form->Text_cells()->text(), "5");
  EXPECT_EQ(form->pos(), QPoint(100, 200));
  EXPECT_TRUE(sink.messages.isEmpty());
}

// The stored 2 stands for the partly checked state and must come back as 2 after a load and a
// save.
TEST_F(MainFormTest, GreyedCheckBoxRoundTrips) {
  WriteSettings("Main_Form_Check_save=2\nMain_Form_Text_font=3\nMain_Form_Text_cells=20\n");
  auto form = Start();
  EXPECT_EQ(form->Check_save()->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(form->SaveValue(), 2);
  form->close();
  EXPECT_EQ(settings::ReadIni(settingsPath, "Main_Form", "Main_Form_Check_save", sink), "2");
  // A click takes it to checked, and from there it has two states.
  auto again = Start();
  // From the grey state the clicks lead to 1, then 0, then 1. Had the box kept three states, the
  // last click would have made it grey again, with the value 2.
  QTest::mouseClick(again->Check_save(), Qt::LeftButton);
  EXPECT_EQ(again->SaveValue(), 1);
  QTest::mouseClick(again->Check_save(), Qt::LeftButton);
  QTest::mouseClick(again->Check_save(), Qt::LeftButton);
  EXPECT_EQ(again->SaveValue(), 1);
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(MainFormTest, PositionOffEveryScreenCentresTheWindow) {
  // Divided by 15 these are -6666 and 50000 pixels. Such a position is ignored without a message.
  WriteSettings(
      "Main_Form_Check_save=0\nMain_Form_Text_font=3\nMain_Form_Text_cells=20\n",
      "Form_Left=-99990\nForm_Top=750000\n");
  auto form = Start();
  EXPECT_EQ(form->pos(), CentredPosition(*form));
  EXPECT_TRUE(sink.messages.isEmpty());
}

// A saved place partly off the screen (saved at another scale, say): moved
// inside, its size kept.
TEST_F(MainFormTest, PositionPartlyOffTheScreenMovesInside) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  WriteSettings("Main_Form_Check_save=0\nMain_Form_Text_font=3\nMain_Form_Text_cells=20\n",
                QByteArray("Form_Left=") + QByteArray::number((area.right() - 100) * 15) + "\nForm_Top=" +
                    QByteArray::number((area.bottom() - 20) * 15) + "\n");
  auto form = Start();
  EXPECT_EQ(form->pos(), QPoint(area.right() + 1 - form->frameGeometry().width(),
                                area.bottom() + 1 - form->frameGeometry().height()));
  EXPECT_EQ(form->size(), QSize(310, 83));
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(MainFormTest, MissingLeftKeepsTheCentredPlace) {
  // The missing left value is reported as a type mismatch, and the valid top value is not used
  // alone: the window stays centred in both directions.
  WriteSettings("Main_Form_Check_save=0\nMain_Form_Text_font=3\nMain_Form_Text_cells=20\n", "Form_Top=1500\n");
  auto form = Start();
  EXPECT_EQ(sink.messages, QStringList{"Ошибка функции Settings №13, 'Несоответствие типа', строка 11"});
  EXPECT_EQ(form->pos(), CentredPosition(*form));
}

// What a drag from a file manager carries: the files' URLs, and their paths
// as text.
std::unique_ptr<QMimeData> FileDrag(const QStringList& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& path : paths) urls << (path.contains(u"://") ? QUrl(path) : QUrl::fromLocalFile(path));
  data->setUrls(urls);
  data->setText(paths.join(u'\n'));
  return data;
}

// How a widget answered a drag that entered, moved and was dropped on it.
struct DragAnswer {
  bool entered = false;
  bool dropped = false;
  Qt::DropAction action = Qt::IgnoreAction;
};

constexpr Qt::DropActions kFileManagerActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// Move and drop are sent only after an accepted enter, the order in which a real drag delivers
// them. The events point to data without owning it, so it must outlive the call.
DragAnswer DragAndDrop(QWidget* target, const QMimeData& data, Qt::DropActions possible = kFileManagerActions) {
  const QPoint at = target->rect().center();
  DragAnswer answer;
  QDragEnterEvent enter(at, possible, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  answer.entered = enter.isAccepted();
  if (!answer.entered) return answer;
  QDragMoveEvent move(at, possible, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(at), possible, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  answer.dropped = drop.isAccepted();
  answer.action = drop.dropAction();
  return answer;
}

TEST_F(MainFormTest, ADroppedWorkbookStartsOnceTheDropIsAnswered) {
  WriteSettings();
  auto form = Start();
  const QString book = dir.filePath("Опыт 1.xlsx");
  const auto data = FileDrag({book});
  // On the window and on a number field alike: the path is not the field's
  // text.
  for (QWidget* target : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->Text_cells())}) {
    SCOPED_TRACE(target->objectName().toStdString());
    sink.messages.clear();
    workbookDialog.SetFileName(QString());
    const DragAnswer answer = DragAndDrop(target, *data);
    EXPECT_TRUE(answer.entered);
    EXPECT_TRUE(answer.dropped);
    EXPECT_EQ(answer.action, Qt::CopyAction);
    EXPECT_TRUE(workbookDialog.FileName().isEmpty());  // not inside the drop
    QCoreApplication::processEvents();
    // The run started with the dropped file in place of the dialog's choice;
    // there is no such workbook, so it ends on the error path.
    EXPECT_EQ(workbookDialog.FileName(), book);
    EXPECT_EQ(Starts(), 0u);
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_TRUE(sink.messages[0].startsWith(u"Ошибка функции Command_start_Click №")) << sink.messages[0].toStdString();
    EXPECT_EQ(form->Text_cells()->text(), "20");
  }
}

TEST_F(MainFormTest, TextDraggedOnANumberFieldIsStillTheFields) {
  WriteSettings();
  auto form = Start();
  QMimeData text;
  text.setText("15");
  QDragEnterEvent enter(form->Text_cells()->rect().center(), kFileManagerActions, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form->Text_cells(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QCoreApplication::processEvents();
  EXPECT_EQ(Starts(), 0u);
  EXPECT_TRUE(workbookDialog.FileName().isEmpty());
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(MainFormTest, SeveralDroppedFilesAskForOneWorkbook) {
  WriteSettings();
  auto form = Start();
  const auto data = FileDrag({dir.filePath("a.xlsx"), dir.filePath("b.xls")});
  const DragAnswer answer = DragAndDrop(form.get(), *data);
  EXPECT_TRUE(answer.dropped);
  QCoreApplication::processEvents();
  EXPECT_EQ(Starts(), 0u);
  EXPECT_TRUE(workbookDialog.FileName().isEmpty());
  EXPECT_EQ(sink.messages, QStringList{window::RequestFromDrop(data->urls()).message});
  EXPECT_TRUE(sink.messages.value(0).contains(u"файлов выбрано: 2"));
}

// Drags the window refuses: while it takes no Start click, and what is not
// local files or could only be moved. (While a run lets events through, in
// start_cancel_test: it needs a real workbook.)
struct RefusedDrag {
  const char* name;
  enum class While { Idle, HelpOpen, ModalOpen } state;
  QStringList items;
  Qt::DropActions possible;
};

// GoogleTest finds this function through the type's namespace, so it must stay beside RefusedDrag.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const RefusedDrag& c, std::ostream* os) { *os << c.name; }

class RefusedDragTest : public MainFormTest, public ::testing::WithParamInterface<RefusedDrag> {};

TEST_P(RefusedDragTest, NothingStartsAndNothingIsShown) {
  const RefusedDrag& c = GetParam();
  WriteSettings();
  auto form = Start();
  std::unique_ptr<QDialog> modal;
  switch (c.state) {
    case RefusedDrag::While::Idle: break;
    case RefusedDrag::While::HelpOpen: form->Command_help_Click(); break;
    case RefusedDrag::While::ModalOpen:
      modal = std::make_unique<QDialog>();
      modal->setModal(true);
      modal->show();
      break;
  }
  QStringList items;
  for (const QString& item : c.items) items << (item.startsWith(u'/') ? dir.filePath(item.mid(1)) : item);
  const auto data = FileDrag(items);
  // The window's answer to a drop that arrives without an accepted enter,
  // too (a run that began while the drag was under way).
  QDropEvent drop(QPointF(form->rect().center()), c.possible, data.get(), Qt::LeftButton, Qt::NoModifier);
  for (QWidget* target : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->Text_font())}) {
    EXPECT_FALSE(DragAndDrop(target, *data, c.possible).entered) << target->objectName().toStdString();
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_FALSE(drop.isAccepted()) << target->objectName().toStdString();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(Starts(), 0u);
  EXPECT_TRUE(workbookDialog.FileName().isEmpty());
  EXPECT_TRUE(sink.messages.isEmpty());
  EXPECT_EQ(form->Text_font()->text(), "3");
}

INSTANTIATE_TEST_SUITE_P(
    Drags, RefusedDragTest,
    ::testing::Values(RefusedDrag{"WhileTheHelpIsOpen", RefusedDrag::While::HelpOpen, {"/Опыт.xlsx"}, kFileManagerActions},
                      RefusedDrag{"WhileAMessageIsUp", RefusedDrag::While::ModalOpen, {"/Опыт.xlsx"}, kFileManagerActions},
                      RefusedDrag{"AWebAddress", RefusedDrag::While::Idle, {"https://example.org/Опыт.xlsx"}, kFileManagerActions},
                      RefusedDrag{"AFileAndAWebAddress", RefusedDrag::While::Idle,
                                  {"/Опыт.xlsx", "https://example.org/b.xlsx"}, kFileManagerActions},
                      RefusedDrag{"OnlyAMove", RefusedDrag::While::Idle, {"/Опыт.xlsx"}, Qt::MoveAction}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, ClosingDuringARunStopsItThenCleansUpAndSaves) {
  WriteSettings();
  auto form = Start();
  bool running = false, fieldsDisabled = false, fieldsEnabledByTheClose = false;
  // The window closes while its Start action waits in the file dialog.
  files.onOpen = [&] {
    running = form->Run().Running();
    // The dialog disables the whole window; the fields' own state is asked.
    const auto enabled = [&](QWidget* field) { return field->isEnabledTo(form.get()); };
    fieldsDisabled = !enabled(form->Text_cells());
    form->Text_cells()->setText("12");
    form->close();
    fieldsEnabledByTheClose = enabled(form->Text_cells()) && enabled(form->Text_font()) && enabled(form->Check_save());
  };
  QTest::mouseClick(form->Command_start(), Qt::LeftButton);
  EXPECT_TRUE(running);
  EXPECT_TRUE(fieldsDisabled);
  EXPECT_TRUE(fieldsEnabledByTheClose);  // Kill_Objects(true, true) at the close
  EXPECT_FALSE(form->Run().Running());
  EXPECT_EQ(settings::ReadIni(settingsPath, "Main_Form", "Main_Form_Text_cells", sink), "12");
  EXPECT_TRUE(sink.messages.isEmpty());
  // A second close event (the run unwinding) does not unload twice.
  form->Text_cells()->setText("13");
  form->close();
  EXPECT_EQ(settings::ReadIni(settingsPath, "Main_Form", "Main_Form_Text_cells", sink), "12");
}

}  // namespace
}  // namespace tabulon::app
