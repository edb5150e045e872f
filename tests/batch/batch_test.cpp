// The batch command: its arguments in-process, then the built program end to
// end on generated and real workbooks, its documents opened by LibreOffice.
#include "batch/batch_front.h"
#include "document/document_formats.h"
#include "sheets/workbook_formats.h"
#include "sheets/xlsx_builder.h"
#include "support/fuzz_findings.h"
#include "support/run_harness.h"
#include "support/text_files.h"
#include "support/param_names.h"
#include "support/libreoffice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. It has to stand outside the namespaces, or it
// would name a different variable from the C library's. RunMeasured copies the child's environment
// from it.
extern char** environ;

namespace tabulon::batch {
namespace {

using batch::Parsed;
using support::Error;
using support::Halves;
using support::ReadAll;

TEST(BatchArguments, OptionsAndTheirDefaults) {
  Parsed p = batch::ParseArguments({"a.xlsx"});
  ASSERT_EQ(p.kind, Parsed::Kind::Convert);
  EXPECT_EQ(p.options.columns, 20);
  EXPECT_EQ(p.options.font, 3);
  EXPECT_FALSE(p.options.format);  // the name decides
  EXPECT_TRUE(p.options.output.isEmpty());
  EXPECT_EQ(p.options.workbooks, QStringList({"a.xlsx"}));

  p = batch::ParseArguments({"--columns", "7", "--font=10,5", "--format", "txt", "--output", "-", "--", "--b.xls"});
  ASSERT_EQ(p.kind, Parsed::Kind::Convert) << p.error.toStdString();
  EXPECT_EQ(p.options.columns, 7);
  EXPECT_EQ(p.options.font, 10.5);
  EXPECT_EQ(p.options.format, document::DocumentFormat::Text);
  EXPECT_EQ(p.options.output, "-");
  EXPECT_EQ(p.options.workbooks, QStringList({"--b.xls"}));

  EXPECT_TRUE(p.options.caption.isEmpty());
  EXPECT_FALSE(p.options.repeatHeader);
  p = batch::ParseArguments({"--caption", "-Таблица {n}-", "--repeat-header", "a.xls", "--caption=второй"});
  ASSERT_EQ(p.kind, Parsed::Kind::Convert) << p.error.toStdString();
  EXPECT_EQ(p.options.caption, "второй");  // the last one given
  EXPECT_TRUE(p.options.repeatHeader);
  EXPECT_EQ(batch::ParseArguments({"--caption", "-v", "a.xls"}).options.caption, "-v");  // a value, not an option
  EXPECT_EQ(batch::ParseArguments({"--caption", QString(2000, u'ж'), "a.xls"}).kind, Parsed::Kind::Convert);

  EXPECT_FALSE(p.options.verbose);
  EXPECT_TRUE(batch::ParseArguments({"--verbose", "a.xls"}).options.verbose);
  EXPECT_TRUE(batch::ParseArguments({"a.xls", "-v"}).options.verbose);
  EXPECT_FALSE(p.options.quiet);
  EXPECT_TRUE(batch::ParseArguments({"--quiet", "a.xls"}).options.quiet);
  EXPECT_TRUE(batch::ParseArguments({"a.xls", "-q"}).options.quiet);

  for (const auto& [word, format] : {std::pair{"doc", document::DocumentFormat::Doc},
                                     {"docx", document::DocumentFormat::Docx},
                                     {"odt", document::DocumentFormat::Odt},
                                     {"rtf", document::DocumentFormat::Rtf},
                                     {"html", document::DocumentFormat::Html},
                                     {"txt", document::DocumentFormat::Text},
                                     {"tex", document::DocumentFormat::Tex}}) {
    const Parsed f = batch::ParseArguments({"--format", word, "a.xls"});
    ASSERT_EQ(f.kind, Parsed::Kind::Convert) << word;
    EXPECT_EQ(f.options.format, format) << word;
  }
  EXPECT_TRUE(batch::ParseArguments({"--format", "pdf", "a.xls"}).error.contains("doc, docx, odt, rtf, html, txt, tex"));

  EXPECT_EQ(batch::ParseArguments({"a.xls", "--help"}).kind, Parsed::Kind::Help);
  EXPECT_EQ(batch::ParseArguments({"-h"}).kind, Parsed::Kind::Help);
  EXPECT_EQ(batch::ParseArguments({"--version"}).kind, Parsed::Kind::Version);
  EXPECT_EQ(batch::ParseArguments({"a.xls", "--version", "--bogus"}).kind, Parsed::Kind::Version);
  EXPECT_EQ(batch::ParseArguments({"--", "--version"}).kind, Parsed::Kind::Convert);
}

TEST(BatchArguments, BadUsage) {
  const QStringList cases[] = {
      {},
      {"--columns"},
      {"--format", "pdf", "a.xls"},
      {"--format", "DOCX", "a.xls"},
      {"--format", "docx", "--output", "-", "a.xls"},  // a zip package is no text for standard output
      {"--colums", "5", "a.xls"},
      {"--output", "x.doc", "a.xls", "b.xls"},
      {"--output", "-", "a.xls"},  // a .doc is not written to standard output
      {"--output=", "a.xls"},
      {"-"},
      {"a.xls", "--caption"},
      {"--repeat-header=1", "a.xls"},
  };
  for (const QStringList& args : cases) {
    const Parsed p = batch::ParseArguments(args);
    EXPECT_EQ(p.kind, Parsed::Kind::BadUsage) << args.join(' ').toStdString();
    EXPECT_FALSE(p.error.isEmpty());
  }
}

// A caption is a text of at most 2,000 characters; an empty one is refused,
// as a missing value is.
TEST(BatchArguments, ACaptionIsRefusedEmptyOrPastItsBudget) {
  const struct {
    QStringList args;
    const char16_t* error;
  } cases[] = {
      {{"--caption=", "a.xls"}, u"после --caption нужен текст подписи"},
      {{"--caption", "", "a.xls"}, u"после --caption нужен текст подписи"},
      {{"--caption", QString(2001, u'ж'), "a.xls"}, u"--caption длиннее 2 000 знаков"},
      {{"a.xls", "--caption"}, u"после --caption нужно значение"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').left(60).toStdString());
    const Parsed p = batch::ParseArguments(c.args);
    ASSERT_EQ(p.kind, Parsed::Kind::BadUsage);
    EXPECT_EQ(p.error, QString::fromUtf16(c.error));
  }
}

// An option and its value in both spellings the command takes: two
// arguments, and one joined by "=" (each before a workbook).
QList<QStringList> BothSpellings(const QString& option, const QString& value) {
  return {QStringList{option, value, "a.xls"}, QStringList{option + '=' + value, "a.xls"}};
}

// The name of an option's case: the option without its dashes, then the value.
template <class Argument>
std::string OptionCaseName(const ::testing::TestParamInfo<Argument>& info) {
  return support::ParamName(info.param.option + 2) + "_" + support::ParamName(info.param.value, true);
}

// --columns and --font are checked as arguments: what is accepted and the
// value taken, or the one line that refuses it.
struct NumberArgument {
  const char* option;
  const char* value;
  // Zero is free to mean refusal because both ranges begin at 1.
  double taken;  // 0: refused
};

class NumberArguments : public ::testing::TestWithParam<NumberArgument> {};

TEST_P(NumberArguments, AreTakenOrRefusedWithTheirRange) {
  const NumberArgument& c = GetParam();
  const QString option = QString::fromUtf8(c.option);
  const QString value = QString::fromUtf8(c.value);
  for (const QStringList& args : BothSpellings(option, value)) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const Parsed p = batch::ParseArguments(args);
    if (c.taken == 0) {
      ASSERT_EQ(p.kind, Parsed::Kind::BadUsage);
      const QString range = option == u"--columns" ? QStringLiteral("целое число от 1 до 62")
                                                   : QStringLiteral("число от 1 до 1638");
      EXPECT_EQ(p.error, option + QStringLiteral(" «") + value + QStringLiteral("» не подходит: нужно ") + range +
                             (option == u"--font" ? QStringLiteral(", дробная часть через точку или запятую") : QString()));
    } else {
      ASSERT_EQ(p.kind, Parsed::Kind::Convert) << p.error.toStdString();
      EXPECT_EQ(option == u"--columns" ? double(p.options.columns) : p.options.font, c.taken);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberArguments,
    ::testing::Values(
        NumberArgument{"--columns", "1", 1}, NumberArgument{"--columns", "62", 62},
        NumberArgument{"--columns", "020", 20},
        // Once filtered into 1, 1, 3, an overflow and a run that fails at its
        // table: now refused, as is anything else that is no whole number in range.
        NumberArgument{"--columns", "abc", 0}, NumberArgument{"--columns", "0", 0},
        NumberArgument{"--columns", "-3", 0}, NumberArgument{"--columns", "1e400", 0},
        NumberArgument{"--columns", "63", 0}, NumberArgument{"--columns", "2000", 0},
        NumberArgument{"--columns", "40000", 0}, NumberArgument{"--columns", "", 0},
        NumberArgument{"--columns", "2.5", 0}, NumberArgument{"--columns", "+5", 0},
        NumberArgument{"--columns", "12abc", 0}, NumberArgument{"--columns", " 5", 0},
        NumberArgument{"--columns", "٣", 0}, NumberArgument{"--columns", "00000000000000000000000007", 7},
        NumberArgument{"--columns", "99999999999999999999999999", 0},
        NumberArgument{"--font", "1", 1}, NumberArgument{"--font", "1638", 1638},
        NumberArgument{"--font", "10.5", 10.5}, NumberArgument{"--font", "10,5", 10.5},
        NumberArgument{"--font", "10.", 10}, NumberArgument{"--font", "3", 3},
        NumberArgument{"--font", "abc", 0}, NumberArgument{"--font", "0", 0},
        NumberArgument{"--font", "-3", 0}, NumberArgument{"--font", "1e400", 0},
        NumberArgument{"--font", "2000", 0}, NumberArgument{"--font", "1638.5", 0},
        NumberArgument{"--font", "0,5", 0}, NumberArgument{"--font", "10,5,5", 0},
        NumberArgument{"--font", "10.5,5", 0}, NumberArgument{"--font", "1e1", 0},
        NumberArgument{"--font", "", 0}, NumberArgument{"--font", ".", 0},
        NumberArgument{"--font", "99999999999999999999999999", 0}),
    OptionCaseName<NumberArgument>);

// --column and --sheet are checked as arguments too: the column and the
// sheet taken, or the one line that refuses the value.
struct SelectionArgument {
  const char* option;
  const char* value;
  int32_t column;     // for --column: the column taken, 0 refused
  bool refused = false;  // for --sheet
};

class SelectionArguments : public ::testing::TestWithParam<SelectionArgument> {};

TEST_P(SelectionArguments, AreTakenOrRefusedWithTheirRange) {
  const SelectionArgument& c = GetParam();
  const QString option = QString::fromUtf8(c.option);
  const QString value = QString::fromUtf8(c.value);
  const bool column = option == u"--column";
  for (const QStringList& args : BothSpellings(option, value)) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const Parsed p = batch::ParseArguments(args);
    if (column ? c.column == 0 : c.refused) {
      ASSERT_EQ(p.kind, Parsed::Kind::BadUsage);
      EXPECT_EQ(p.error, option + QStringLiteral(" «") + value + QStringLiteral("» не подходит: ") +
                             (column ? QStringLiteral("нужны буквы столбца от A до XFD или его номер от 1 до 16384")
                                     : QStringLiteral("нужно имя листа или его номер с 1")));
    } else {
      ASSERT_EQ(p.kind, Parsed::Kind::Convert) << p.error.toStdString();
      EXPECT_EQ(p.options.selection.column, column ? c.column : 1);
      EXPECT_EQ(p.options.selection.sheet, column ? QString() : value);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SelectionArguments,
    ::testing::Values(
        SelectionArgument{"--column", "A", 1}, SelectionArgument{"--column", "c", 3},
        SelectionArgument{"--column", "Z", 26}, SelectionArgument{"--column", "aA", 27},
        SelectionArgument{"--column", "XFD", 16384}, SelectionArgument{"--column", "xfd", 16384},
        SelectionArgument{"--column", "1", 1}, SelectionArgument{"--column", "003", 3},
        SelectionArgument{"--column", "16384", 16384},
        SelectionArgument{"--column", "", 0}, SelectionArgument{"--column", "0", 0},
        SelectionArgument{"--column", "16385", 0}, SelectionArgument{"--column", "XFE", 0},
        SelectionArgument{"--column", "AAAA", 0}, SelectionArgument{"--column", "A1", 0},
        SelectionArgument{"--column", "-3", 0}, SelectionArgument{"--column", "+3", 0},
        SelectionArgument{"--column", " B", 0}, SelectionArgument{"--column", "Б", 0},
        SelectionArgument{"--column", "٣", 0}, SelectionArgument{"--column", "99999999999999999999", 0},
        SelectionArgument{"--sheet", "Данные", 0}, SelectionArgument{"--sheet", "2", 0},
        SelectionArgument{"--sheet", " Лист 1 ", 0}, SelectionArgument{"--sheet", "-", 0},
        SelectionArgument{"--sheet", "", 0, true}),
    OptionCaseName<SelectionArgument>);

TEST(BatchArguments, WithoutTheSelectionOptionsColumnAOfTheActiveSheet) {
  const Parsed p = batch::ParseArguments({"a.xls"});
  ASSERT_EQ(p.kind, Parsed::Kind::Convert);
  EXPECT_EQ(p.options.selection, sheets::Selection());
  EXPECT_TRUE(p.options.selection.sheet.isEmpty());
  EXPECT_EQ(p.options.selection.column, 1);
}

// A refused value is quoted on one line and at a readable length.
TEST(BatchArguments, ARefusedValueIsQuotedOnOneLine) {
  // A line break is shown as U+FFFD, which keeps the message on one line. Of 41 nines the first 40
  // are quoted and an ellipsis stands for the rest.
  const struct {
    QString value;
    QString quoted;
  } cases[] = {
      {QStringLiteral("1\n2"), QStringLiteral("«1") + QChar(0xFFFD) + QStringLiteral("2»")},
      {QString(41, u'9'), QStringLiteral("«") + QString(40, u'9') + QChar(0x2026) + QStringLiteral("»")},
  };
  for (const auto& c : cases) {
    const Parsed p = batch::ParseArguments({"--columns", c.value, "a.xls"});
    ASSERT_EQ(p.kind, Parsed::Kind::BadUsage);
    EXPECT_EQ(p.error, QStringLiteral("--columns ") + c.quoted + QStringLiteral(" не подходит: нужно целое число от 1 до 62"));
  }
}

TEST(BatchSummary, EveryPartInItsForm) {
  EXPECT_EQ(batch::SummaryLine(20, 1), "20 книг: 19 преобразовано, 1 с ошибкой");
  EXPECT_EQ(batch::SummaryLine(3, 1), "3 книги: 2 преобразованы, 1 с ошибкой");
  EXPECT_EQ(batch::SummaryLine(22, 0), "22 книги: 22 преобразованы");
  EXPECT_EQ(batch::SummaryLine(21, 0), "21 книга: 21 преобразована");
  EXPECT_EQ(batch::SummaryLine(5, 5), "5 книг: 0 преобразовано, 5 с ошибками");
  EXPECT_EQ(batch::SummaryLine(25, 4), "25 книг: 21 преобразована, 4 с ошибками");
  EXPECT_EQ(batch::SummaryLine(32, 21), "32 книги: 11 преобразовано, 21 с ошибкой");
}

// The built command, run through the shell with its output in files.
struct Result {
  // Stays -1 when there was no normal exit, which no expected status equals.
  int status = -1;
  QByteArray out;
  QByteArray err;
};

QByteArray Quoted(const QString& arg) {
  QByteArray q = arg.toUtf8();
  // Inside single quotes the shell takes everything literally except the quote itself, so each one
  // closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
  q.replace('\'', "'\\''");
  return '\'' + q + '\'';
}

Result Convert(const QDir& scratch, const QStringList& args, const QByteArray& locale = "ru_RU.UTF-8") {
  const QString out = scratch.filePath(".out");
  const QString err = scratch.filePath(".err");
  // LC_ALL overrides the other locale variables, and LANGUAGE is removed because it could still
  // steer the choice of message language. The result then does not hang on the settings of the
  // machine running the tests.
  QByteArray command = "env -u LANGUAGE LC_ALL=" + locale + " '" TABULON_BINARY_DIR "/bin/tabulon-convert'";
  for (const QString& a : args) command += ' ' + Quoted(a);
  // Standard error goes to a file and so is no terminal, which is why runs through here show no
  // progress bar. Standard input is empty, so the command cannot wait for typing.
  command += " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
  Result r;
  const int raw = std::system(command.constData());
  // system() returns a wait status and not the exit code; on Linux an exit with 2 arrives as 512,
  // and WEXITSTATUS gives the 2 back.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  QFile o(out), e(err);
  if (o.open(QIODevice::ReadOnly)) r.out = o.readAll();
  if (e.open(QIODevice::ReadOnly)) r.err = e.readAll();
  // Tests list the folder to see that nothing extra was written, so the two capture files must be
  // gone by the time Convert returns.
  QFile::remove(out);
  QFile::remove(err);
  return r;
}

// LibreOffice, in a profile of its own, opens each document and writes it
// out as UTF-8 text into `into` (its base name + ".txt").
::testing::AssertionResult ConvertToText(const QStringList& documents, const QDir& into) {
  QTemporaryDir profile;
  if (!profile.isValid()) return ::testing::AssertionFailure() << "no folder for LibreOffice's profile";
  return support::Ran(support::RunLibreOffice(
      profile.path(), QStringList{"--convert-to", "txt:Text (encoded):UTF8", "--outdir", into.path()} + documents));
}

// What the command prints of the only workbook of a call once converted.
QByteArray Reported(const QString& workbook, const QString& document) {
  return (workbook + " → " + document + "\n").toUtf8();
}

// The last line of a call of several workbooks.
QByteArray Summary(int workbooks, int failed) { return (batch::SummaryLine(workbooks, failed) + '\n').toUtf8(); }

// The line of one failure, as the command prints it.
QString FailureLine(const QString& workbook, const QString& message) {
  return "tabulon-convert: " + workbook + ": " + message;
}

class BatchTest : public support::WorkbookFolderTest {};

TEST_F(BatchTest, HelpIsRussianAndExitsZero) {
  const Result r = Convert(folder_, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.startsWith("Использование: tabulon-convert")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("  --version ")) << r.out.toStdString();
  // The workbooks it reads, from the workbook table.
  EXPECT_TRUE(r.out.contains("Книги:\n" + sheets::WorkbookExtensionLines().toUtf8())) << r.out.toStdString();
  EXPECT_TRUE(r.err.isEmpty());
}

TEST_F(BatchTest, VersionIsTheProjectVersionAndExitsZero) {
  const Result r = Convert(folder_, {"--version"});
  EXPECT_EQ(r.status, 0);
  // The literals and the version macro are joined when the test is compiled, so test and command
  // must come from the same build configuration.
  EXPECT_EQ(r.out, "tabulon-convert " TABULON_VERSION "\n");
  EXPECT_TRUE(r.err.isEmpty());
}

TEST_F(BatchTest, AProgressBarOnlyOnATerminal) {
  Books({{"Опыт.xlsx", Halves(45)}, {"Второй.xlsx", Halves(45)}});  // three rows: 0%, 33%, 67%
  const Result plain = Convert(folder_, {Path("Опыт.xlsx")});
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(plain.err.isEmpty());

  if (QStandardPaths::findExecutable("script").isEmpty()) GTEST_SKIP() << "no script(1) to give a terminal";
  // script(1) gives the command a terminal and keeps what it wrote there.
  const QString typescript = Path("terminal.txt");
  const QByteArray inner = "LC_ALL=ru_RU.UTF-8 '" TABULON_BINARY_DIR "/bin/tabulon-convert' " +
                           Quoted(Path("Опыт.xlsx")) + ' ' + Quoted(Path("Второй.xlsx")) + " >/dev/null";
  const QByteArray command = "script -qec " + Quoted(QString::fromUtf8(inner)) + ' ' + Quoted(typescript) +
                             " >/dev/null 2>&1 </dev/null";
  ASSERT_EQ(std::system(command.constData()), 0);
  QFile file(typescript);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray shown = file.readAll();
  const QByteArray name = Path("Опыт.xlsx").toUtf8();
  // The count of the call before the name: the first of two.
  EXPECT_TRUE(shown.contains("\r1/2 " + name + " [" + QByteArray(30, '.') + "] 0%\x1b[K"));
  EXPECT_TRUE(shown.contains("\r1/2 " + name + " [" + QByteArray(9, '#') + QByteArray(21, '.') + "] 33%\x1b[K"));
  EXPECT_TRUE(shown.contains("] 67%\x1b[K\r\x1b[K"));  // cleared after the last row, no closing 0%
  EXPECT_TRUE(shown.contains("\r2/2 " + Path("Второй.xlsx").toUtf8() + " [" + QByteArray(30, '.') + "] 0%\x1b[K"));
  // --quiet draws no bar.
  const QByteArray quiet = "script -qec " +
                           Quoted(QString::fromUtf8("LC_ALL=ru_RU.UTF-8 '" TABULON_BINARY_DIR "/bin/tabulon-convert' -q " +
                                                    Quoted(Path("Опыт.xlsx")))) +
                           ' ' + Quoted(typescript) + " >/dev/null 2>&1 </dev/null";
  ASSERT_EQ(std::system(quiet.constData()), 0);
  QFile quietFile(typescript);
  ASSERT_TRUE(quietFile.open(QIODevice::ReadOnly));
  EXPECT_FALSE(quietFile.readAll().contains("%\x1b[K"));
}

TEST_F(BatchTest, BadUsageExitsTwoWithAMessage) {
  const Result r = Convert(folder_, {"--format", "pdf", "a.xls"});
  // Status 2 stands for a call that could not be understood; a workbook that could not be
  // converted gives 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.contains("неизвестный формат «pdf»")) << r.err.toStdString();
}

// A number option out of its range stops the command before any workbook is
// opened: one line, exit 2, nothing written, not even for a good workbook.
TEST_F(BatchTest, ARefusedNumberStopsBeforeAnyWorkbook) {
  Books({{"Опыт.xlsx", Halves(3)}});
  const struct {
    QStringList args;
    QByteArray line;
  } cases[] = {
      {{"--columns", "63"}, "tabulon-convert: --columns «63» не подходит: нужно целое число от 1 до 62"},
      {{"--columns=abc"}, "tabulon-convert: --columns «abc» не подходит: нужно целое число от 1 до 62"},
      {{"--columns", "-3"}, "tabulon-convert: --columns «-3» не подходит: нужно целое число от 1 до 62"},
      {{"--font", "1e400"}, "tabulon-convert: --font «1e400» не подходит: нужно число от 1 до 1638, дробная часть "
                            "через точку или запятую"},
      {{"--font", "2000"}, "tabulon-convert: --font «2000» не подходит: нужно число от 1 до 1638, дробная часть "
                           "через точку или запятую"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    // The second workbook does not exist. Had the command tried to open it, its fault would stand
    // in the error output, which is compared in full below.
    const Result r = Convert(folder_, QStringList(c.args) << Path("Опыт.xlsx") << Path("нет такой.xlsx"));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty());
    // The hint about --help is put on by the command; the error text from ParseArguments does not
    // have it.
    EXPECT_EQ(r.err, c.line + " (справка: tabulon-convert --help)\n");
  }
  // The workbook is still the only file, so no document was begun beside it.
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList({"Опыт.xlsx"}));
}

// A fraction of a point size, with a point or a comma, under either locale:
// the document gets it whole.
TEST_F(BatchTest, AFractionalFontReachesTheDocumentUnderEitherLocale) {
  Books({{"Опыт.xlsx", Halves(3)}});
  // Each spelling runs under a locale that uses the other one too, so neither the reading of the
  // option nor the writing of the style may follow the locale.
  for (const char* font : {"10,5", "10.5"}) {
    for (const QByteArray locale : {"ru_RU.UTF-8", "en_US.UTF-8"}) {
      SCOPED_TRACE(std::string(font) + " " + locale.toStdString());
      const Result r = Convert(folder_, {"--font", font, "--format", "html", "--output", "-", Path("Опыт.xlsx")}, locale);
      EXPECT_EQ(r.status, 0) << r.err.toStdString();
      EXPECT_TRUE(r.out.contains("font-size:10.5pt;")) << r.out.left(2000).toStdString();
      // A size cut to whole points would show up as 10pt.
      EXPECT_FALSE(r.out.contains("font-size:10pt;"));
    }
  }
}

// Workbooks beside each other, each document beside its workbook, and every
// format read back by LibreOffice.
TEST_F(BatchTest, DocumentsBesideTheWorkbooksOpenInLibreOffice) {
  Books({{"Опыт 1.xls", Halves(45)}, {"Книга1.xlsx", Halves(7)}, {"Серия.XLSX", Halves(45)}});
  const Result r = Convert(folder_, {Path("Опыт 1.xls"), Path("Книга1.xlsx")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, Summary(2, 0));
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();  // no terminal, no bar
  EXPECT_TRUE(QFileInfo::exists(Path("Опыт 1.doc")));
  EXPECT_TRUE(QFileInfo::exists(Path("Книга1.docx")));
  // --verbose names every document.
  const Result verbose = Convert(folder_, {"--verbose", Path("Опыт 1.xls"), Path("Книга1.xlsx")});
  EXPECT_EQ(verbose.out, Reported(Path("Опыт 1.xls"), Path("Опыт 1.doc")) +
                             Reported(Path("Книга1.xlsx"), Path("Книга1.docx")) + Summary(2, 0));

  const Result rtf = Convert(folder_, {"--format", "rtf", Path("Серия.XLSX")});
  EXPECT_EQ(rtf.status, 0) << rtf.err.toStdString();
  EXPECT_EQ(rtf.out, Reported(Path("Серия.XLSX"), Path("Серия.rtf")));
  const Result html = Convert(folder_, {"--format", "html", "--output", Path("таблица.html"), Path("Опыт 1.xls")});
  EXPECT_EQ(html.status, 0) << html.err.toStdString();
  EXPECT_EQ(html.out, Reported(Path("Опыт 1.xls"), Path("таблица.html")));

  if (QStandardPaths::findExecutable("soffice").isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  // LibreOffice opens each document and writes it out as plain text.
  const QDir converted(folder_.filePath("txt"));
  const QStringList documents = {"Опыт 1.doc", "Книга1.docx", "Серия.rtf", "таблица.html"};
  QStringList paths;
  for (const QString& d : documents) paths << Path(d);
  ASSERT_TRUE(ConvertToText(paths, converted));
  for (const QString& d : documents) {
    SCOPED_TRACE(d.toStdString());
    QFile text(converted.filePath(QFileInfo(d).completeBaseName() + ".txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << text.fileName().toStdString();
    // The HTML keeps the blank in front of a header number as a no-break space.
    const QString content = QString::fromUtf8(text.readAll()).replace(QChar(0x00A0), QChar(u' '));
    const bool seven = d.startsWith(u"Книга1");
    for (const char* cell : {"\n 1\n", "\n 20\n", "1.5", "10.5"}) {
      EXPECT_TRUE(content.contains(QString::fromUtf8(cell))) << cell;
    }
    if (!seven) {
      for (const char* cell : {"40", "67.5", "61.5"}) EXPECT_TRUE(content.contains(QString::fromUtf8(cell))) << cell;
    }
    EXPECT_FALSE(content.contains(u','));  // no decimal comma left
  }
}

TEST_F(BatchTest, AFailedWorkbookIsReportedAndTheOthersStillConverted) {
  Books({{"хорошая.xlsx", Halves(5)}, {"плохая.xlsx", QJsonArray{1, Error("#N/A")}}});
  const QStringList args = {Path("плохая.xlsx"), Path("хорошая.xlsx"), Path("нет такой.xlsx")};
  const Result r = Convert(folder_, args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, Summary(3, 2));
  EXPECT_TRUE(QFileInfo::exists(Path("хорошая.docx")));
  EXPECT_FALSE(QFileInfo::exists(Path("плохая.docx")));
  // One plain line each: the message of the fault, not the window's routine
  // and step.
  const QStringList lines = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << r.err.toStdString();
  EXPECT_TRUE(lines[0].startsWith(FailureLine(Path("плохая.xlsx"), ""))) << lines[0].toStdString();
  EXPECT_EQ(lines[1], FailureLine(Path("нет такой.xlsx"), "Файл «нет такой.xlsx» не найден"));
  for (const QString& line : lines) {
    EXPECT_FALSE(line.contains(u"Command_start_Click")) << line.toStdString();
    EXPECT_FALSE(line.contains(u"строка")) << line.toStdString();
  }
  // --verbose adds the window's whole message after each.
  const Result verbose = Convert(folder_, QStringList{"--verbose"} + args);
  const QStringList verboseLines = QString::fromUtf8(verbose.err).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(verboseLines.size(), 4) << verbose.err.toStdString();
  EXPECT_EQ(verboseLines[0], lines[0]);
  EXPECT_TRUE(verboseLines[1].startsWith(FailureLine(Path("плохая.xlsx"), "Ошибка функции Command_start_Click №13, '")));
  EXPECT_TRUE(verboseLines[1].endsWith("', строка 35"));
  EXPECT_EQ(verboseLines[2], lines[1]);
  EXPECT_EQ(verboseLines[3], FailureLine(Path("нет такой.xlsx"), "Ошибка функции Command_start_Click №53, 'Файл «нет "
                                                                 "такой.xlsx» не найден', строка 30"));
}

// A missing workbook: one plain line, status 1, nothing else.
TEST_F(BatchTest, AMissingWorkbookIsOnePlainLine) {
  const Result r = Convert(folder_, {"missing.xlsx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_EQ(QString::fromUtf8(r.err), FailureLine("missing.xlsx", "Файл «missing.xlsx» не найден\n"));
}

// --quiet on twenty workbooks with one bad: its failure line and nothing
// else, on either stream; the status says the rest.
TEST_F(BatchTest, QuietPrintsOnlyTheFailures) {
  QJsonObject books;
  QStringList args = {"--quiet"};
  for (int i = 1; i <= 20; ++i) {
    const QString name = QStringLiteral("Опыт %1.xlsx").arg(i);
    books.insert(name, i == 7 ? QJsonArray{1, Error("#N/A")} : Halves(3));
    args << Path(name);
  }
  Books(books);
  const Result r = Convert(folder_, args);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
  EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(FailureLine(Path("Опыт 7.xlsx"), ""))) << r.err.toStdString();
  // Without it: the same line and the summary.
  args.removeFirst();
  const Result loud = Convert(folder_, args);
  EXPECT_EQ(loud.err, r.err);
  EXPECT_EQ(loud.out, Summary(20, 1));
  EXPECT_EQ(loud.out, "20 книг: 19 преобразовано, 1 с ошибкой\n");
}

TEST_F(BatchTest, VerboseAddsWhatTheReaderFoundAfterTheMessage) {
  Books({{"целая.xlsx", Halves(5)}});
  // The same workbook cut off in the middle: a damaged zip.
  QFile whole(Path("целая.xlsx"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  QFile cut(Path("обрезанная.xlsx"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(bytes.left(bytes.size() / 2));
  cut.close();

  const Result quiet = Convert(folder_, {Path("обрезанная.xlsx")});
  const Result verbose = Convert(folder_, {"--verbose", Path("обрезанная.xlsx")});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(verbose.status, 1);
  const QStringList quietLines = QString::fromUtf8(quiet.err).split(u'\n', Qt::SkipEmptyParts);
  const QStringList verboseLines = QString::fromUtf8(verbose.err).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(quietLines.size(), 1) << quiet.err.toStdString();
  EXPECT_TRUE(quietLines[0].startsWith(FailureLine(Path("обрезанная.xlsx"), "")));
  EXPECT_FALSE(quietLines[0].contains(u"Ошибка функции"));
  ASSERT_EQ(verboseLines.size(), 3) << verbose.err.toStdString();
  EXPECT_EQ(verboseLines[0], quietLines[0]);  // the message itself is unchanged
  EXPECT_TRUE(verboseLines[1].startsWith(FailureLine(Path("обрезанная.xlsx"), "Ошибка функции Command_start_Click №1004, '")));
  EXPECT_TRUE(verboseLines[2].startsWith(FailureLine(Path("обрезанная.xlsx"), "подробности: ")));
  EXPECT_GT(verboseLines[2].size(), FailureLine(Path("обрезанная.xlsx"), "подробности: ").size());
}

TEST_F(BatchTest, TextToStandardOutputWithTheColumnsAsked) {
  Books({{"Опыт.xlsx", Halves(10)}});
  struct Case {
    const char* columns;
    QByteArray locale;
    QStringList header;  // the header line of the text
  };
  const Case cases[] = {
      {"4", "ru_RU.UTF-8", {"", " 1", " 2", " 3", " 4"}},
      {"03", "ru_RU.UTF-8", {"", " 1", " 2", " 3"}},
      {"3", "en_US.UTF-8", {"", " 1", " 2", " 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.columns) + " " + c.locale.toStdString());
    const Result r = Convert(folder_, {"--columns", c.columns, "--format", "txt", "--output", "-", Path("Опыт.xlsx")},
                             c.locale);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // Standard output carries the document alone.
    EXPECT_EQ(r.err, Path("Опыт.xlsx").toUtf8() + " → стандартный вывод\n");
    const QStringList lines = QString::fromUtf8(r.out).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0].split(u'\t'), c.header);
  }
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList({"Опыт.xlsx"}));  // nothing written beside it
}

// --sheet and --column reach the reader: the values of that column of that
// sheet; a sheet the workbook lacks is one failed workbook, reported on its
// line with the sheets it has; a bad column stops the command at once.
TEST_F(BatchTest, AnotherColumnOfAnotherSheet) {
  const std::string row = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  std::string second;
  for (int r = 1; r <= 3; ++r)
    second += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>9</v></c><c r=\"B" +
              std::to_string(r) + "\"><v>" + std::to_string(r * 1.5).substr(0, 3) + "</v></c></row>";
  support::XlsxParts parts;
  parts.sheet = support::SheetXml(row);
  parts.workbook = support::WorkbookXml("<sheet name=\"Первый\" sheetId=\"1\" r:id=\"rId1\"/>"
                                        "<sheet name=\"Второй\" sheetId=\"2\" r:id=\"rId2\"/>");
  parts.relationships = support::RelationshipsXml(support::WorkbookRelationship("rId1", "worksheet", "worksheets/sheet1.xml") +
                                                  support::WorkbookRelationship("rId2", "worksheet", "worksheets/sheet2.xml"));
  std::vector<support::ZipEntry> entries = support::XlsxPackage(parts);
  entries.push_back({"xl/worksheets/sheet2.xml", support::SheetXml(second)});
  ASSERT_TRUE(support::WriteZip(Path("Опыт.xlsx").toStdString(), entries));

  const Result r = Convert(folder_, {"--sheet", "второй", "--column=b", "--columns", "3", "--format", "txt", "--output",
                                     "-", Path("Опыт.xlsx")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  const QStringList lines = QString::fromUtf8(r.out).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
  EXPECT_EQ(lines[1].split(u'\t'), QStringList({"0", "1.5", "3", "4.5"}));

  const Result missing = Convert(folder_, {"--sheet", "Третий", Path("Опыт.xlsx")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(QString::fromUtf8(missing.err).toStdString(),
            FailureLine(Path("Опыт.xlsx"), "В книге «Опыт.xlsx» нет листа «Третий»; в ней 2 листа: 1 «Первый», 2 «Второй»\n")
                .toStdString());
  EXPECT_FALSE(QFileInfo::exists(Path("Опыт.docx")));

  const Result bad = Convert(folder_, {"--column", "B2", Path("Опыт.xlsx")});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "tabulon-convert: --column «B2» не подходит: нужны буквы столбца от A до XFD или его номер от 1 "
                     "до 16384 (справка: tabulon-convert --help)\n");
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList({"Опыт.xlsx"}));
}

// The largest table, 62 value columns and the label column: the run takes it.
TEST_F(BatchTest, SixtyTwoColumnsAreTheLargestTable) {
  // With 62 columns, 70 values fill one row and put 8 in a second, so the limit is tried on a
  // table that also wraps.
  Books({{"Опыт.xlsx", Halves(70)}});
  const Result r = Convert(folder_, {"--columns", "62", "--format", "txt", "--output", "-", Path("Опыт.xlsx")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  const QStringList lines = QString::fromUtf8(r.out).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines[0].split(u'\t').size(), 63);
}

// Two workbooks of one call with the same document: the second is not
// converted, names the first, and the others go on.
TEST_F(BatchTest, NoDocumentIsWrittenTwiceInOneCall) {
  ASSERT_TRUE(QDir(folder_).mkdir("плохая"));
  Books({{"Серия.xls", Halves(5)}, {"Серия.xlsx", Halves(7)}, {"Серия", Halves(9)}, {"Другая.xlsx", Halves(3)},
         {"плохая/Серия.xls", QJsonArray{1, Error("#N/A")}}, {"плохая/Серия.xlsx", Halves(4)}});
  ASSERT_TRUE(QFile::link(folder_.path(), Path("ссылка")));
  struct Case {
    const char* name;
    QStringList args;
    QStringList written;  // the documents reported, in order
    // The workbook not converted, the document it would have written and the
    // workbook that wrote it first; empty when every workbook got its turn.
    QString refused, document, earlier;
  };
  const Case cases[] = {
      {"rtf of .xls and .xlsx", {"--format", "rtf", Path("Серия.xls"), Path("Серия.xlsx"), Path("Другая.xlsx")},
       {Path("Серия.rtf"), Path("Другая.rtf")}, Path("Серия.xlsx"), Path("Серия.rtf"), Path("Серия.xls")},
      {"doc of .xls and no extension", {Path("Серия.xls"), Path("Серия")}, {Path("Серия.doc")}, Path("Серия"),
       Path("Серия.doc"), Path("Серия.xls")},
      {"the same workbook twice", {"--format", "txt", Path("Другая.xlsx"), Path("Другая.xlsx")}, {Path("Другая.txt")},
       Path("Другая.xlsx"), Path("Другая.txt"), Path("Другая.xlsx")},
      {"through a link", {"--format", "html", Path("Серия.xlsx"), Path("ссылка/Серия.xls")}, {Path("Серия.html")},
       Path("ссылка/Серия.xls"), Path("ссылка/Серия.html"), Path("Серия.xlsx")},
      // A workbook that failed wrote nothing: the next one with its name writes.
      {"after a failure", {"--format", "rtf", Path("плохая/Серия.xls"), Path("плохая/Серия.xlsx")},
       {Path("плохая/Серия.rtf")}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Convert(folder_, c.args);
    EXPECT_EQ(r.status, 1);
    const qsizetype workbooks = c.args.size() - (c.args.contains("--format") ? 2 : 0);
    EXPECT_EQ(r.out, Summary(int(workbooks), int(workbooks - c.written.size())));
    for (const QString& path : c.written) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    const QStringList lines = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
    if (c.refused.isEmpty()) {
      EXPECT_TRUE(lines[0].startsWith(FailureLine(Path("плохая/Серия.xls"), ""))) << lines[0].toStdString();
    } else {
      EXPECT_EQ(lines[0], FailureLine(c.refused, "документ «" + c.document + "» уже записан из книги «" + c.earlier +
                                                     "»; эта книга не преобразована, чтобы не заменить его"));
    }
    for (const QString& path : c.written) QFile::remove(path);
  }
}

// --caption and --repeat-header on two workbooks in every format: the
// caption's fields filled for each ({name} without its extension, {n} its
// place on the command line), in what the file or standard output carries,
// and LibreOffice reading the caption first in each document it opens.
TEST_F(BatchTest, CaptionAndRepeatedHeaderInEveryFormat) {
  Books({{"Опыт 1.xlsx", Halves(45)}, {"Серия.xls", Halves(7)}});
  const QString pattern = QStringLiteral("Таблица А.{n} – {name} (50% & $5_a {x} <b>)");
  const QStringList captions = {QStringLiteral("Таблица А.1 – Опыт 1 (50% & $5_a {x} <b>)"),
                                QStringLiteral("Таблица А.2 – Серия (50% & $5_a {x} <b>)")};
  // The caption and the header's mark as each text format writes them.
  struct Marks {
    QByteArray caption, header;
  };
  auto marks = [](document::DocumentFormat format, const QString& caption) -> Marks {
    switch (format) {
      // The braces escaped; the Cyrillic (\\uN and its Windows-1251 byte) is
      // LibreOffice's to read below.
      case document::DocumentFormat::Rtf: return {" (50% & $5_a \\{x\\} <b>)\\par\n", "\\trhdr"};
      case document::DocumentFormat::Html:
        return {caption.toUtf8().replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;") + "</p>", "<thead><tr>"};
      case document::DocumentFormat::Text: return {caption.toUtf8() + "\n\t 1\t 2", ""};
      case document::DocumentFormat::Tex:
        return {"{\\raggedright\\noindent " + caption.toUtf8().replace("%", "\\%").replace("&", "\\&").replace("$", "\\$")
                    .replace("_", "\\_").replace("{x}", "\\{x\\}") + "\\strut\\par}\n",
                "\\endhead\n"};
      default: return {};
    }
  };
  QStringList documents;
  for (const document::DocumentFormatInfo& f : document::DocumentFormats()) {
    SCOPED_TRACE(f.word.toString().toStdString());
    const QString word = f.word.toString();
    const Result r = Convert(folder_, {"--caption", pattern, "--repeat-header", "--format", word, Path("Опыт 1.xlsx"),
                                       Path("Серия.xls")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    for (int i = 0; i < 2; ++i) {
      const QString document = Path((i == 0 ? QStringLiteral("Опыт 1") : QStringLiteral("Серия")) + f.extension.toString());
      ASSERT_TRUE(QFileInfo::exists(document));
      const Marks m = marks(f.format, captions[i]);
      if (!m.caption.isEmpty()) {
        const QByteArray bytes = ReadAll(document);
        EXPECT_TRUE(bytes.contains(m.caption)) << m.caption.toStdString();
        if (!m.header.isEmpty()) {
          EXPECT_EQ(bytes.count(m.header), 1) << m.header.toStdString();
        }
      }
      // LibreOffice reads the text formats too, but not the .tex.
      if (f.format != document::DocumentFormat::Tex && f.format != document::DocumentFormat::Text) {
        const QString copy = Path(word + QString::number(i + 1) + f.extension.toString());
        ASSERT_TRUE(QFile::rename(document, copy));
        documents << copy;
      }
    }
    if (f.toStandardOutput) {
      // Standard output carries the caption too.
      const Result out = Convert(folder_, {"--caption", pattern, "--repeat-header", "--format", word, "--output", "-",
                                           Path("Серия.xls")});
      EXPECT_EQ(out.status, 0) << out.err.toStdString();
      const Marks m = marks(f.format, QStringLiteral("Таблица А.1 – Серия (50% & $5_a {x} <b>)"));
      EXPECT_TRUE(out.out.contains(m.caption)) << out.out.left(600).toStdString();
    }
  }

  if (QStandardPaths::findExecutable("soffice").isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  const QDir converted(folder_.filePath("txt"));
  ASSERT_TRUE(ConvertToText(documents, converted));
  for (const QString& d : documents) {
    SCOPED_TRACE(d.toStdString());
    QFile text(converted.filePath(QFileInfo(d).completeBaseName() + ".txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(text.readAll()).remove(QChar(0xFEFF)).split(QRegularExpression("\r?\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], captions[QFileInfo(d).completeBaseName().endsWith(u'1') ? 0 : 1]);
  }
}

// A folder named as a workbook is called a folder, not a missing file.
TEST_F(BatchTest, AFolderIsNoWorkbook) {
  ASSERT_TRUE(QDir(folder_).mkdir("Серия.xlsx"));
  const Result r = Convert(folder_, {Path("Серия.xlsx")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_EQ(QString::fromUtf8(r.err), FailureLine(Path("Серия.xlsx"), "«Серия.xlsx» — это папка, а не файл книги\n"));
}

TEST_F(BatchTest, TheOutputIsNeverTheWorkbookItself) {
  Books({{"Опыт.xlsx", Halves(3)}});
  const QByteArray before = ReadAll(Path("Опыт.xlsx"));
  // The "./" makes the output path differ from the workbook's as text although both name one file.
  // The call is refused as bad usage, and the workbook is compared byte for byte afterwards.
  const Result r = Convert(folder_, {"--output", folder_.filePath("./Опыт.xlsx"), Path("Опыт.xlsx")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.contains("саму книгу")) << r.err.toStdString();
  QFile after(Path("Опыт.xlsx"));
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
}

TEST_F(BatchTest, OutputPathAndAnOlderFileReplaced) {
  Books({{"Опыт.xlsx", Halves(3)}});
  const QString target = Path("результат.doc");
  {
    QFile older(target);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("older");
  }
  const Result r = Convert(folder_, {"--output", target, Path("Опыт.xlsx")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, Reported(Path("Опыт.xlsx"), target));
  QFile doc(target);
  ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
  EXPECT_EQ(doc.read(4), QByteArray("\xD0\xCF\x11\xE0", 4));
}

// The first bytes of a file, and the content type of a zip package's main
// part as LibreOffice sees it: enough to tell the formats apart.
QByteArray Head(const QString& path, qint64 n) {
  QFile f(path);
  // A file that cannot be opened gives an empty array, which equals none of the expected
  // beginnings, so a missing document fails the comparison.
  return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

TEST_F(BatchTest, TheNameOrTheAskedFormatDecidesTheDocument) {
  Books({{"Опыт.xlsx", Halves(4)}, {"Старый.xls", Halves(4)}, {"Макро.xlsm", Halves(4)}});
  struct Case {
    QStringList args;
    const char* document;
    QByteArray head;  // the document's first bytes
  };
  const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  const QByteArray zip("PK\x03\x04", 4);
  const Case cases[] = {
      {{Path("Опыт.xlsx")}, "Опыт.docx", zip},
      {{Path("Старый.xls")}, "Старый.doc", ole},
      {{Path("Макро.xlsm")}, "Макро.docm", zip},
      {{"--format", "doc", Path("Опыт.xlsx")}, "Опыт.doc", ole},
      {{"--format", "odt", Path("Опыт.xlsx")}, "Опыт.odt", zip},
      {{"--format", "docx", Path("Старый.xls")}, "Старый.docx", zip},
      {{"--output", Path("вывод.odt"), Path("Старый.xls")}, "вывод.odt", zip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const QString document = Path(QString::fromUtf8(c.document));
    const Result r = Convert(folder_, c.args);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, Reported(c.args.last(), document));
    EXPECT_EQ(Head(document, c.head.size()), c.head);
    QFile::remove(document);
  }
  // The .odt names itself in its first stored part.
  ASSERT_EQ(Convert(folder_, {"--format", "odt", Path("Опыт.xlsx")}).status, 0);
  EXPECT_EQ(Head(Path("Опыт.odt"), 77).mid(30), QByteArray("mimetypeapplication/vnd.oasis.opendocument.text"));
}

// The real workbooks: every one that can be read converts, the others are
// reported with their message and status 1.
TEST_F(BatchTest, RealWorkbooks) {
  const QDir shared(TABULON_SHARED_DIR "/workbooks");
  if (!shared.exists()) GTEST_SKIP() << "no shared workbooks";
  // Those that cannot be read, as the collection's list of expectations says.
  const QSet<QString> unreadable = {"testRVA.xls",      "44010-TwoCharts.xls", "issue438.xlsx",
                                    "errors.xlsx",      "64420.xlsm",          "pass_protected.xlsx",
                                    "Test_git_issue_329_error.xlsb"};
  int converted = 0;
  int failed = 0;
  for (const QFileInfo& book : shared.entryInfoList({"*.xls*", "*.XLS*", "*.xlt*"}, QDir::Files, QDir::Name)) {
    SCOPED_TRACE(book.fileName().toStdString());
    const QString target = folder_.filePath(book.fileName() + ".doc");
    const Result r = Convert(folder_, {"--output", target, book.filePath()});
    if (unreadable.contains(book.fileName())) {
      ++failed;
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out.isEmpty());
      EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(FailureLine(book.filePath(), ""))) << r.err.toStdString();
      EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
      EXPECT_FALSE(QFileInfo::exists(target));
    } else {
      ++converted;
      EXPECT_EQ(r.status, 0) << r.err.toStdString();
      EXPECT_EQ(r.out, Reported(book.filePath(), target));
      EXPECT_TRUE(QFileInfo(target).size() > 0);
    }
  }
  EXPECT_GT(converted, 0);
  EXPECT_EQ(failed, unreadable.size());

  // LibreOffice opens every document written: each has its header row.
  if (QStandardPaths::findExecutable("soffice").isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  const QDir converted_(folder_.filePath("txt"));
  const QStringList documents = folder_.entryList({"*.doc"}, QDir::Files);
  ASSERT_EQ(documents.size(), converted);
  QStringList paths;
  for (const QString& d : documents) paths << folder_.filePath(d);
  ASSERT_TRUE(ConvertToText(paths, converted_));
  for (const QString& d : documents) {
    QFile text(converted_.filePath(QFileInfo(d).completeBaseName() + ".txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << d.toStdString();
    EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains(u"\n 1\n 2\n")) << d.toStdString();
  }
}

// ---- hostile workbooks ----

// One run of the built command as a child of its own, with the peak memory
// that child took (its own rusage, whatever this process holds).
struct Measured {
  // Stays -1 when the child could not be started, could not be waited for or did not exit
  // normally.
  int status = -1;
  QString err;
  // Linux reports this peak in kilobytes. Zero means that no measurement was made.
  long peakKb = 0;
};

// Starts the command without a shell, so the process waited for is the command itself and its
// memory figures are not those of a shell.
Measured RunMeasured(const QDir& scratch, const QStringList& args) {
  const QByteArray errPath = QFile::encodeName(scratch.filePath(".measured-err"));
  std::vector<std::string> storage = {TABULON_BINARY_DIR "/bin/tabulon-convert"};
  for (const QString& a : args) storage.push_back(a.toStdString());
  // The pointers are taken only once storage is complete: a growing vector moves its strings and
  // would leave earlier pointers dangling. The same holds for env and envp below.
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"LC_ALL=ru_RU.UTF-8"};
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    // Leaves out the inherited LC_ALL, so the list holds just the value set above, and LANGUAGE
    // for the same reason as in Convert.
    if (!v.starts_with("LC_ALL=") && !v.starts_with("LANGUAGE=")) env.emplace_back(v);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input is empty and the report on standard output is dropped. Error text goes to a file and not
  // a pipe, so the child cannot block on a full pipe while this process waits.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Measured m;
  pid_t pid = 0;
  // Returns an error number instead of setting errno. The path in argv[0] is used as it stands,
  // without a search through PATH.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  // Stands before the early return, so the actions are released whether or not the child started.
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return m;
  int raw = 0;
  rusage usage{};
  // wait4 hands back the usage of this one child, where getrusage would give the highest peak
  // among the children waited for so far.
  if (wait4(pid, &raw, 0, &usage) != pid) return m;
  m.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  m.peakKb = usage.ru_maxrss;
  QFile e(QString::fromLocal8Bit(errPath));
  if (e.open(QIODevice::ReadOnly)) m.err = QString::fromUtf8(e.readAll());
  return m;
}

// The parameter is an index into support::Findings(), not the finding itself, so a test's number
// gives the finding's place in that table.
class FindingTest : public support::WorkbookFolderTest, public ::testing::WithParamInterface<size_t> {};

// Every finding of the fuzzer converts or fails with its message, and the
// command's own peak memory stays within 300 MB (a gigabyte under the
// sanitizers).
TEST_P(FindingTest, ConvertsOrFailsWithBoundedMemory) {
  const support::Finding& f = support::Findings()[GetParam()];
  SCOPED_TRACE(f.file);
  const QString path = support::FindingPath(f);
  if (!QFileInfo::exists(path)) GTEST_SKIP() << "no shared fuzz findings";
  const QString out = Path("out.txt");
  const Measured m = RunMeasured(folder_, {"--verbose", "--format", "txt", "--output", out, path});
  EXPECT_GT(m.peakKb, 0);
  EXPECT_LT(m.peakKb, support::kFindingPeakKb);
  if (f.refusal) {
    EXPECT_EQ(m.status, 1);
    // The plain line, then (--verbose) the window's message with its number
    // and step.
    const QStringList lines = m.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << m.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith(FailureLine(path, ""))) << m.err.toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(f.refusal))) << m.err.toStdString();
    EXPECT_TRUE(lines[1].startsWith(FailureLine(path, "Ошибка функции Command_start_Click №1004, '"))) << m.err.toStdString();
    EXPECT_TRUE(lines[1].endsWith("', строка 30")) << m.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
  } else {
    EXPECT_EQ(m.status, 0) << m.err.toStdString();
    QFile text(out);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(text.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + (f.values + 19) / 20);  // the header and 20 values a row
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("0\t") + QString::fromUtf8(f.first))) << lines[1].toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Findings, FindingTest, ::testing::Range(size_t{0}, support::Findings().size()),
                         [](const auto& info) { return support::ParamName(support::Findings()[info.param].file); });

// A table past its text budget fails where the text is added (step 89),
// without taking more memory than the budget allows: 800 cells naming one
// shared string of 32,000 characters.
TEST_F(BatchTest, ATableBeyondItsTextBudgetFailsWhereTheTextIsAdded) {
  support::XlsxParts parts;
  std::string rows;
  for (int r = 1; r <= 800; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>0</v></c></row>";
  parts.sheet = support::SheetXml(rows);
  parts.sharedStrings = "<sst xmlns=\"" + std::string(support::kMainNamespace) + "\"><si><t>" +
                        std::string(32000, 'w') + "</t></si></sst>";
  const QString book = Path("Длинная.xlsx");
  ASSERT_TRUE(support::WriteZip(QFile::encodeName(book).toStdString(), support::XlsxPackage(parts)));
  const Measured m = RunMeasured(folder_, {"--verbose", "--format", "txt", "--output", Path("out.txt"), book});
  EXPECT_EQ(m.status, 1);
  const QString message = QStringLiteral("Таблица слишком велика: текст её ячеек длиннее 25 000 000 знаков, такую "
                                         "таблицу не вставить и не сохранить");
  EXPECT_EQ(m.err, FailureLine(book, message) + '\n' +
                       FailureLine(book, "Ошибка функции Command_start_Click №4608, '" + message + "', строка 89\n"));
  EXPECT_LT(m.peakKb, support::kFindingPeakKb);
  EXPECT_FALSE(QFileInfo::exists(Path("out.txt")));
}

}  // namespace
}  // namespace tabulon::batch
