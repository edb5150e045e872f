// The save and restore of the main window's controls and position in the
// settings file.
#include "window/window_settings.h"
#include "settings/settings_file.h"

#include "support/plain_text_field.h"
#include "window/numeric_field.h"
#include "support/fault_of.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"
#include "support/text_files.h"
#include "support/param_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon::window {
namespace {

using support::Lines;
using support::WriteFile;
using support::FaultOf;
using support::RecordingSink;

// Controls of the kinds the main window has.
struct TextBox final : SettingsControl {
  TextBox(QString name, support::PlainTextField& field) : name(std::move(name)), field(field) {}
  QString KindName() const override { return QStringLiteral("TextBox"); }
  QString Name() const override { return name; }
  QString State() override { return field.Text(); }
  void SetState(const QString& s) override { field.SetText(s); }
  QString name;
  support::PlainTextField& field;
};

struct CheckBox final : SettingsControl {
  QString KindName() const override { return QStringLiteral("CheckBox"); }
  QString Name() const override { return QStringLiteral("Check_save"); }
  QString State() override { return QString::number(value); }
  void SetState(const QString& s) override { value = CheckBoxStateFromText(s, u','); }
  int value = 0;
};

struct Other final : SettingsControl {
  explicit Other(QString kind, QString name) : kind(std::move(kind)), name(std::move(name)) {}
  QString KindName() const override { return kind; }
  QString Name() const override { return name; }
  QString State() override {
    ADD_FAILURE() << "a " << kind.toStdString() << " is never saved";
    return {};
  }
  void SetState(const QString&) override { ADD_FAILURE() << "a " << kind.toStdString() << " is never restored"; }
  QString kind, name;
};

struct Position final : WindowPosition {
  float LeftTwips() override { return left; }
  float TopTwips() override { return top; }
  void SetLeftTwips(float t) override { left = t; moves << QStringLiteral("left"); }
  void SetTopTwips(float t) override { top = t; moves << QStringLiteral("top"); }
  float left = 3840, top = 2640;
  QStringList moves;
};

// The main window's controls in control order, with the number filter on
// both text fields.
struct Window final : SettingsWindow {
  Window() {
    font.SetChangeHandler([this] { window::NumberFieldChange(font, u"Text_font_Change", sink, u','); });
    cells.SetChangeHandler([this] { window::NumberFieldChange(cells, u"Text_cells_Change", sink, u','); });
  }
  QString Name() const override { return name; }
  std::vector<SettingsControl*> Controls() override {
    return {&check, &fontBox, &picture, &cellsBox, &start, &label};
  }
  QString name = QStringLiteral("Main_Form");
  RecordingSink sink;
  support::PlainTextField font{QStringLiteral("3")}, cells{QStringLiteral("20")};
  CheckBox check;
  TextBox fontBox{QStringLiteral("Text_font"), font};
  Other picture{QStringLiteral("PictureBox"), QStringLiteral("Picture_Print")};
  TextBox cellsBox{QStringLiteral("Text_cells"), cells};
  Other start{QStringLiteral("CommandButton"), QStringLiteral("Command_start")};
  Other label{QStringLiteral("Label"), QStringLiteral("Label_Percent")};
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("Settings.ini"));
  }
  void Restore() { Settings(0, window, position, path, window.sink, u','); }
  void Save() { Settings(1, window, position, path, window.sink, u','); }

  QTemporaryDir dir;
  QString path;
  Window window;
  Position position;
};

const QStringList kDefaultFile = {
    "[Main_Form]", "Main_Form_Check_save=1", "Main_Form_Text_font=3", "Main_Form_Text_cells=20",
    "[Program_Settings]", "Form_Left=3840", "Form_Top=2640"};

TEST_F(SettingsTest, NoFileRestoresNothingAndCloseCreatesAllFiveEntries) {
  Restore();
  EXPECT_EQ(window.cells.Text(), "20");
  EXPECT_EQ(window.font.Text(), "3");
  EXPECT_TRUE(position.moves.isEmpty());
  EXPECT_FALSE(QFile::exists(path));

  window.check.value = 1;
  Save();
  EXPECT_EQ(Lines(path), kDefaultFile);
  EXPECT_TRUE(window.sink.messages.isEmpty());
}

TEST_F(SettingsTest, RoundTrip) {
  window.check.value = 2;
  window.cells.SetText("12");
  window.font.SetText("9");
  position.left = -120;
  position.top = 45;
  Save();

  Window other;
  Position otherPosition;
  Settings(0, other, otherPosition, path, other.sink, u',');
  EXPECT_EQ(other.check.value, 2);
  EXPECT_EQ(other.cells.Text(), "12");
  EXPECT_EQ(other.font.Text(), "9");
  EXPECT_EQ(otherPosition.left, -120.f);
  EXPECT_EQ(otherPosition.top, 45.f);
  EXPECT_EQ(otherPosition.moves, (QStringList{"left", "top"}));  // left first
  EXPECT_TRUE(other.sink.messages.isEmpty());
}

TEST_F(SettingsTest, LaterSavesReplaceInPlace) {
  WriteFile(path, "; kept comment\r\n[Other_Program]\r\nWidth=7\r\n");
  Save();
  window.cells.SetText("5");
  position.left = 15;
  Save();
  EXPECT_EQ(Lines(path), (QStringList{"; kept comment", "[Other_Program]", "Width=7", "[Main_Form]",
                                      "Main_Form_Check_save=0", "Main_Form_Text_font=3", "Main_Form_Text_cells=5",
                                      "[Program_Settings]", "Form_Left=15", "Form_Top=2640"}));
  EXPECT_EQ(settings::ReadIni(path, "Other_Program", "Width", window.sink), "7");
}

TEST_F(SettingsTest, OtherProgramsLinesStandAsTheyWere) {
  // Another program's part of a shared file, with what a strict reader would
  // drop or merge: a key written twice, a line without "=", a section that
  // comes back later and a comment at the very end.
  const QByteArray other =
      "; head comment\r\n[Other]\r\nA = 1 \r\nA=2\r\nno value line\r\n[Second]\r\nX=1\r\n[Other]\r\nC=3\r\n"
      "; last comment\r\n";
  WriteFile(path, other);
  Save();
  Save();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith(other));
  EXPECT_EQ(Lines(path).mid(10), (QStringList{"[Main_Form]", "Main_Form_Check_save=0", "Main_Form_Text_font=3",
                                               "Main_Form_Text_cells=20", "[Program_Settings]", "Form_Left=3840",
                                               "Form_Top=2640"}));
  // The first of two entries is the one that counts.
  EXPECT_EQ(settings::ReadIni(path, "Other", "A", window.sink), "1");
  EXPECT_TRUE(window.sink.messages.isEmpty());
}

TEST_F(SettingsTest, NegativeColumnsAreTurnedPositive) {
  WriteFile(path, "[Main_Form]\nMain_Form_Check_save=1\nMain_Form_Text_cells=-5\n"
                  "[Program_Settings]\nForm_Left=300\nForm_Top=600\n");
  Restore();
  EXPECT_EQ(window.check.value, 1);
  EXPECT_EQ(window.cells.Text(), "5");
  // A missing text entry restores an empty text, which becomes "1".
  EXPECT_EQ(window.font.Text(), "1");
  EXPECT_EQ(position.left, 300.f);
  EXPECT_EQ(position.top, 600.f);
  EXPECT_TRUE(window.sink.messages.isEmpty());
}

TEST_F(SettingsTest, HandWrittenFileReadsWithoutRegardToCaseOrBlanks) {
  WriteFile(path, "[main_form]\r\nMAIN_FORM_CHECK_SAVE = 1\r\nmain_form_text_cells = 7\r\n"
                  "[PROGRAM_SETTINGS]\r\nform_left = 1500\r\nFORM_TOP=-30\r\n");
  Restore();
  EXPECT_EQ(window.check.value, 1);
  EXPECT_EQ(window.cells.Text(), "7");
  EXPECT_EQ(position.left, 1500.f);
  EXPECT_EQ(position.top, -30.f);
}

struct BadCheckBox {
  const char* entry;  // nullptr: no entry at all
  const char* message;
};

class CheckBoxEntry : public SettingsTest, public ::testing::WithParamInterface<BadCheckBox> {};

TEST_P(CheckBoxEntry, StopsTheRestoreAtTheCheckBox) {
  QByteArray file = "[Main_Form]\n";
  if (GetParam().entry) file += QByteArray("Main_Form_Check_save=") + GetParam().entry + "\n";
  file += "Main_Form_Text_font=8\nMain_Form_Text_cells=9\n[Program_Settings]\nForm_Left=1\nForm_Top=2\n";
  WriteFile(path, file);
  Restore();
  EXPECT_EQ(window.sink.messages, QStringList{QString::fromUtf8(GetParam().message)});
  // Later controls and the position keep what they had.
  EXPECT_EQ(window.check.value, 0);
  EXPECT_EQ(window.font.Text(), "3");
  EXPECT_EQ(window.cells.Text(), "20");
  EXPECT_TRUE(position.moves.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CheckBoxEntry,
    ::testing::Values(
        BadCheckBox{"", "Ошибка функции Settings №13, 'Несоответствие типа', строка 7"},
        BadCheckBox{nullptr, "Ошибка функции Settings №13, 'Несоответствие типа', строка 7"},
        BadCheckBox{"7", "Ошибка функции Settings №380, 'Недопустимое значение свойства', строка 7"},
        BadCheckBox{"-1", "Ошибка функции Settings №380, 'Недопустимое значение свойства', строка 7"}),
    [](const auto& info) {
      return info.param.entry ? "Entry" + support::ParamName(info.param.entry, true) : std::string("NoEntry");
    });

TEST_F(SettingsTest, MissingLeftLeavesTheWindowWhereItWas) {
  WriteFile(path, "[Main_Form]\nMain_Form_Check_save=1\n[Program_Settings]\nForm_Top=600\n");
  Restore();
  EXPECT_EQ(window.sink.messages,
            QStringList{"Ошибка функции Settings №13, 'Несоответствие типа', строка 11"});
  EXPECT_TRUE(position.moves.isEmpty());
  EXPECT_EQ(window.check.value, 1);
}

TEST_F(SettingsTest, BadTopComesAfterTheLeftWasApplied) {
  WriteFile(path, "[Program_Settings]\nForm_Left=450\nForm_Top=abc\n[Main_Form]\nMain_Form_Check_save=0\n");
  Restore();
  EXPECT_EQ(window.sink.messages,
            QStringList{"Ошибка функции Settings №13, 'Несоответствие типа', строка 12"});
  EXPECT_EQ(position.moves, QStringList{"left"});
  EXPECT_EQ(position.left, 450.f);
}

TEST_F(SettingsTest, OnlyTheMainWindowIsMovedButThePositionIsAlwaysSaved) {
  WriteFile(path, "[Program_Settings]\nForm_Left=450\nForm_Top=600\n");
  window.name = "Help_form";
  Restore();
  EXPECT_TRUE(position.moves.isEmpty());
  Save();
  EXPECT_EQ(settings::ReadIni(path, "Program_Settings", "Form_Left", window.sink), "3840");
  EXPECT_EQ(settings::ReadIni(path, "Help_form", "Help_form_Text_cells", window.sink), "20");
}

TEST_F(SettingsTest, OtherModesDoNothing) {
  WriteFile(path, "[Main_Form]\nMain_Form_Text_cells=9\n");
  Settings(2, window, position, path, window.sink, u',');
  Settings(-1, window, position, path, window.sink, u',');
  EXPECT_EQ(window.cells.Text(), "20");
  EXPECT_EQ(Lines(path), (QStringList{"[Main_Form]", "Main_Form_Text_cells=9"}));
}

TEST_F(SettingsTest, UnwritableLocationIsNotReported) {
  WriteFile(dir.filePath("plain-file"), "x");
  const QString impossible = dir.filePath("plain-file/Settings.ini");
  Settings(1, window, position, impossible, window.sink, u',');
  EXPECT_FALSE(QFileInfo(impossible).exists());
  EXPECT_TRUE(window.sink.messages.isEmpty());
}

TEST(CheckBoxState, TextToState) {
  EXPECT_EQ(CheckBoxStateFromText(u"0", u','), 0);
  EXPECT_EQ(CheckBoxStateFromText(u"1", u','), 1);
  EXPECT_EQ(CheckBoxStateFromText(u" 2 ", u','), 2);
  for (const char16_t* refused : {u"7", u"3", u"-1"}) {
    EXPECT_EQ(FaultOf([&] { CheckBoxStateFromText(refused, u','); }), common::err::InvalidPropertyValue)
        << QString::fromUtf16(refused).toStdString();
  }
  for (const char16_t* mismatch : {u"", u"abc", u"True"}) {
    EXPECT_EQ(FaultOf([&] { CheckBoxStateFromText(mismatch, u','); }), common::err::TypeMismatch)
        << QString::fromUtf16(mismatch).toStdString();
  }
}

}  // namespace
}  // namespace tabulon::window
