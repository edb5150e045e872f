/*
 * Checks how help text is split, decoded, located and displayed, and what the clipboard is offered
 * for a table. The cases call free functions directly and open no window. Only the location case
 * touches the disk and the environment, and it builds its folders in a temporary directory, adding
 * one file at a time between the checks.
 */
#include "app/help_text.h"
#include "app/qt_platform.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tabulon::app {
namespace {

// A CR ends a line and takes one following LF with it, while a lone LF stays inside the line. So
// "A\rB\nC\n\r" is "A" and "B\nC\n". A final line end adds no empty line, yet "\r" alone is one
// empty line and "" is none.
TEST(HelpLines, LineEnds) {
  EXPECT_EQ(app::HelpLines(""), QStringList{});
  EXPECT_EQ(app::HelpLines("A"), QStringList{"A"});
  EXPECT_EQ(app::HelpLines("A\r\n"), QStringList{"A"});
  EXPECT_EQ(app::HelpLines("A\r\n\r\nB"), (QStringList{"A", "", "B"}));
  EXPECT_EQ(app::HelpLines("A\r\n\r\n"), (QStringList{"A", ""}));
  EXPECT_EQ(app::HelpLines("A\rB\nC\n\r"), (QStringList{"A", "B\nC\n"}));
  EXPECT_EQ(app::HelpLines("\r"), QStringList{""});
}

TEST(HelpFile, DecodedAsUtf8OrWindows1251) {
  EXPECT_EQ(app::DecodeHelpFile("Справка"), "Справка");
  // The literal is split because "\xbfA" would be read as one longer hex escape.
  EXPECT_EQ(app::DecodeHelpFile("\xef\xbb\xbf" "A"), "A");
  EXPECT_EQ(app::DecodeHelpFile("\xcf\xe5\xf7\xe0\xf2\xfc \xb9"), "Печать №");
}

TEST(HelpFile, FoundBesideTheProgramOrInTheDataFolder) {
  QTemporaryDir root;
  const QString bin = root.filePath("bin");
  QDir().mkpath(bin);
  QDir().mkpath(root.filePath("share/tabulon"));
  // Both variables point at folders that do not exist, so a help file installed on the machine
  // running the test cannot be found.
  qputenv("XDG_DATA_DIRS", root.filePath("nowhere").toUtf8());
  qputenv("XDG_DATA_HOME", root.filePath("nowhere-either").toUtf8());
  EXPECT_EQ(app::HelpFileLocation(bin), QDir(bin).filePath("Справка.txt"));  // nowhere: beside, and it fails there
  QFile installed(root.filePath("share/tabulon/Справка.txt"));
  ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
  installed.close();
  EXPECT_EQ(app::HelpFileLocation(bin), root.filePath("share/tabulon/Справка.txt"));
  // The installed copy still exists here, so this last check shows that the file beside the
  // program comes first.
  QFile beside(QDir(bin).filePath("Справка.txt"));
  ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
  beside.close();
  EXPECT_EQ(app::HelpFileLocation(bin), QDir(bin).filePath("Справка.txt"));
}

TEST(HelpText, DisplayedWithOneBreakPerLine) {
  EXPECT_EQ(app::HelpTextForDisplay("     A\r\n     \r\n     B"), "     A\n     \n     B");
}

// The two characters "\n\r" count as one break and must not leave a blank line between the
// sentences.
TEST(Messages, EveryLineBreakShowsAsOne) {
  EXPECT_EQ(app::MessageForDisplay("Преобразование завершено.\n\rТаблица скопирована в буфер обмена.\n\rВставьте"),
            "Преобразование завершено.\nТаблица скопирована в буфер обмена.\nВставьте");
}

TEST(Clipboard, TableOffersRtfHtmlAndText) {
  document::ClipboardPayload payload{"{\\rtf1 \\u1046?}", "<table><tr><td>Ж</td></tr></table>", "\t1\n0\t№"};
  std::unique_ptr<QMimeData> data(app::TableMimeData(payload));
  EXPECT_EQ(data->data("text/rtf"), payload.rtf);
  EXPECT_EQ(data->data("text/richtext"), payload.rtf);
  EXPECT_EQ(data->data("text/html"), payload.html);
  EXPECT_EQ(data->html(), QString::fromUtf8(payload.html));
  EXPECT_EQ(data->text(), payload.text);
}

}  // namespace
}  // namespace tabulon::app
