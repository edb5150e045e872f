// The INI store: one entry read or written per call, every other line kept.
#include "settings/settings_file.h"

#include "support/fault_of.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"
#include "support/text_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon::settings {
namespace {

using support::Lines;
using support::WriteFile;
using support::FaultOf;
using support::RecordingSink;

TEST(ReadIni, LongValuesComeBackCutTo254) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.ini");
  RecordingSink sink;
  const QString value = QString(300, u'ж');
  settings::WriteIni(path, "Main_Form", "Main_Form_Text_cells", value, sink);
  EXPECT_EQ(settings::ReadIni(path, "Main_Form", "Main_Form_Text_cells", sink), value.left(254));
  // What is stored is the whole value.
  EXPECT_TRUE(Lines(path).contains("Main_Form_Text_cells=" + value));
}

TEST(ReadIni, MissingFileSectionOrKeyIsEmpty) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.ini");
  RecordingSink sink;
  EXPECT_EQ(settings::ReadIni(path, "A", "b", sink), QString());
  settings::WriteIni(path, "A", "b", "c", sink);
  EXPECT_EQ(settings::ReadIni(path, "A", "x", sink), QString());
  EXPECT_EQ(settings::ReadIni(path, "Z", "b", sink), QString());
  EXPECT_EQ(settings::ReadIni(path, "a", "B", sink), "c");
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST(WriteIni, ChangesOnlyTheLineOfItsEntry) {
  struct Case {
    QByteArray before, after;  // the file before and after writing [S] k=v
  };
  const Case cases[] = {
      {"", "[S]\nk=v\n"},
      {"[S]\nk=old\n[T]\nk=1\n", "[S]\nk=v\n[T]\nk=1\n"},
      {"[s]\r\n K = old \r\n", "[s]\r\nk=v\r\n"},
      // A new key goes after the last entry of its section, not at the end.
      {"[S]\na=1\n\n; about T\n[T]\nb=2\n", "[S]\na=1\nk=v\n\n; about T\n[T]\nb=2\n"},
      // No line end after the last line.
      {"[S]", "[S]\nk=v\n"},
      {"[S]\na=1", "[S]\na=1\nk=v\n"},
      {"[T]\nb=2", "[T]\nb=2\n[S]\nk=v\n"},
      // Of two entries the first is the one that is read and written.
      {"[S]\nk=1\nk=2\n", "[S]\nk=v\nk=2\n"},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.ini");
  RecordingSink sink;
  for (const Case& c : cases) {
    WriteFile(path, c.before);
    settings::WriteIni(path, "S", "k", "v", sink);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.after) << c.before.toStdString();
    EXPECT_EQ(settings::ReadIni(path, "S", "k", sink), "v") << c.before.toStdString();
  }
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST(WriteIni, CreatesTheFolderAndLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("config/tabulon/Settings.ini");
  RecordingSink sink;
  settings::WriteIni(path, "Main_Form", "Main_Form_Text_font", "3", sink);
  EXPECT_EQ(settings::ReadIni(path, "Main_Form", "Main_Form_Text_font", sink), "3");
  EXPECT_EQ(QDir(dir.filePath("config/tabulon")).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.ini"});
}

TEST(SettingsLocation, BesideTheProgramWinsOverTheConfigFolder) {
  QTemporaryDir program, config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  EXPECT_EQ(settings::SettingsFileLocation(program.path()), QDir(config.path()).filePath("tabulon/Settings.ini"));
  WriteFile(QDir(program.path()).filePath("Settings.ini"), "");
  EXPECT_EQ(settings::SettingsFileLocation(program.path()), QDir(program.path()).filePath("Settings.ini"));
}

}  // namespace
}  // namespace tabulon::settings

