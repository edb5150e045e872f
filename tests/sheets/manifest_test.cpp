// Every workbook of the shared real-file set gives the column A its
// MANIFEST.md lists, or the failure it lists.
#include "sheets/column_reading.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <string>
#include <vector>

namespace tabulon::sheets {
namespace {

using support::ColumnRead;
using support::ReadColumn;

// Expected values: plain text as is; "#1.5" a number written with the
// locale's separator; "@2000-01-01", "@2007-11-06 16:28:00", "@09:58:45" a
// date and/or time.
struct Expect {
  // Name relative to Dir(). When an opening failure is expected, the fault's description must also
  // contain it.
  const char* file;
  // Texts from row 1 down. With a cell failure they are the rows above it: testRVA.xls lists 25
  // values and fails in row 26.
  std::vector<std::string> values;
  std::optional<sheets::SourceOperation> openFailure = {};  // the part of the opening that failed
  int number = 0;         // fault number
  // 0 means no cell failure is expected; any other value makes the test require a fault there that
  // names the cell.
  int32_t row = 0;        // a cell failure in this row (after `values`)
  const char* mention = "";  // part of the fault's description
};

constexpr auto kFile = sheets::SourceOperation::OpenFile;
constexpr auto kSheet = sheets::SourceOperation::ActiveSheet;

// The macro must be a string literal, as it is joined to the rest at compile time. The closing
// slash lets file names be appended directly.
QString Dir() { return QStringLiteral(TABULON_SHARED_DIR "/workbooks/"); }

const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The expected text under ru_RU (comma) or C (point).
QString Render(const std::string& e, bool russian) {
  // A null QString compares equal to an empty one, so this also matches a cell read as empty text.
  if (e.empty()) return QString();
  if (e[0] == '#') {
    QString n = QString::fromStdString(e.substr(1));
    // Only the separator differs between the locales: #1.5 gives 1,5 or 1.5. The digits must be
    // listed exactly as the cell's text shows them, as in 3.14159265358979.
    return russian ? n.replace(QLatin1Char('.'), QLatin1Char(',')) : n;
  }
  // A text that itself begins with # or @ can't be listed as plain text, since its first character
  // would be taken for the marker.
  if (e[0] != '@') return QString::fromStdString(e);
  const std::string s = e.substr(1);
  QString date, time;
  // A date has at least ten characters with a hyphen after the year. 09:58:45 has eight, so it is
  // a time alone; testing the length first keeps s[4] within the string.
  if (s.size() >= 10 && s[4] == '-') {
    int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
    // 2007-11-06 becomes 06.11.2007 with day and month padded to two digits, or 6 Nov 2007 without
    // padding.
    date = russian ? QStringLiteral("%1.%2.%3").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(y)
                   : QStringLiteral("%1 %2 %3").arg(d).arg(QLatin1String(kMonths[m - 1])).arg(y);
    // Position 10 is the blank between date and time, so the time starts at 11; a bare date has
    // size 10 and leaves it empty.
    if (s.size() > 11) time = QString::fromStdString(s.substr(11));
  } else {
    time = QString::fromStdString(s);
  }
  if (date.isEmpty()) return time;
  return time.isEmpty() ? date : date + QLatin1Char(' ') + time;
}

std::vector<std::string> Repeat(const std::string& v, int n) { return std::vector<std::string>(n, v); }

// Thirty numbers from 1, 2, 3, 5, 8 up to 1346269, each marked as a number.
std::vector<std::string> Fibonacci() {
  std::vector<std::string> out;
  long a = 1, b = 2;
  for (int i = 0; i < 30; ++i) {
    out.push_back("#" + std::to_string(a));
    long c = a + b;
    a = b, b = c;
  }
  return out;
}

std::vector<std::string> SstContinue() {
  std::vector<std::string> out;
  char buf[80];
  for (int i = 1; i <= 134; ++i) {
    std::snprintf(buf, sizeof buf, "This is a long string with a serial number at the end %04d", i);
    out.push_back(buf);
  }
  // The text ending in the middle of a word is the value expected in row 135, so it must not be
  // completed.
  out.push_back("This is a long string with a serial num");
  out.push_back("New CONTINUE block");
  return out;
}

// A header and 9999 equal cells, so the column must come back with exactly 10000 rows.
std::vector<std::string> Test10x10000() {
  std::vector<std::string> out{"col1"};
  auto rest = Repeat("1x1", 9999);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Fields are given by position, so an empty third one means that the workbook must open:
// errors.xlsx has no values, then fault 13 in row 1. Entries with no values and no fault expect an
// empty column.
const std::vector<Expect>& Table() {
  static const std::vector<Expect> table = {
      {"TestMultiSheet.xls", Repeat("#3", 5)},
      {"TestMultiSheet.xlsx", Repeat("#3", 5)},
      {"TestMultiSheet.xlsb", Repeat("#3", 5)},
      {"Test_num_double_date_bool_string.xls", Fibonacci()},
      {"Test_num_double_date_bool_string.xlsb", Fibonacci()},
      {"any_sheets.xls", {"#1", "#3", "#5"}},
      {"any_sheets.xlsb", {"#1", "#3", "#5"}},
      {"xls_ref_String.xls", {"aa", "bb", "aa", "bb"}},
      {"testRVA.xls",
       {"#1", "#1", "#4.1", "#2.0707963267949", "#3.14159265358979", "#3", "#3", "#3.14159265358979",
        "#3.14159265358979", "#1", "#1.0471975511966", "#0", "#1", "#1", "#1", "#1", "#1", "#1", "#1", "#1", "#2",
        "#1", "#1", "#55", "#66"},
       {}, 13, 26, "#NUM!"},
      {"Test_Issue_BoolFormula.xls", {"True"}},
      {"sst_continue.xls", SstContinue()},
      {"Test_git_issue_467_sst_empty_continue.xls", {}},
      {"empty-string.xls", {}},
      {"biff5-rich-text-string.xls",
       {"ELECTORAL DIVISION OF SOMERSET EAST ; FIELD-C\u00d3RN\u00cbTCY No. 5, ZWAGERSH\u00d3\u00caN."}},
      {"issue219.xls", {"a"}},
      {"1904DateWindowing.xls", {"@2000-01-01"}},
      {"datetime2003.xls",
       {"Time", "@09:58:45", "@22:45:00", "@2007-11-06 16:28:00", "@2007-03-23", "@2005-06-04", "@2011-07-05",
        "@2012-10-01", "@12:26:00", "@00:25:46", "@13:12:00", "@14:56:30", "@00:45:04", "@04:45:02", "@04:45:30"}},
      {"44010-TwoCharts.xls", {}, kSheet, 1004, 0, "диаграмма"},
      {"protectedsheet-xxx.xls", {"x", "#1.4"}},
      {"BOOK_in_capitals.xls", {"301. Exposures by Counterparty and Agreement Detail"}},
      {"SimpleScatterChart.xls", {"X", "#0", "#1"}},
      {"as3xls_BIFF5.xls", {"#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9", "#10"}},
      {"simple2003_5WB.xls", {"Column 1", "Cell1", "Cell4", "#3.14"}},
      {"Test_git_issue_231_NoCodePage.xls", {"id", "#25250", "#25252", "#836", "#13452"}},
      {"issue438.xlsx", {}, kSheet, 1004, 0, "диаграмма"},
      {"errors.xlsx", {}, {}, 13, 1, "#DIV/0!"},
      {"rph.xlsx", {"\u8ab2\u304d\u304f\u3000\u6bdb\u3053"}},
      {"has_x000D_.xlsx", {"ABC\r\nDEF"}},
      {"inlineStr_with_value.xlsx", {"NN", "#1"}},
      {"roo_1904_base.xlsx", {"@2009-06-15", "@2013-04-19"}},
      {"Test_git_issue_221.xlsx", {"@2017-03-16"}},
      {"issue_530.xlsx", {"\u62a5\u8868\u5bfc\u51fa\u4eba\uff1a", "\u62a5\u8868\u5bfc\u51fa\u65f6\u95f4\uff1a",
                          "\u8003\u52e4\u5468\u671f"}},
      {"NoDimensionOrCellReferenceAttribute.xlsx", Concat({"Date"}, Repeat("@2017-03-06", 6))},
      {"SampleSS.strict.xlsx", {"Start of 2nd sheet", "Sheet 2 row 2"}},
      {"Test_googlesourced.xlsx", {"UPC", "#9583638582", "#9745683492", "#123", "#1234"}},
      {"test.xltx", {}},
      {"issue221.xlsm", {"Cell_A1", "Cell_A2"}},
      {"64420.xlsm", {}, kSheet, 1004, 0, "макросов"},
      {"pass_protected.xlsx", {}, kFile, 1004, 0, "паролем"},
      {"issue_182.xlsb", {"#3", "Ab", "False"}},
      {"Test_git_issue_329_error.xlsb", {}, {}, 13, 1, "#DIV/0!"},
      {"Test10x10000.xlsb", Test10x10000()},
      {"Test_git_issue_635.xlsb", {"A", "#123.456"}},
  };
  return table;
}

class ManifestTest : public ::testing::TestWithParam<bool> {};

TEST_P(ManifestTest, EveryWorkbookGivesItsColumn) {
  // The manifest is only looked for, as a sign that the shared set is there; the expectations come
  // from Table(), which has to be kept in step with it.
  if (!QFileInfo::exists(Dir() + QStringLiteral("MANIFEST.md"))) GTEST_SKIP() << "no shared workbooks";
  const bool russian = GetParam();
  const QLocale locale = russian ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
  // A failed ASSERT ends the whole test for this locale, so the workbooks after it in the table go
  // unchecked until it passes.
  for (const Expect& e : Table()) {
    SCOPED_TRACE(e.file);
    ColumnRead got = ReadColumn(Dir() + QString::fromUtf8(e.file), locale);
    if (e.openFailure) {
      ASSERT_FALSE(got.opened);
      ASSERT_TRUE(got.fault.has_value());
      EXPECT_EQ(got.openFailure, e.openFailure);
      EXPECT_EQ(got.fault->number(), e.number);
      EXPECT_TRUE(got.fault->description().contains(QString::fromUtf8(e.mention))) << got.fault->what();
      EXPECT_TRUE(got.fault->description().contains(QString::fromUtf8(e.file))) << got.fault->what();
      continue;
    }
    ASSERT_TRUE(got.opened) << (got.fault ? got.fault->what() : "");
    EXPECT_EQ(got.values, got.returned);
    if (e.row != 0) {
      ASSERT_TRUE(got.fault.has_value());
      EXPECT_EQ(got.faultRow, e.row);
      EXPECT_EQ(got.fault->number(), e.number);
      EXPECT_TRUE(got.fault->description().contains(QString::fromUtf8(e.mention))) << got.fault->what();
      EXPECT_TRUE(got.fault->description().contains(QStringLiteral("A%1").arg(e.row))) << got.fault->what();
    } else {
      EXPECT_FALSE(got.fault.has_value()) << (got.fault ? got.fault->what() : "");
    }
    // Equal sizes are required before the loop, which indexes got.values by the positions of
    // e.values.
    ASSERT_EQ(got.values.size(), static_cast<qsizetype>(e.values.size()));
    for (size_t i = 0; i < e.values.size(); ++i)
      EXPECT_EQ(got.values[static_cast<qsizetype>(i)], Render(e.values[i], russian)) << "row " << i + 1;
  }
}

// The parameter names the run: false is the point as separator, true the comma.
INSTANTIATE_TEST_SUITE_P(Locales, ManifestTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CommaLocale" : "PointLocale"; });

}  // namespace
}  // namespace tabulon::sheets
