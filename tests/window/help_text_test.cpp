/*
 * Checks how the help text is split into lines, decoded, found on disk and prepared for display.
 * The tests do not depend on each other. The one for the location builds a small installation in a
 * temporary directory and adds files step by step, so its expectations hold only in the order
 * written.
 */
#include "window/help_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon::window {
namespace {

// A carriage return ends a line and takes a line feed right after it along; a line feed elsewhere
// stays in the text. A final line end opens no further empty line.
TEST(HelpLines, LineEnds) {
  EXPECT_EQ(window::HelpLines(""), QStringList{});
  EXPECT_EQ(window::HelpLines("A"), QStringList{"A"});
  EXPECT_EQ(window::HelpLines("A\r\n"), QStringList{"A"});
  EXPECT_EQ(window::HelpLines("A\r\n\r\nB"), (QStringList{"A", "", "B"}));
  EXPECT_EQ(window::HelpLines("A\r\n\r\n"), (QStringList{"A", ""}));
  EXPECT_EQ(window::HelpLines("A\rB\nC\n\r"), (QStringList{"A", "B\nC\n"}));
  EXPECT_EQ(window::HelpLines("\r"), QStringList{""});
}

TEST(HelpFile, DecodedAsUtf8OrWindows1251) {
  EXPECT_EQ(window::DecodeHelpFile("Справка"), "Справка");
  EXPECT_EQ(window::DecodeHelpFile("\xef\xbb\xbf" "A"), "A");
  // These bytes are not valid UTF-8, which is what selects Windows-1251.
  EXPECT_EQ(window::DecodeHelpFile("\xcf\xe5\xf7\xe0\xf2\xfc \xb9"), "Печать №");
}

TEST(HelpFile, FoundBesideTheProgramOrInTheDataFolder) {
  QTemporaryDir root;
  const QString bin = root.filePath("bin");
  QDir().mkpath(bin);
  QDir().mkpath(root.filePath("share/tabulon"));
  // Both point at folders that do not exist, so a help file installed on the machine cannot be
  // found instead.
  qputenv("XDG_DATA_DIRS", root.filePath("nowhere").toUtf8());
  qputenv("XDG_DATA_HOME", root.filePath("nowhere-either").toUtf8());
  EXPECT_EQ(window::HelpFileLocation(bin), QDir(bin).filePath("Справка.txt"));  // nowhere: beside, and it fails there
  QFile installed(root.filePath("share/tabulon/Справка.txt"));
  ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
  installed.close();
  EXPECT_EQ(window::HelpFileLocation(bin), root.filePath("share/tabulon/Справка.txt"));
  QFile beside(QDir(bin).filePath("Справка.txt"));
  ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
  beside.close();
  // Both files exist now, and the one beside the program wins.
  EXPECT_EQ(window::HelpFileLocation(bin), QDir(bin).filePath("Справка.txt"));
}

TEST(HelpText, DisplayedWithOneBreakPerLine) {
  EXPECT_EQ(window::HelpTextForDisplay("     A\r\n     \r\n     B"), "     A\n     \n     B");
}

}  // namespace
}  // namespace tabulon::window
