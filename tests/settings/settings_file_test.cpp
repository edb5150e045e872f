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

// Lines the reader and the writer once took differently (found by fuzzing
// the restore, save, restore of the window's settings): what is written must
// be read back, and every other entry must stay as it was read.
TEST(WriteIni, OddLinesAreReadWhereTheyAreWritten) {
  struct Case {
    const char* what;
    QByteArray before;
    QByteArray section, key;  // another entry of the file, "" for none
  };
  const Case cases[] = {
      // SimpleIni stopped at a NUL; entries written after it were never read.
      {"a NUL", QByteArray("\x02\x00", 2), "", ""},
      {"a tail of zeros", QByteArray("[T]\nk=kept\n\0\0\0\0", 15), "T", "k"},
      {"a NUL inside a line", QByteArray("[T]\nk=kept\0[S]\nk=old\n", 21), "T", "k"},
      // A lone '[' made SimpleIni take the next line for a section name.
      {"a lone [", "[", "", ""},
      {"a lone [ before a section", "[ \t\n[T]\nk=kept\n", "T", "k"},
      {"a lone [ before the section", "[\r\n[S]\r\nk=old\r\n", "", ""},
      // Names compare as SimpleIni compares them, ASCII letters only: a long
      // s (U+017F) or a Kelvin sign (U+212A) names another section or key.
      {"a long s in a section name", "[\xc5\xbf]\nk=kept\n", "\xc5\xbf", "k"},
      {"a Kelvin sign in a key", "[S]\n\xe2\x84\xaa=kept\n", "S", "\xe2\x84\xaa"},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.ini");
  RecordingSink sink;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.before);
    const QString other = c.key.isEmpty() ? QString() : settings::ReadIni(path, c.section, c.key, sink);
    if (!c.key.isEmpty()) {
      EXPECT_EQ(other, "kept");
    }
    settings::WriteIni(path, "S", "k", "v", sink);
    EXPECT_EQ(settings::ReadIni(path, "S", "k", sink), "v");
    if (!c.key.isEmpty()) {
      EXPECT_EQ(settings::ReadIni(path, c.section, c.key, sink), other);
    }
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

