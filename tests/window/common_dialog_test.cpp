#include "window/common_dialog.h"

#include "support/qstring_print.h"
#include "support/stand_ins.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon::window {
namespace {

using support::RecordingOwner;
using support::RecordingSink;
using support::StandInFiles;


struct DialogFixture : ::testing::Test {
  DialogFixture() {
    // Sampled while the chooser is open, because by the time ShowOpen returns the owner is enabled
    // again.
    files.onOpen = [this] { ownerDisabledDuringCall = !owner.enabled; };
  }
  RecordingSink sink;
  StandInFiles files;
  RecordingOwner owner;
  // Stays below sink and files: members are built in declaration order and the dialog is given
  // both.
  window::CommonDialog dialog{sink, files};
  bool ownerDisabledDuringCall = false;
};

TEST_F(DialogFixture, ChosenFileComesBackAndOwnerIsRestored) {
  dialog.SetDialogTitle(QStringLiteral("Открыть файл .XLS*"));
  dialog.SetFilter(QStringLiteral("Файлы Microsoft Excel|*.xls*"));
  // The answer must replace this name, and its folder must not become the starting folder of the
  // request.
  dialog.SetFileName(QStringLiteral("/ignored/name.xls"));
  files.answer = QStringLiteral("/data/Опыт 1.xlsx");

  EXPECT_FALSE(dialog.ShowOpen(owner));
  EXPECT_EQ(dialog.FileName(), QStringLiteral("/data/Опыт 1.xlsx"));
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_EQ(files.requests[0].title, QStringLiteral("Открыть файл .XLS*"));
  // The filter is split at each bar, so one entry gives two strings: description, then pattern.
  EXPECT_EQ(files.requests[0].filters, (QStringList{QStringLiteral("Файлы Microsoft Excel"), QStringLiteral("*.xls*")}));
  EXPECT_TRUE(files.requests[0].initialDir.isEmpty());  // a fresh instance: the platform chooses
  EXPECT_EQ(files.requests[0].filterIndex, 1);
  EXPECT_TRUE(ownerDisabledDuringCall);
  EXPECT_EQ(owner.log, (QStringList{"disable", "enable", "focus"}));
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(DialogFixture, TheFilterIndexNamesTheEntryShownFirst) {
  dialog.SetFilter(QStringLiteral("Файлы Microsoft Excel|*.xls*|Таблицы OpenDocument|*.ods"));
  // Counts entries from 1, not strings: 2 is the OpenDocument pair, the third and fourth of the
  // four strings.
  dialog.SetFilterIndex(2);
  EXPECT_EQ(dialog.FilterIndex(), 2);
  files.answer = QStringLiteral("/data/Опыт.ods");
  EXPECT_FALSE(dialog.ShowOpen(owner));
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_EQ(files.requests[0].filterIndex, 2);
  EXPECT_EQ(files.requests[0].filters.size(), 4);
}

TEST_F(DialogFixture, CancelLeavesTheBlankBufferAndShowsNothing) {
  dialog.SetFileName(QStringLiteral("/old/choice.xls"));
  EXPECT_TRUE(dialog.ShowOpen(owner));
  // The earlier name is not put back, so a caller has to go by the return value; the name is not
  // empty after a cancel.
  EXPECT_EQ(dialog.FileName(), QString(255, u' '));
  EXPECT_EQ(owner.log, (QStringList{"disable", "enable", "focus"}));
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(DialogFixture, InitDirCarriesToTheNextDialog) {
  files.answer = QStringLiteral("/a/b.xls");
  dialog.ShowOpen(owner);
  dialog.SetInitDir(QStringLiteral("/home/user/Данные"));
  dialog.ShowOpen(owner);
  ASSERT_EQ(files.requests.size(), 2u);
  EXPECT_EQ(files.requests[1].initialDir, QStringLiteral("/home/user/Данные"));
}

TEST_F(DialogFixture, PathsOfAnyLengthAndBlanksSurvive) {
  // 315 characters, more than the 255 of the blank buffer, with a trailing blank that trimming
  // would lose.
  const QString longPath = QStringLiteral("/") + QString(300, u'я') + QStringLiteral("/ книга .xlsx ");
  files.answer = longPath;
  EXPECT_FALSE(dialog.ShowOpen(owner));
  EXPECT_EQ(dialog.FileName(), longPath);
}

TEST_F(DialogFixture, FailureReportsStepAndGivesOwnerBack) {
  // Takes the place of the fixture's handler, so ownerDisabledDuringCall is not updated in this
  // test.
  files.onOpen = [] { throw common::Fault(common::err::InvalidCall); };
  EXPECT_FALSE(dialog.ShowOpen(owner));
  EXPECT_EQ(sink.messages,
            QStringList{QStringLiteral("Ошибка функции ShowOpen класса CommonDialog №5, "
                                       "'Недопустимый вызов процедуры или недопустимый аргумент', строка 9")});
  EXPECT_TRUE(owner.enabled);
  EXPECT_EQ(owner.log.last(), QStringLiteral("focus"));
}

class FileTitleTest : public DialogFixture {
 protected:
  // Not a constructor, because the ASSERT macros return from the function and cannot be used in
  // one.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Touch(QStringLiteral("Книга1.XLSX"));
    Touch(QStringLiteral(".скрытая.xlsx"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("папка.xls")));
    // Made before the file inside it, since opening a QFile for writing does not create folders.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral(".hidden")));
    Touch(QStringLiteral(".hidden/inside.xls"));
  }
  void Touch(const QString& name) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QString TitleOf(const QString& path) {
    dialog.SetFileName(path);
    return dialog.FileTitle();
  }
  QTemporaryDir dir;
};

TEST_F(FileTitleTest, OnlyOrdinaryFilesHaveATitle) {
  EXPECT_EQ(TitleOf(dir.filePath(QStringLiteral("Книга1.XLSX"))), QStringLiteral("Книга1.XLSX"));
  // A file inside a hidden folder is itself an ordinary file.
  EXPECT_EQ(TitleOf(dir.filePath(QStringLiteral(".hidden/inside.xls"))), QStringLiteral("inside.xls"));
  EXPECT_EQ(TitleOf(dir.filePath(QStringLiteral(".скрытая.xlsx"))), QString());
  EXPECT_EQ(TitleOf(dir.filePath(QStringLiteral("папка.xls"))), QString());
  EXPECT_EQ(TitleOf(dir.filePath(QStringLiteral("нет такой.xls"))), QString());
  EXPECT_EQ(TitleOf(QString()), QString());
  // The same 255 blanks that a cancelled ShowOpen leaves behind.
  EXPECT_EQ(TitleOf(QString(255, u' ')), QString());
  // It exists but is a device, not a regular file.
  EXPECT_EQ(TitleOf(QStringLiteral("/dev/null")), QString());
  EXPECT_TRUE(sink.messages.isEmpty());
}

// The name is set once and the file appears later, so a title remembered from the first call would
// fail here.
TEST_F(FileTitleTest, ReadAfreshEveryTime) {
  const QString path = dir.filePath(QStringLiteral("later.xls"));
  dialog.SetFileName(path);
  EXPECT_EQ(dialog.FileTitle(), QString());
  Touch(QStringLiteral("later.xls"));
  EXPECT_EQ(dialog.FileTitle(), QStringLiteral("later.xls"));
}

}  // namespace
}  // namespace tabulon::window
