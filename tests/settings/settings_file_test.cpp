// The INI store: one entry read or written per call, every other line kept.
#include "settings/settings_file.h"

#include "support/fault_of.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"
#include "support/text_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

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

TEST(FileEdit, WritesEveryEntryAtOnceAndLeavesNoLockBehind) {
  QTemporaryDir dir;
  const QString path = dir.filePath("config/tabulon/Settings.ini");
  RecordingSink sink;
  {
    settings::FileEdit edit(path);
    ASSERT_TRUE(edit.Open());
    settings::WriteIni(edit, "Main_Form", "Main_Form_Check_save", "1", sink);
    settings::WriteIni(edit, "Program_Settings", "Form_Left", "1500", sink);
    // Nothing is written until the edit ends, and the lock is held.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(path + ".lock"));
  }
  EXPECT_EQ(Lines(path), (QStringList{"[Main_Form]", "Main_Form_Check_save=1", "[Program_Settings]", "Form_Left=1500"}));
  EXPECT_EQ(QDir(dir.filePath("config/tabulon")).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.ini"});
  EXPECT_TRUE(sink.messages.isEmpty());
}

// A file left partial (an older version's windows closing together, a
// crash between two entries) is completed by the next write, the lines it
// has kept where they were.
TEST(FileEdit, APartialFileIsCompleted) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.ini");
  WriteFile(path, "[Main_Form]\nMain_Form_Check_save=1\nMain_Form_Text_fo");
  RecordingSink sink;
  {
    settings::FileEdit edit(path);
    for (const char* key : {"Main_Form_Check_save", "Main_Form_Text_font", "Main_Form_Text_cells"})
      settings::WriteIni(edit, "Main_Form", key, "2", sink);
  }
  // New keys go after the last entry of the section, as ever.
  EXPECT_EQ(Lines(path), (QStringList{"[Main_Form]", "Main_Form_Check_save=2", "Main_Form_Text_font=2",
                                      "Main_Form_Text_cells=2", "Main_Form_Text_fo"}));
}

// While another program holds the lock, a write waits for it rather than
// replacing the file under it; one that cannot take it at all (a folder that
// cannot be written) writes nothing and says nothing.
TEST(FileEdit, AWriteWaitsForTheLock) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.ini");
  RecordingSink sink;
  auto holder = std::make_unique<settings::FileEdit>(path);
  settings::WriteIni(*holder, "S", "first", "1", sink);
  std::thread other([&] { settings::WriteIni(path, "S", "second", "2", sink); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(QFileInfo::exists(path));  // the other write is still waiting
  holder.reset();
  other.join();
  EXPECT_EQ(Lines(path), (QStringList{"[S]", "first=1", "second=2"}));

  WriteFile(dir.filePath("plain-file"), "x");
  settings::FileEdit impossible(dir.filePath("plain-file/Settings.ini"));
  EXPECT_FALSE(impossible.Open());
  EXPECT_TRUE(sink.messages.isEmpty());
}

// Two programs change one file 1,000 times each, every change a whole
// read-modify-write: after each, each finds every entry it wrote with its
// last value and every entry of the other it saw before, and at the end the
// file holds them all.
struct TwoWriters {
  const char* mode;  // settings_writer's: "entries" or "saves"
};

class TwoProcesses : public ::testing::TestWithParam<TwoWriters> {};

pid_t StartWriter(const QString& file, const char* name, const char* mode) {
  std::vector<std::string> args = {TABULON_SETTINGS_WRITER, QFile::encodeName(file).toStdString(), name, "1000", mode};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int ExitStatus(pid_t pid) {
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST_P(TwoProcesses, FindEveryEntryEveryTime) {
  QTemporaryDir dir;
  const QString path = dir.filePath("config/tabulon/Settings.ini");
  const pid_t a = StartWriter(path, "A", GetParam().mode);
  const pid_t b = StartWriter(path, "B", GetParam().mode);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(ExitStatus(a), 0);
  EXPECT_EQ(ExitStatus(b), 0);
  RecordingSink sink;
  const bool saves = QByteArrayView(GetParam().mode) == "saves";
  for (const char* name : {"A", "B"}) {
    if (saves) {
      for (const char* suffix : {"_a", "_b", "_c", "_d", "_e"})
        EXPECT_EQ(settings::ReadIni(path, "Writers", QString(name) + suffix, sink), "999") << name << suffix;
    } else {
      for (int i = 0; i < 1000; ++i) {
        const QString key = QString(name) + '_' + QString::number(i);
        ASSERT_EQ(settings::ReadIni(path, "Writers", key, sink), QString::number(i)) << key.toStdString();
      }
    }
  }
  EXPECT_EQ(Lines(path).size(), 1 + (saves ? 10 : 2000));
  EXPECT_EQ(QDir(dir.filePath("config/tabulon")).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.ini"});
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoProcesses, ::testing::Values(TwoWriters{"entries"}, TwoWriters{"saves"}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST(SettingsLocation, BesideTheProgramWinsOverTheConfigFolder) {
  QTemporaryDir program, config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  EXPECT_EQ(settings::SettingsFileLocation(program.path()), QDir(config.path()).filePath("tabulon/Settings.ini"));
  WriteFile(QDir(program.path()).filePath("Settings.ini"), "");
  EXPECT_EQ(settings::SettingsFileLocation(program.path()), QDir(program.path()).filePath("Settings.ini"));
}

}  // namespace
}  // namespace tabulon::settings

