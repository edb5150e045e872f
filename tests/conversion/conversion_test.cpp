// The conversion's step map: every failure a conversion can meet, made by a
// small workbook or a front that refuses, shown as both fronts show it
// (label, number, description, step); and the steps the map gives the parts
// of the builder's and the source's operations.
#include "conversion/conversion.h"
#include "conversion/steps.h"
#include "sheets/xlsx_builder.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tabulon::conversion {
namespace {

// A column of the workbook, from row 1: a number, "" for an empty cell,
// "#N/A" and the like for an error value.
using Column = std::vector<std::string>;

// The cells in column `letter` (column A holding 0 beside them in another).
std::string SheetRows(const Column& cells, const std::string& letter = "A") {
  std::string rows;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& v = cells[i];
    if (v.empty()) continue;
    const std::string r = std::to_string(i + 1);
    rows += "<row r=\"" + r + "\">" + (letter == "A" ? "" : "<c r=\"A" + r + "\"><v>0</v></c>") + "<c r=\"" + letter +
            r + "\"" + (v[0] == '#' ? " t=\"e\"" : "") + "><v>" + v + "</v></c></row>";
  }
  return rows;
}

// A workbook whose active sheet is a chart.
std::vector<support::ZipEntry> ChartActive() {
  support::XlsxParts parts;
  parts.sheet = support::SheetXml("");
  parts.relationships = support::RelationshipsXml(
      support::WorkbookRelationship("rId1", "chartsheet", "chartsheets/sheet1.xml"));
  std::vector<support::ZipEntry> entries = support::XlsxPackage(parts);
  entries.push_back({"xl/chartsheets/sheet1.xml",
                     std::string(support::kXmlHead) + "<chartsheet xmlns=\"" +
                         std::string(support::kMainNamespace) + "\"/>"});
  return entries;
}

// A front piece that refuses when asked to (its property write fails).
const common::Fault kRefused(common::err::InvalidCall);

class Events final : public EventPass {
 public:
  void ProcessPendingEvents() override {
    if (refuse) throw kRefused;
  }
  bool refuse = false;
};

class Clipboard final : public document::Clipboard {
 public:
  void SetTable(std::shared_ptr<document::TableForms>) override {
    if (refuse) throw kRefused;
  }
  bool refuse = false;
};

class MessageBox final : public common::MessageSink {
 public:
  void Show(const QString&) override {
    if (refuse) throw kRefused;
  }
  bool refuse = false;
};

constexpr char16_t kRefusal[] = u"Недопустимый вызов процедуры или недопустимый аргумент";

// What refuses: the workbook's file, or one of the fronts' pieces.
enum class Refuses { Nothing, NoFile, TextFile, ChartSheet, EventPass, Progress, Clipboard, StandardOutput, FinalMessage };

struct StepCase {
  const char* name;
  Column cells;
  const char* columns;
  const char* font;
  Refuses refuses;
  int number;
  const char16_t* description;  // %1: the workbook's name
  int step;
  // The sheet and column asked for (the batch command's --sheet, --column);
  // the column's letter names where the cells are.
  const char16_t* sheet = u"";
  const char* column = "A";
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name << " at step " << c.step; }

class StepMapTest : public ::testing::TestWithParam<StepCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  QTemporaryDir dir_;
};

TEST_P(StepMapTest, AFailureIsShownWithTheStepOfThePartThatFailed) {
  const StepCase& c = GetParam();
  const QString book = Path(QStringLiteral("Опыт.xlsx"));
  switch (c.refuses) {
    case Refuses::NoFile: break;
    case Refuses::TextFile: {
      QFile file(book);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("1\n2\n3\n");
      break;
    }
    case Refuses::ChartSheet: ASSERT_TRUE(support::WriteZip(book.toStdString(), ChartActive())); break;
    default:
      ASSERT_TRUE(support::WriteZip(book.toStdString(),
                                    support::XlsxPackage(support::SheetXml(SheetRows(c.cells, c.column)))));
  }

  document::DocumentBuilder builder;
  sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
  NamedWorkbook workbook(book);
  Events events;
  events.refuse = c.refuses == Refuses::EventPass;
  Clipboard clipboard;
  clipboard.refuse = c.refuses == Refuses::Clipboard;
  MessageBox finalMessage;
  finalMessage.refuse = c.refuses == Refuses::FinalMessage;
  const StopRequests stop;

  Request request;
  request.cellsText = QString::fromUtf8(c.columns);
  request.fontText = QString::fromUtf8(c.font);
  request.selection = sheets::Selection{QString::fromUtf16(c.sheet), *sheets::ColumnNamed(QString::fromUtf8(c.column))};
  QBuffer closed;  // standard output that takes nothing
  if (c.refuses == Refuses::StandardOutput) {
    request.save = true;
    request.format = document::DocumentFormat::Text;
    request.outputPath = QStringLiteral("-");
    request.standardOutput = &closed;
  }
  const Ports ports{builder, source, workbook, events, stop,
                    [&](const QString&) {
                      if (c.refuses == Refuses::Progress) throw kRefused;
                    },
                    &clipboard, &finalMessage};

  support::RecordingSink sink;
  const bool completed = common::TrapCompleted(
      sink, kStartLabel, [&](common::Steps& at) { Convert(request, ports, QLocale(QLocale::Russian, QLocale::Russia), at); });

  EXPECT_FALSE(completed);
  const QString description = QString::fromUtf16(c.description).replace(QStringLiteral("%1"), QStringLiteral("Опыт.xlsx"));
  const QString expected = QStringLiteral("Ошибка функции Command_start_Click №") + QString::number(c.number) +
                           QStringLiteral(", '") + description + QStringLiteral("', строка ") +
                           QString::number(c.step);
  ASSERT_EQ(sink.messages.size(), 1);
  EXPECT_EQ(sink.messages[0], expected);
}

const Column kValues = {"1.5", "3", "4.5"};

INSTANTIATE_TEST_SUITE_P(
    Failures, StepMapTest,
    ::testing::Values(
        StepCase{"NoSuchFile", {}, "20", "3", Refuses::NoFile, 53, u"Файл «%1» не найден", step::kOpenFile},
        StepCase{"NotAWorkbook", {}, "20", "3", Refuses::TextFile, 1004,
                 u"Файл «%1» не является электронной таблицей (книгой Excel или OpenDocument) или повреждён",
                 step::kOpenFile},
        StepCase{"ChartIsTheActiveSheet", {}, "20", "3", Refuses::ChartSheet, 1004,
                 u"Активный лист книги «%1» — диаграмма, а не рабочий лист", step::kActiveSheet},
        // A sheet asked for that the workbook lacks, or that is a chart,
        // fails where the active sheet is taken; an error in another
        // column is named by its own address.
        StepCase{"NoSuchSheet", kValues, "20", "3", Refuses::Nothing, 9,
                 u"В книге «%1» нет листа «Итоги»; в ней 1 лист: 1 «S»", step::kActiveSheet, u"Итоги"},
        StepCase{"NoSheetAtThatPosition", kValues, "20", "3", Refuses::Nothing, 9,
                 u"В книге «%1» нет ни листа № 2, ни листа с именем «2»; в ней 1 лист: 1 «S»", step::kActiveSheet,
                 u"2"},
        StepCase{"ChartIsTheSheetAskedFor", {}, "20", "3", Refuses::ChartSheet, 1004,
                 u"Лист «S» книги «%1» — диаграмма, а не рабочий лист", step::kActiveSheet, u"s"},
        StepCase{"ErrorInAnotherColumnWhileCounting", {"1", "2", "#N/A"}, "20", "3", Refuses::Nothing, 13,
                 u"Ячейка C3 содержит значение ошибки #N/A", step::kCountRead, u"1", "C"},
        StepCase{"ErrorInAnotherColumnWhileFilling", {"1", "2", "3", "", "#DIV/0!"}, "20", "3", Refuses::Nothing, 13,
                 u"Ячейка XFD5 содержит значение ошибки #DIV/0!", step::kValue, u"", "XFD"},
        StepCase{"ColumnsNotANumber", kValues, "abc", "3", Refuses::Nothing, 13, u"Несоответствие типа",
                 step::kColumnSetting},
        StepCase{"ErrorWhileCounting", {"1", "2", "#N/A"}, "20", "3", Refuses::Nothing, 13,
                 u"Ячейка A3 содержит значение ошибки #N/A", step::kCountRead},
        StepCase{"ZeroColumns", kValues, "0", "3", Refuses::Nothing, 11, u"Деление на ноль", step::kDataRowCount},
        StepCase{"FontNotANumber", kValues, "20", "крупный", Refuses::Nothing, 13, u"Несоответствие типа",
                 step::kFontSize},
        StepCase{"FontRefused", kValues, "20", "0", Refuses::Nothing, 4608,
                 u"Размер шрифта 0 вне допустимого диапазона 1–1638 пт", step::kFontSize},
        StepCase{"TooManyColumns", kValues, "63", "3", Refuses::Nothing, 4608,
                 u"Таблица может содержать не более 63 столбцов (запрошено 64)", step::kAddTable},
        StepCase{"EventPassFails", kValues, "20", "3", Refuses::EventPass, 5, kRefusal, step::kEventPass},
        StepCase{"ErrorWhileFilling", {"1", "2", "3", "", "#DIV/0!"}, "20", "3", Refuses::Nothing, 13,
                 u"Ячейка A5 содержит значение ошибки #DIV/0!", step::kValue},
        StepCase{"ProgressFails", kValues, "20", "3", Refuses::Progress, 5, kRefusal, step::kProgress},
        // A column setting below zero makes a table of one column and no
        // row, which has no width.
        StepCase{"NegativeColumnsHaveNoWidth", {}, "-0,3", "3", Refuses::Nothing, 5, kRefusal,
                 step::kColumnWidth},
        StepCase{"ClipboardRefuses", kValues, "20", "3", Refuses::Clipboard, 5, kRefusal, step::kCopy},
        StepCase{"StandardOutputRefuses", kValues, "20", "3", Refuses::StandardOutput, 75,
                 u"Не удалось вывести документ в стандартный вывод", step::kSave},
        StepCase{"FinalMessageFails", kValues, "20", "3", Refuses::FinalMessage, 5, kRefusal,
                 step::kFinalMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// The parts of an operation that spans several steps report steps inside
// its range, the first of which the conversion marks when it calls it; no
// workbook or front can make the new document, the page or the selection
// fail, so this is where their steps are pinned.
TEST(StepMap, EachPartOfACallReportsAStepWithinTheCall) {
  using Builder = document::BuilderOperation;
  using Source = sheets::SourceOperation;
  struct Part {
    int step;
    int first, last;  // the call's steps
  };
  const Part parts[] = {
      {StepOf(Builder::StartDocument, step::kStartDocument), 24, 27},
      {StepOf(Source::OpenFile, step::kOpenWorkbook), 28, 31},
      {StepOf(Source::ActiveSheet, step::kOpenWorkbook), 28, 31},
      {StepOf(Builder::PageSetup, step::kPreparePage), 39, 67},
      {StepOf(Builder::FontSize, step::kPreparePage), 39, 67},
      {StepOf(Builder::AddTable, step::kAddTable), 68, 77},
      {StepOf(Builder::SetColumnWidth, step::kSetColumnWidths), 99, 101},
      {StepOf(Builder::SelectAll, step::kCopyDocument), 102, 104},
      {StepOf(Builder::Copy, step::kCopyDocument), 102, 104},
  };
  for (const Part& p : parts) {
    EXPECT_GE(p.step, p.first);
    EXPECT_LE(p.step, p.last);
  }
  EXPECT_EQ(StepOf(Builder::StartDocument, step::kStartDocument), 26);
  EXPECT_EQ(StepOf(Builder::PageSetup, step::kPreparePage), 39);
  EXPECT_EQ(StepOf(Builder::SetColumnWidth, step::kSetColumnWidths), 100);
  EXPECT_EQ(StepOf(Builder::SelectAll, step::kCopyDocument), 102);
  // A cell and the save report the statement that called them.
  for (int statement : {step::kHeaderBold, step::kHeaderText, step::kLabelText, step::kLabelBold, step::kValue}) {
    EXPECT_EQ(StepOf(Builder::SetCellText, statement), statement);
    EXPECT_EQ(StepOf(Builder::SetCellBold, statement), statement);
    EXPECT_EQ(StepOf(Source::ReadCell, statement), statement);
  }
  EXPECT_EQ(StepOf(Builder::Save, step::kSave), step::kSave);
}

}  // namespace
}  // namespace tabulon::conversion
