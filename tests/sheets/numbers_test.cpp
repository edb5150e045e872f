// Numbers written as decimal text (SpreadsheetML <v>, OpenDocument
// office:value and office:time-value) past what a double holds: a magnitude
// too large is a damaged value that names its cell, one too small is 0, and
// the row shortcut and the event-by-event reading of .xlsx agree on both.
#include "sheets/column_reading.h"
#include "sheets/opened_sheet.h"
#include "sheets/workbook_error.h"
#include "sheets/workbook_formats.h"
#include "sheets/xlsx_builder.h"
#include "sheets/package/xml_number.h"
#include "support/scratch_dir.h"
#include "support/store_cells.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>

namespace tabulon::sheets {
namespace {

const QLocale kRussian(QLocale::Russian, QLocale::Russia);

std::string Zeros(size_t n) { return std::string(n, '0'); }

struct DecimalCase {
  std::string text;
  Decimal read;
  double value;  // when read as a number
};

// The whole text has to be a number before its size counts: 1e309x is NotNumber, while 1e309 is
// TooLarge. Size is judged after the exponent is applied, so 0.0001e313 is 1e309 and too large,
// and a 1 with thirty zeros and e-360 is 1e-330 and becomes zero. 2e-324 lies below half of the
// smallest double, 4.94e-324, and rounds to zero.
TEST(DecimalText, ValuesPastWhatADoubleHolds) {
  const DecimalCase cases[] = {
      {"3.5", Decimal::Number, 3.5},
      {" +2 ", Decimal::Number, 2},
      {"-0", Decimal::Number, -0.0},
      {"1E+15", Decimal::Number, 1e15},
      {"123456789012345678", Decimal::Number, 123456789012345678.0},
      {"1.7976931348623157e308", Decimal::Number, DBL_MAX},
      {"-1.7976931348623157e308", Decimal::Number, -DBL_MAX},
      {"4.9406564584124654e-324", Decimal::Number, 4.9406564584124654e-324},
      // Too large: no number a cell holds.
      {"1e309", Decimal::TooLarge, 0},
      {"-1e309", Decimal::TooLarge, 0},
      {"1.7976931348623159e308", Decimal::TooLarge, 0},
      {"1" + Zeros(400), Decimal::TooLarge, 0},
      {"0.0001e313", Decimal::TooLarge, 0},
      {"1e99999999999999999999", Decimal::TooLarge, 0},
      {"inf", Decimal::TooLarge, 0},
      {"-Infinity", Decimal::TooLarge, 0},
      // Too small: zero, with its sign.
      {"1e-400", Decimal::Number, 0.0},
      {"-1e-400", Decimal::Number, -0.0},
      {"2e-324", Decimal::Number, 0.0},
      {"0." + Zeros(400) + "1", Decimal::Number, 0.0},
      {"1" + Zeros(30) + "e-360", Decimal::Number, 0.0},
      {"1e-99999999999999999999", Decimal::Number, 0.0},
      // No number at all.
      {"", Decimal::NotNumber, 0},
      {" ", Decimal::NotNumber, 0},
      {".", Decimal::NotNumber, 0},
      {"12abc", Decimal::NotNumber, 0},
      {"1e309x", Decimal::NotNumber, 0},
      {"nan", Decimal::NotNumber, 0},
      {"1.2.3", Decimal::NotNumber, 0},
  };
  for (const DecimalCase& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    double got = 12345;  // what was there before must never be taken for the value
    ASSERT_EQ(ReadDecimal(c.text, got), c.read);
    if (c.read == Decimal::Number) {
      EXPECT_EQ(got, c.value);
      // 0.0 and -0.0 compare equal, so the sign kept by -1e-400 needs a check of its own.
      EXPECT_EQ(std::signbit(got), std::signbit(c.value));
    }
  }
}

QString Dir() { return support::ScratchDir(QStringLiteral("numbers")); }

// Writes a package with this sheet XML and returns its path in the file system's encoding. A
// failed write is recorded but the path is still returned, so the caller's own checks run as well.
std::string Xlsx(const std::string& name, const std::string& sheet) {
  const std::string path = QFile::encodeName(Dir() + QLatin1Char('/') + QString::fromStdString(name)).toStdString();
  EXPECT_TRUE(support::WriteZip(path, support::XlsxPackage(sheet)));
  return path;
}

// Column A as one way of reading leaves it, or the problem it met.
struct Filled {
  // Empty when both the opening and the filling went through.
  std::optional<Problem> problem;
  int64_t row = 0;
  ColumnStore store;
};

// rowShortcut picks the way of reading; the tests call this with both values and expect the same
// outcome.
Filled Fill(const std::string& path, bool rowShortcut) {
  Filled out;
  try {
    // Opening and filling share one try block, so the result is the same whichever of them meets
    // the bad number. The temporary holding the reader lives to the end of the statement, through
    // the call of Fill.
    OpenWorkbookFile(path, out.store, rowShortcut).reader->Fill(out.store, 1);
  } catch (const WorkbookError& error) {
    out.problem = error.problem();
    out.row = error.row();
  }
  return out;
}

// Values go into A1, A2 and on, each with a 1 beside it in column B. They are written without
// escaping, so they have to be valid XML text.
std::string Rows(const std::vector<std::string>& values) {
  std::string rows;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string r = std::to_string(i + 1);
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + values[i] + "</v></c><c r=\"B" + r + "\"><v>1</v></c></row>";
  }
  return rows;
}

TEST(XlsxNumbers, TooLargeIsADamagedValueNamingItsCellOnBothPaths) {
  int n = 0;
  for (const std::string value : {"1e309", "-1e309", "1.7976931348623159e308", " 1e400 ", "INF"}) {
    SCOPED_TRACE(value);
    // The tested value stands between two good ones in A2, which is why row 2 and A2 are expected
    // below; the counter gives each value its own file.
    const std::string path = Xlsx("huge" + std::to_string(n++) + ".xlsx", support::SheetXml(Rows({"5", value, "3"})));
    for (bool shortcut : {true, false}) {
      const Filled got = Fill(path, shortcut);
      ASSERT_TRUE(got.problem.has_value()) << shortcut;
      EXPECT_EQ(*got.problem, Problem::HugeNumber);
      EXPECT_EQ(got.row, 2);
    }
    const support::ColumnRead read = support::ReadColumn(QString::fromStdString(path), kRussian);
    ASSERT_TRUE(read.fault.has_value());
    // The opening itself reports the fault, although the cell before the bad one holds a good
    // number.
    EXPECT_EQ(read.openFailure, sheets::SourceOperation::OpenFile);
    EXPECT_TRUE(read.fault->description().contains(QStringLiteral("повреждена: в ячейке A2 число"))) << read.fault->what();
  }
}

TEST(XlsxNumbers, TooSmallIsZeroOnBothPaths) {
  const std::string path =
      Xlsx("tiny.xlsx", support::SheetXml(Rows({"5", "1e-400", "-1e-400", "0." + Zeros(400) + "1", "2.5e-324", "3"})));
  // 2.5e-324 is just over half of the smallest double and so rounds up to it instead of to zero.
  const double expected[] = {5, 0, -0.0, 0, 4.9406564584124654e-324, 3};
  for (bool shortcut : {true, false}) {
    SCOPED_TRACE(shortcut);
    const Filled got = Fill(path, shortcut);
    ASSERT_FALSE(got.problem.has_value());
    for (int32_t row = 1; row <= 6; ++row) {
      // The kind is required first, because the result of NumberOf is dereferenced on the next
      // line.
      ASSERT_EQ(support::ReadKind(got.store.At(row)), CellKind::Number) << row;
      const double number = *support::NumberOf(got.store.At(row));
      // A comparison of bytes tells -0.0 from 0.0, which == would take as equal.
      EXPECT_EQ(std::memcmp(&number, &expected[row - 1], sizeof(double)), 0) << row;
    }
  }
  const support::ColumnRead read = support::ReadColumn(QString::fromStdString(path), kRussian);
  EXPECT_FALSE(read.fault.has_value());
  // The text drops the sign of a negative zero and shows fifteen significant digits.
  EXPECT_EQ(read.values, (QStringList{"5", "0", "0", "0", "4,94065645841247E-324", "3"}));
}

// The fuzzer's findings: the workbook, and the sheet part alone (after the
// four bytes the fuzzer kept for itself) in a package of its own.
TEST(XlsxNumbers, TheFindingsFailAtTheirFirstCell) {
  const QString dir = QStringLiteral(TABULON_SHARED_DIR "/fuzz-findings/");
  QFile part(dir + QStringLiteral("sheetxml-out-of-range-number.bin"));
  // The second file is opened within this condition, and the code below relies on it being open.
  // The skip covers either file missing.
  if (!QFileInfo::exists(dir + QStringLiteral("xlsx-out-of-range-number.xlsx")) || !part.open(QIODevice::ReadOnly))
    GTEST_SKIP() << "no shared fuzz findings";
  const std::vector<std::string> paths = {
      QFile::encodeName(dir + QStringLiteral("xlsx-out-of-range-number.xlsx")).toStdString(),
      Xlsx("finding.xlsx", part.readAll().mid(4).toStdString())};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    for (bool shortcut : {true, false}) {
      const Filled got = Fill(path, shortcut);
      ASSERT_TRUE(got.problem.has_value()) << shortcut;
      EXPECT_EQ(*got.problem, Problem::HugeNumber);
      EXPECT_EQ(got.row, 1);
    }
  }
}

// The same in OpenDocument: office:value, and the parts of a duration.
TEST(OdsNumbers, TooLargeFailsNamingItsCellAndTooSmallIsZero) {
  // The cell under test goes into the second row, after a plain text one, so a fault has to name
  // A2.
  auto ods = [](const std::string& name, const std::string& cell) {
    const std::string path = QFile::encodeName(Dir() + QLatin1Char('/') + QString::fromStdString(name)).toStdString();
    const std::string rows = support::OdsRow(support::OdsText("first")) + support::OdsRow(cell);
    EXPECT_TRUE(support::WriteZip(path, support::OdsPackage(support::OdsContent(support::OdsTable("S", rows)))));
    return QString::fromStdString(path);
  };
  // The shown text differs from every expected result, so reading the display instead of the
  // attribute would be noticed.
  auto value = [](const std::string& type, const std::string& attribute, const std::string& v) {
    return "<table:table-cell office:value-type=\"" + type + "\" office:" + attribute + "=\"" + v +
           "\"><text:p>shown</text:p></table:table-cell>";
  };
  // Numbers the files so that each cell is tested in its own package.
  int n = 0;
  // The last case overflows through the hours of a duration, four hundred nines of them, rather
  // than through office:value.
  for (const std::string& cell : {value("float", "value", "1e309"), value("float", "value", "-1.7976931348623159e308"),
                                  value("percentage", "value", "INF"),
                                  value("time", "time-value", "PT" + std::string(400, '9') + "H")}) {
    SCOPED_TRACE(cell);
    const support::ColumnRead read = support::ReadColumn(ods("huge" + std::to_string(n++) + ".ods", cell), kRussian);
    ASSERT_TRUE(read.fault.has_value());
    EXPECT_EQ(read.openFailure, sheets::SourceOperation::OpenFile);
    EXPECT_TRUE(read.fault->description().contains(QStringLiteral("повреждена: в ячейке A2 число"))) << read.fault->what();
  }
  for (const auto& [cell, shown] : {std::pair{value("float", "value", "1e-400"), "0"},
                                    std::pair{value("float", "value", "-0." + Zeros(400) + "1"), "0"},
                                    std::pair{value("time", "time-value", "PT0." + Zeros(400) + "1S"), "00:00:00"}}) {
    SCOPED_TRACE(cell);
    const support::ColumnRead read = support::ReadColumn(ods("tiny" + std::to_string(n++) + ".ods", cell), kRussian);
    // The message is put together only when the check fails, which is when fault holds something.
    EXPECT_FALSE(read.fault.has_value()) << read.fault->what();
    EXPECT_EQ(read.values, (QStringList{"first", QString::fromUtf8(shown)}));
  }
}

}  // namespace
}  // namespace tabulon::sheets
