// The batch command: its arguments in-process, then the built program end to
// end on generated and real workbooks, its documents opened by LibreOffice.
#include "batch/batch_front.h"
#include "document/document_formats.h"
#include "support/run_harness.h"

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
#include <sys/wait.h>

namespace tabulon::batch {
namespace {

using batch::Parsed;
using support::Error;
using support::Halves;

TEST(BatchArguments, OptionsAndTheirDefaults) {
  Parsed p = batch::ParseArguments({"a.xlsx"});
  ASSERT_EQ(p.kind, Parsed::Kind::Convert);
  EXPECT_EQ(p.options.columns, "20");
  EXPECT_EQ(p.options.font, "3");
  EXPECT_FALSE(p.options.format);  // the name decides
  EXPECT_TRUE(p.options.output.isEmpty());
  EXPECT_EQ(p.options.workbooks, QStringList({"a.xlsx"}));

  p = batch::ParseArguments({"--columns", "-7", "--font=10,5", "--format", "txt", "--output", "-", "--", "--b.xls"});
  ASSERT_EQ(p.kind, Parsed::Kind::Convert) << p.error.toStdString();
  EXPECT_EQ(p.options.columns, "-7");  // the fields' filter settles it later
  EXPECT_EQ(p.options.font, "10,5");
  EXPECT_EQ(p.options.format, document::DocumentFormat::Text);
  EXPECT_EQ(p.options.output, "-");
  EXPECT_EQ(p.options.workbooks, QStringList({"--b.xls"}));

  EXPECT_FALSE(p.options.verbose);
  EXPECT_TRUE(batch::ParseArguments({"--verbose", "a.xls"}).options.verbose);
  EXPECT_TRUE(batch::ParseArguments({"a.xls", "-v"}).options.verbose);

  for (const auto& [word, format] : {std::pair{"doc", document::DocumentFormat::Doc},
                                     {"docx", document::DocumentFormat::Docx},
                                     {"odt", document::DocumentFormat::Odt},
                                     {"rtf", document::DocumentFormat::Rtf},
                                     {"html", document::DocumentFormat::Html},
                                     {"txt", document::DocumentFormat::Text}}) {
    const Parsed f = batch::ParseArguments({"--format", word, "a.xls"});
    ASSERT_EQ(f.kind, Parsed::Kind::Convert) << word;
    EXPECT_EQ(f.options.format, format) << word;
  }
  EXPECT_TRUE(batch::ParseArguments({"--format", "pdf", "a.xls"}).error.contains("doc, docx, odt, rtf, html, txt"));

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
  };
  for (const QStringList& args : cases) {
    const Parsed p = batch::ParseArguments(args);
    EXPECT_EQ(p.kind, Parsed::Kind::BadUsage) << args.join(' ').toStdString();
    EXPECT_FALSE(p.error.isEmpty());
  }
}

// The built command, run through the shell with its output in files.
struct Result {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

QByteArray Quoted(const QString& arg) {
  QByteArray q = arg.toUtf8();
  q.replace('\'', "'\\''");
  return '\'' + q + '\'';
}

Result Convert(const QDir& scratch, const QStringList& args, const QByteArray& locale = "ru_RU.UTF-8") {
  const QString out = scratch.filePath(".out");
  const QString err = scratch.filePath(".err");
  QByteArray command = "env -u LANGUAGE LC_ALL=" + locale + " '" TABULON_BINARY_DIR "/bin/tabulon-convert'";
  for (const QString& a : args) command += ' ' + Quoted(a);
  command += " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
  Result r;
  const int raw = std::system(command.constData());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  QFile o(out), e(err);
  if (o.open(QIODevice::ReadOnly)) r.out = o.readAll();
  if (e.open(QIODevice::ReadOnly)) r.err = e.readAll();
  QFile::remove(out);
  QFile::remove(err);
  return r;
}

// LibreOffice, in a profile of its own, opens each document and writes it
// out as text into `into` (its base name + ".txt"). True when it ran and
// reported success.
bool ConvertToText(const QStringList& documents, const QDir& into) {
  QTemporaryDir profile;
  if (!profile.isValid()) return false;
  QByteArray command = "soffice --headless --norestore '-env:UserInstallation=file://" +
                       QFile::encodeName(profile.path()) + "' --convert-to 'txt:Text (encoded):76' --outdir " +
                       Quoted(into.path());
  for (const QString& d : documents) command += ' ' + Quoted(d);
  command += " >/dev/null 2>&1";
  return std::system(command.constData()) == 0;
}

QByteArray Reported(const QString& path) {
  return ("Преобразование завершено.\nФайл сохранен в " + path + ".\n").toUtf8();
}

class BatchTest : public support::WorkbookFolderTest {};

TEST_F(BatchTest, HelpIsRussianAndExitsZero) {
  const Result r = Convert(folder_, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.startsWith("Использование: tabulon-convert")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("  --version ")) << r.out.toStdString();
  EXPECT_TRUE(r.err.isEmpty());
}

TEST_F(BatchTest, VersionIsTheProjectVersionAndExitsZero) {
  const Result r = Convert(folder_, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "tabulon-convert " TABULON_VERSION "\n");
  EXPECT_TRUE(r.err.isEmpty());
}

TEST_F(BatchTest, AProgressBarOnlyOnATerminal) {
  Books({{"Опыт.xlsx", Halves(45)}});  // three rows: 0%, 33%, 67%
  const Result plain = Convert(folder_, {Path("Опыт.xlsx")});
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(plain.err.isEmpty());

  if (QStandardPaths::findExecutable("script").isEmpty()) GTEST_SKIP() << "no script(1) to give a terminal";
  // script(1) gives the command a terminal and keeps what it wrote there.
  const QString typescript = Path("terminal.txt");
  const QByteArray inner = "LC_ALL=ru_RU.UTF-8 '" TABULON_BINARY_DIR "/bin/tabulon-convert' " +
                           Quoted(Path("Опыт.xlsx")) + " >/dev/null";
  const QByteArray command = "script -qec " + Quoted(QString::fromUtf8(inner)) + ' ' + Quoted(typescript) +
                             " >/dev/null 2>&1 </dev/null";
  ASSERT_EQ(std::system(command.constData()), 0);
  QFile file(typescript);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray shown = file.readAll();
  const QByteArray name = Path("Опыт.xlsx").toUtf8();
  EXPECT_TRUE(shown.contains("\r" + name + " [" + QByteArray(30, '.') + "] 0%\x1b[K"));
  EXPECT_TRUE(shown.contains("\r" + name + " [" + QByteArray(9, '#') + QByteArray(21, '.') + "] 33%\x1b[K"));
  EXPECT_TRUE(shown.contains("] 67%\x1b[K\r\x1b[K"));  // cleared after the last row, no closing 0%
}

TEST_F(BatchTest, BadUsageExitsTwoWithAMessage) {
  const Result r = Convert(folder_, {"--format", "pdf", "a.xls"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.contains("неизвестный формат «pdf»")) << r.err.toStdString();
}

// Workbooks beside each other, each document beside its workbook, and every
// format read back by LibreOffice.
TEST_F(BatchTest, DocumentsBesideTheWorkbooksOpenInLibreOffice) {
  Books({{"Опыт 1.xls", Halves(45)}, {"Книга1.xlsx", Halves(7)}, {"Серия.XLSX", Halves(45)}});
  const Result r = Convert(folder_, {Path("Опыт 1.xls"), Path("Книга1.xlsx")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, Reported(Path("Опыт 1.doc")) + Reported(Path("Книга1.docx")));
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();  // no terminal, no bar

  const Result rtf = Convert(folder_, {"--format", "rtf", Path("Серия.XLSX")});
  EXPECT_EQ(rtf.status, 0) << rtf.err.toStdString();
  EXPECT_EQ(rtf.out, Reported(Path("Серия.rtf")));
  const Result html = Convert(folder_, {"--format", "html", "--output", Path("таблица.html"), Path("Опыт 1.xls")});
  EXPECT_EQ(html.status, 0) << html.err.toStdString();
  EXPECT_EQ(html.out, Reported(Path("таблица.html")));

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
    const QString content = QString::fromUtf8(text.readAll());
    const bool seven = d.startsWith(u"Книга1");
    // HTML itself drops the blank in front of a header number.
    const bool html = d.endsWith(u".html");
    for (const char* cell : {" 1", " 20", "1.5", "10.5"}) {
      const QString text = QString::fromUtf8(cell);
      EXPECT_TRUE(content.contains(html ? text.trimmed() : text)) << cell;
    }
    if (!seven) {
      for (const char* cell : {"40", "67.5", "61.5"}) EXPECT_TRUE(content.contains(QString::fromUtf8(cell))) << cell;
    }
    EXPECT_FALSE(content.contains(u','));  // no decimal comma left
  }
}

TEST_F(BatchTest, AFailedWorkbookIsReportedAndTheOthersStillConverted) {
  Books({{"хорошая.xlsx", Halves(5)}, {"плохая.xlsx", QJsonArray{1, Error("#N/A")}}});
  const Result r = Convert(folder_, {Path("плохая.xlsx"), Path("хорошая.xlsx"), Path("нет такой.xlsx")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, Reported(Path("хорошая.docx")));
  const QStringList lines = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << r.err.toStdString();
  EXPECT_TRUE(lines[0].startsWith(Path("плохая.xlsx") + ": Ошибка функции Command_start_Click №13, '"));
  EXPECT_TRUE(lines[0].endsWith("', строка 35"));
  EXPECT_TRUE(lines[1].startsWith(Path("нет такой.xlsx") + ": Ошибка функции Command_start_Click №"));
  EXPECT_FALSE(QFileInfo::exists(Path("плохая.docx")));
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
  EXPECT_TRUE(quietLines[0].startsWith(Path("обрезанная.xlsx") + ": Ошибка функции Command_start_Click №1004, '"));
  ASSERT_EQ(verboseLines.size(), 2) << verbose.err.toStdString();
  EXPECT_EQ(verboseLines[0], quietLines[0]);  // the message itself is unchanged
  EXPECT_TRUE(verboseLines[1].startsWith(Path("обрезанная.xlsx") + ": подробности: "));
  EXPECT_GT(verboseLines[1].size(), (Path("обрезанная.xlsx") + ": подробности: ").size());
}

TEST_F(BatchTest, TextToStandardOutputWithFilteredColumns) {
  Books({{"Опыт.xlsx", Halves(10)}});
  struct Case {
    const char* columns;
    QByteArray locale;
    QStringList header;  // the header line of the text
  };
  const Case cases[] = {
      {"-4", "ru_RU.UTF-8", {"", " 1", " 2", " 3", " 4"}},        // the minus dropped
      {"3abc", "ru_RU.UTF-8", {"", " 1", " 2", " 3"}},            // the leading number
      {"2.5", "ru_RU.UTF-8", {"", " 1", " 2"}},                   // 2,5 read as 2 under a comma
      {"2.5", "en_US.UTF-8", {"", " 1", " 2", " 3"}},             // a fraction under a point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.columns) + " " + c.locale.toStdString());
    const Result r = Convert(folder_, {"--columns", c.columns, "--format", "txt", "--output", "-", Path("Опыт.xlsx")},
                             c.locale);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QByteArray("Преобразование завершено.\n"));
    const QStringList lines = QString::fromUtf8(r.out).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0].split(u'\t'), c.header);
  }
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList({"Опыт.xlsx"}));  // nothing written beside it
}

TEST_F(BatchTest, AnOverflowingColumnsTextIsReportedByTheFilterAndTheRunFails) {
  Books({{"Опыт.xlsx", Halves(3)}});
  const Result r = Convert(folder_, {"--columns", "40000", Path("Опыт.xlsx")});
  EXPECT_EQ(r.status, 1);
  const QStringList lines = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << r.err.toStdString();
  EXPECT_EQ(lines[0], "--columns: Ошибка функции Text_cells_Change №6, 'Переполнение', строка 3");
  EXPECT_TRUE(lines[1].endsWith("', строка 68")) << lines[1].toStdString();
}

TEST_F(BatchTest, TheOutputIsNeverTheWorkbookItself) {
  Books({{"Опыт.xlsx", Halves(3)}});
  const QByteArray before = [&] {
    QFile f(Path("Опыт.xlsx"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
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
  EXPECT_EQ(r.out, Reported(target));
  QFile doc(target);
  ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
  EXPECT_EQ(doc.read(4), QByteArray("\xD0\xCF\x11\xE0", 4));
}

// The first bytes of a file, and the content type of a zip package's main
// part as LibreOffice sees it: enough to tell the formats apart.
QByteArray Head(const QString& path, qint64 n) {
  QFile f(path);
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
    EXPECT_EQ(r.out, Reported(document));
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
      EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(book.filePath() + ": Ошибка функции Command_start_Click №"))
          << r.err.toStdString();
      EXPECT_FALSE(QFileInfo::exists(target));
    } else {
      ++converted;
      EXPECT_EQ(r.status, 0) << r.err.toStdString();
      EXPECT_EQ(r.out, Reported(target));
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

}  // namespace
}  // namespace tabulon::batch
