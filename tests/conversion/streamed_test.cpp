// The batch command's conversion (a document asked for and no clipboard)
// writes its document as the rows are made; the window's (the clipboard
// takes the table) keeps the table and saves it. Both give the same document
// in every format; a streamed run stopped between rows or by a failure
// leaves nothing at its target; a document that cannot be streamed fails
// at the save with the window's message.
#include "conversion/conversion.h"
#include "conversion/steps.h"
#include "document/document_formats.h"
#include "sheets/xlsx_builder.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"
#include "support/text_files.h"
#include "support/zip_parts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tabulon::conversion {
namespace {

using document::DocumentFormat;

// Column A: `values` numbers with a decimal part and Cyrillic texts with
// characters every writer escapes; with `errorAt`, an empty cell after them
// and an error value at that row, which only the last data row reads.
std::string Sheet(int values, int errorAt = 0) {
  std::string rows;
  for (int i = 1; i <= (errorAt ? errorAt : values); ++i) {
    if (i > values && i != errorAt) continue;
    const std::string r = std::to_string(i);
    std::string cell;
    if (i == errorAt) {
      cell = "<c r=\"A" + r + "\" t=\"e\"><v>#DIV/0!</v></c>";
    } else if (i % 5 == 0) {
      cell = "<c r=\"A" + r + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Опыт № " + r +
             " &lt;b&gt; &amp; {x} \\par $_%\tконец</t></is></c>";
    } else {
      cell = "<c r=\"A" + r + "\"><v>" + std::to_string(i) + ".25</v></c>";
    }
    rows += "<row r=\"" + r + "\">" + cell + "</row>";
  }
  return support::SheetXml(rows);
}

class Events final : public EventPass {
 public:
  void ProcessPendingEvents() override {
    if (onPass) onPass(passes);
    ++passes;
  }
  int passes = 0;
  std::function<void(int pass)> onPass;
};

// One conversion of `book`, the window's way (`clipboard` given) or the
// batch command's, with the builder shut down afterwards as both fronts do.
struct RunResult {
  bool completed = false;
  Outcome outcome;
  QStringList messages;
  bool tableKept = false;  // whether the builder held the table at the end
  bool copied = false;
};

RunResult Convert(const Request& request, const QString& book, bool window, const std::function<void(int, StopRequests&)>& onPass = {},
            const std::function<void()>& beforeShutDown = {}) {
  document::DocumentBuilder builder;
  sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
  NamedWorkbook workbook(book);
  Events events;
  StopRequests stop;
  if (onPass) events.onPass = [&](int pass) { onPass(pass, stop); };
  support::RecordingClipboard clipboard;
  const Ports ports{builder, source, workbook, events, stop, nullptr, window ? &clipboard : nullptr, nullptr};
  support::RecordingSink sink;
  RunResult run;
  run.completed = common::TrapCompleted(sink, kStartLabel, [&](common::Steps& at) {
    run.outcome = conversion::Convert(request, ports, QLocale(QLocale::Russian, QLocale::Russia), at);
  });
  run.messages = sink.messages;
  run.tableKept = builder.model() != nullptr;
  run.copied = !clipboard.tables.empty();
  if (beforeShutDown) beforeShutDown();
  builder.ShutDown(true);
  source.ShutDown();
  return run;
}

// The names in `folder`, hidden ones too, in the order of Sorted.
QStringList EntriesOf(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  names.sort();
  return names;
}
QStringList Sorted(QStringList names) {
  names.sort();
  return names;
}

// The same document: the same bytes, or for a package the same entries.
void ExpectSameDocument(DocumentFormat format, const QByteArray& expected, const QByteArray& actual) {
  ASSERT_FALSE(expected.isEmpty());
  if (format != DocumentFormat::Docx && format != DocumentFormat::Odt) {
    EXPECT_TRUE(actual == expected) << "sizes " << actual.size() << " and " << expected.size();
    return;
  }
  const support::ZipParts e = support::ReadZip(expected), a = support::ReadZip(actual);
  ASSERT_TRUE(e.ok && a.ok);
  ASSERT_EQ(a.entries.size(), e.entries.size());
  for (size_t i = 0; i < e.entries.size(); ++i) {
    EXPECT_EQ(a.entries[i].name, e.entries[i].name);
    EXPECT_TRUE(a.entries[i].readOk && a.entries[i].bytes == e.entries[i].bytes) << e.entries[i].name.toStdString();
  }
}

// ---- the same document either way ----

struct Settings {
  const char* name;
  const char* columns;
  int values;
  const char16_t* caption;
  bool repeatHeader;
};

void PrintTo(const Settings& s, std::ostream* os) { *os << s.name; }

const Settings kSettings[] = {
    {"one_value", "1", 1, u"", false},
    {"three_columns_caption_repeated_header", "3", 47, u"Таблица А.{n} – {name} & <{x}>", true},
    {"twenty_columns", "20", 95, u"", false},
    {"sixty_two_columns", "62", 130, u"{name}", true},
};

std::vector<DocumentFormat> AllFormats() {
  std::vector<DocumentFormat> formats;
  for (const document::DocumentFormatInfo& info : document::DocumentFormats()) formats.push_back(info.format);
  return formats;
}

using SameCase = std::tuple<DocumentFormat, Settings>;

class BatchDocument : public ::testing::TestWithParam<SameCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(window_.isValid() && batch_.isValid()); }
  DocumentFormat format() const { return std::get<0>(GetParam()); }
  // The workbook "Опыт 1.xlsx" in `folder`; its document goes beside it.
  QString Book(const QTemporaryDir& folder) const {
    const QString book = folder.filePath(QStringLiteral("Опыт 1.xlsx"));
    EXPECT_TRUE(support::WriteZip(book.toStdString(), support::XlsxPackage(Sheet(std::get<1>(GetParam()).values))));
    return book;
  }
  Request TheRequest() const {
    const Settings& s = std::get<1>(GetParam());
    Request request;
    request.cellsText = QString::fromUtf8(s.columns);
    request.fontText = QStringLiteral("12,5");
    request.save = true;
    request.format = format();
    request.caption = QString::fromUtf16(s.caption);
    request.workbookNumber = 2;
    request.repeatHeader = s.repeatHeader;
    return request;
  }

  QTemporaryDir window_, batch_;
};

TEST_P(BatchDocument, IsTheDocumentTheWindowSaves) {
  const Request request = TheRequest();
  const RunResult window = Convert(request, Book(window_), true);
  const RunResult batch = Convert(request, Book(batch_), false);
  ASSERT_TRUE(window.completed) << window.messages.join(u'\n').toStdString();
  ASSERT_TRUE(batch.completed) << batch.messages.join(u'\n').toStdString();
  EXPECT_TRUE(window.copied);
  EXPECT_TRUE(window.tableKept);
  EXPECT_FALSE(batch.tableKept);  // written as its rows came
  const QString name = QStringLiteral("Опыт 1") + document::FormatInfo(format()).extension.toString();
  EXPECT_EQ(window.outcome.savedPath, window_.filePath(name));
  EXPECT_EQ(batch.outcome.savedPath, batch_.filePath(name));
  ExpectSameDocument(format(), support::ReadAll(window.outcome.savedPath), support::ReadAll(batch.outcome.savedPath));
  EXPECT_EQ(EntriesOf(batch_.path()), Sorted({QStringLiteral("Опыт 1.xlsx"), name}));
}

INSTANTIATE_TEST_SUITE_P(FormatsAndSettings, BatchDocument,
                         ::testing::Combine(::testing::ValuesIn(AllFormats()), ::testing::ValuesIn(kSettings)),
                         [](const ::testing::TestParamInfo<SameCase>& info) {
                           return document::FormatInfo(std::get<0>(info.param)).word.toString().toStdString() + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---- a streamed run that does not reach its save ----

enum class Stop { Cancel, WindowClosing, ErrorValue };

struct StopCase {
  const char* name;
  Stop stop;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

const StopCase kStops[] = {
    {"cancelled_between_rows", Stop::Cancel},
    {"window_closing_between_rows", Stop::WindowClosing},
    {"an_error_value_half_way", Stop::ErrorValue},
};

using StopParam = std::tuple<DocumentFormat, StopCase>;

class StoppedBatchDocument : public ::testing::TestWithParam<StopParam> {};

// Stopped after 120 of its 150 rows went to the file being written: the
// older document at the target stays, and nothing else is left once the
// front shuts the builder down.
TEST_P(StoppedBatchDocument, LeavesTheOlderDocumentAndNothingElse) {
  const DocumentFormat format = std::get<0>(GetParam());
  const Stop stop = std::get<1>(GetParam()).stop;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString book = dir.filePath(QStringLiteral("Опыт.xlsx"));
  // 150 data rows of 20 values; the last one reads the error.
  ASSERT_TRUE(support::WriteZip(book.toStdString(),
                                support::XlsxPackage(Sheet(2990, stop == Stop::ErrorValue ? 2995 : 0))));
  const QString target = dir.filePath(QStringLiteral("Опыт.документ"));
  support::WriteFile(target, "the older document");
  Request request;
  request.cellsText = QStringLiteral("20");
  request.fontText = QStringLiteral("10");
  request.save = true;
  request.format = format;
  request.outputPath = target;
  auto onPass = [&](int pass, StopRequests& requests) {
    if (pass != 120) return;
    if (stop == Stop::Cancel) requests.cancel = true;
    if (stop == Stop::WindowClosing) requests.windowClosing = true;
  };
  const RunResult window = Convert(request, book, true, onPass);
  // Still held by the builder, the stopped document has not touched the
  // target.
  const RunResult batch = Convert(request, book, false, onPass,
                                  [&] { EXPECT_EQ(support::ReadAll(target), QByteArray("the older document")); });
  EXPECT_FALSE(batch.tableKept);  // it was being streamed
  if (stop == Stop::ErrorValue) {
    EXPECT_FALSE(batch.completed);
    ASSERT_EQ(batch.messages.size(), 1);
    EXPECT_EQ(batch.messages, window.messages);
    EXPECT_TRUE(batch.messages[0].endsWith(QStringLiteral("', строка %1").arg(step::kValue)))
        << batch.messages[0].toStdString();
  } else {
    ASSERT_TRUE(batch.completed);
    EXPECT_EQ(batch.outcome.end, stop == Stop::Cancel ? Outcome::End::Cancelled : Outcome::End::WindowClosed);
    EXPECT_EQ(batch.outcome.end, window.outcome.end);
    EXPECT_TRUE(batch.outcome.savedPath.isEmpty());
  }
  EXPECT_EQ(support::ReadAll(target), QByteArray("the older document"));
  EXPECT_EQ(EntriesOf(dir.path()), Sorted({QStringLiteral("Опыт.документ"), QStringLiteral("Опыт.xlsx")}));
}

INSTANTIATE_TEST_SUITE_P(FormatsAndStops, StoppedBatchDocument,
                         ::testing::Combine(::testing::ValuesIn(AllFormats()), ::testing::ValuesIn(kStops)),
                         [](const ::testing::TestParamInfo<StopParam>& info) {
                           return document::FormatInfo(std::get<0>(info.param)).word.toString().toStdString() + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---- a document that cannot be streamed ----

class UnstreamableBatchDocument : public ::testing::TestWithParam<DocumentFormat> {};

// Its folder is missing: the table is kept, the run goes on, and the save
// fails at its own step with the message the window's run gives.
TEST_P(UnstreamableBatchDocument, FailsAtTheSaveWithTheWindowsMessage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString book = dir.filePath(QStringLiteral("Опыт.xlsx"));
  ASSERT_TRUE(support::WriteZip(book.toStdString(), support::XlsxPackage(Sheet(12))));
  Request request;
  request.cellsText = QStringLiteral("3");
  request.fontText = QStringLiteral("10");
  request.save = true;
  request.format = GetParam();
  request.outputPath = dir.filePath(QStringLiteral("нет/Опыт") + document::FormatInfo(GetParam()).extension.toString());
  const RunResult window = Convert(request, book, true);
  const RunResult batch = Convert(request, book, false);
  EXPECT_FALSE(batch.completed);
  EXPECT_TRUE(batch.tableKept);  // the save was reached with the table whole
  ASSERT_EQ(batch.messages.size(), 1);
  EXPECT_EQ(batch.messages, window.messages);
  EXPECT_TRUE(batch.messages[0].contains(QStringLiteral("№76, 'Не удалось сохранить документ «")))
      << batch.messages[0].toStdString();
  EXPECT_TRUE(batch.messages[0].endsWith(QStringLiteral("', строка %1").arg(step::kSave))) << batch.messages[0].toStdString();
  EXPECT_EQ(EntriesOf(dir.path()), QStringList{QStringLiteral("Опыт.xlsx")});
}

INSTANTIATE_TEST_SUITE_P(Formats, UnstreamableBatchDocument, ::testing::ValuesIn(AllFormats()),
                         [](const ::testing::TestParamInfo<DocumentFormat>& info) {
                           return document::FormatInfo(info.param).word.toString().toStdString();
                         });

}  // namespace
}  // namespace tabulon::conversion
