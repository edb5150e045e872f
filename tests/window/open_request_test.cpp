// What the window does with files from outside, decided without a window:
// the command line and a drop.
#include "window/open_request.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tabulon::window {
namespace {

using Action = OpenRequest::Action;

// Passed in as the working folder, so the expected paths do not depend on where the tests run.
const QString kCwd = QStringLiteral("/home/аспирант/Данные");

// Written out here in full, with its line feed before the carriage return, so that a change to the
// window's wording or line break shows up as a failure.
QString SeveralMessage(int count) {
  return QStringLiteral("Tabulon преобразует одну книгу за раз, а файлов выбрано: %1.\n\r"
                        "Откройте или перетащите в окно одну книгу. Несколько книг сразу преобразует "
                        "команда tabulon-convert.")
      .arg(count);
}

// One command line and the request expected from it. The last two members have defaults, so most
// rows leave them out; a row for a refused option has to write the 0 for several to reach
// unknownOption.
struct LineCase {
  const char* name;
  QStringList arguments;
  Action action;
  QString path;           // Convert
  int several = 0;        // SeveralFiles: the count the message names
  QString unknownOption = {};  // set: the line is refused
};

// GoogleTest prints the parameter of a failing case through this. It is found by
// argument-dependent lookup, so it must stay in the namespace of LineCase.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

// All four results are compared in each row, so a refused line must also come back with no action,
// path or message, even when a file stands beside the option.
TEST_P(CommandLineTest, ArgumentsGiveOneRequest) {
  const LineCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments, kCwd);
  EXPECT_EQ(line.unknownOption, c.unknownOption);
  EXPECT_EQ(line.request.action, c.action);
  EXPECT_EQ(line.request.path, c.path);
  EXPECT_EQ(line.request.message, c.several > 0 ? SeveralMessage(c.several) : QString());
}

// Empty arguments are dropped before files are counted, so an empty one beside Опыт.xls is still
// one file to convert. Relative names are joined to the folder and cleaned:
// ../Архив//./2014/Опыт.xlsb loses Данные to the two dots, and the doubled slash and single dot
// disappear. An unknown option refuses the whole line, whether it comes before or after a file.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        LineCase{"Nothing", {}, Action::None, {}},
        LineCase{"AbsolutePath", {"/tmp/Опыт 1.xlsx"}, Action::Convert, "/tmp/Опыт 1.xlsx"},
        LineCase{"RelativePath", {"Опыт.xls"}, Action::Convert, "/home/аспирант/Данные/Опыт.xls"},
        LineCase{"DotsAndDoubledSlashes", {"../Архив//./2014/Опыт.xlsb"}, Action::Convert,
                 "/home/аспирант/Архив/2014/Опыт.xlsb"},
        // A launcher that passes URLs (%u, %U) percent-encodes the path.
        LineCase{"FileUrl", {"file:///tmp/%D0%9E%D0%BF%D1%8B%D1%82%201.xlsx"}, Action::Convert,
                 "/tmp/Опыт 1.xlsx"},
        LineCase{"FileUrlOnLocalhost", {"file://localhost/tmp/a.xlsx"}, Action::Convert, "/tmp/a.xlsx"},
        // Not a URL: a file whose name begins with "file:" in the folder.
        LineCase{"NameBeginningWithFile", {"file:отчёт.xls"}, Action::Convert,
                 "/home/аспирант/Данные/file:отчёт.xls"},
        LineCase{"EmptyArgumentsNameNothing", {"", ""}, Action::None, {}},
        LineCase{"EmptyBesideAFile", {"", "Опыт.xls"}, Action::Convert, "/home/аспирант/Данные/Опыт.xls"},
        LineCase{"TwoFiles", {"a.xlsx", "b.xlsx"}, Action::SeveralFiles, {}, 2},
        LineCase{"ManyFiles", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, Action::SeveralFiles, {}, 12},
        // A lone "-" is a name like any other.
        LineCase{"Dash", {"-"}, Action::Convert, "/home/аспирант/Данные/-"},
        // After "--" a name may begin with "-".
        LineCase{"NamesAfterTheEndOfOptions", {"--", "-итоги.xlsx"}, Action::Convert,
                 "/home/аспирант/Данные/-итоги.xlsx"},
        LineCase{"SecondDoubleDashIsAName", {"--", "--"}, Action::Convert, "/home/аспирант/Данные/--"},
        LineCase{"UnknownLongOption", {"--open", "a.xlsx"}, Action::None, {}, 0, "--open"},
        LineCase{"UnknownShortOptionAfterAFile", {"a.xlsx", "-x"}, Action::None, {}, 0, "-x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the answer given while something is dragged over the window, before any request is made.
TEST(DropTest, OnlyLocalFilesAreTakenAndOnlyWhileTheWindowIsIdle) {
  const QUrl book = QUrl::fromLocalFile("/tmp/Опыт 1.xlsx");
  const QUrl other = QUrl::fromLocalFile("/tmp/Опыт 2.xls");
  const QUrl web(QStringLiteral("https://example.org/Опыт.xlsx"));
  const QUrl remote(QStringLiteral("sftp://host/home/a/Опыт.xlsx"));
  struct Case {
    const char* name;
    QList<QUrl> urls;
    bool idle;
    bool taken;
  };
  // One URL that is not a local file refuses the whole drag, so a book is not picked out of a
  // mixed selection. Two local files are taken here although they will not be converted: the drop
  // then yields the message that explains why.
  const Case cases[] = {
      {"one file", {book}, true, true},
      {"two files", {book, other}, true, true},
      {"one file while busy", {book}, false, false},
      {"nothing", {}, true, false},
      {"a web address", {web}, true, false},
      {"a remote file", {remote}, true, false},
      {"a file and a web address", {book, web}, true, false},
      {"an empty URL", {QUrl()}, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TakesDrag(c.urls, c.idle), c.taken) << c.name;
}

// Copy is preferred, then link, whatever else the source offers. Accepting a move would let the
// source delete the user's file afterwards, so a source that offers only a move is ignored.
TEST(DropTest, ADropIsACopyOrALinkAndNeverAMove) {
  EXPECT_EQ(DropActionFor(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction), Qt::CopyAction);
  EXPECT_EQ(DropActionFor(Qt::MoveAction | Qt::LinkAction), Qt::LinkAction);
  EXPECT_EQ(DropActionFor(Qt::MoveAction), Qt::IgnoreAction);
  EXPECT_EQ(DropActionFor(Qt::IgnoreAction), Qt::IgnoreAction);
}

TEST(DropTest, OneDroppedFileIsConvertedSeveralAreNot) {
  // The path is cleaned as on the command line: /tmp/Архив/.. shrinks to /tmp.
  const OpenRequest one = RequestFromDrop({QUrl::fromLocalFile("/tmp/Архив/../Опыт 1.xlsx")});
  EXPECT_EQ(one.action, Action::Convert);
  EXPECT_EQ(one.path, "/tmp/Опыт 1.xlsx");
  EXPECT_TRUE(one.message.isEmpty());

  const OpenRequest three = RequestFromDrop(
      {QUrl::fromLocalFile("/tmp/a.xlsx"), QUrl::fromLocalFile("/tmp/b.xlsx"), QUrl::fromLocalFile("/tmp/c")});
  EXPECT_EQ(three.action, Action::SeveralFiles);
  // No file is singled out when there are several; only the count reaches the user, in the
  // message.
  EXPECT_TRUE(three.path.isEmpty());
  EXPECT_EQ(three.message, SeveralMessage(3));

  EXPECT_EQ(RequestFromDrop({}).action, Action::None);
}

}  // namespace
}  // namespace tabulon::window
