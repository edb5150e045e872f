/*
 * Checks the arithmetic that turns a column of values and N, the values per data row, into a
 * table: how many values count, how many rows and columns they fill, which source row feeds a
 * cell, and the texts and width it gets. The functions are called directly with literal arguments
 * and the tests share no fixture, so their order does not matter. N is a double and may be
 * fractional, which is why halves, rounding order and the int32_t limits take up many of the
 * cases.
 */
#include "geometry/table_geometry.h"

#include "common/fault.h"
#include "support/fault_of.h"

#include <gtest/gtest.h>

#include <vector>

namespace tabulon::geometry {
namespace {

using support::FaultOf;

TEST(TableGeometryTest, CountValuesStopsAtTheFirstEmptyRowAndLooksNoFurther) {
  // Rows are numbered from 1, so the empty text at index 3 is row 4. A lone space is not empty and
  // counts as a value.
  const std::vector<QString> column = {"0", " ", "x", "", "after the gap"};
  std::vector<int32_t> asked;
  const int32_t count = geometry::CountValues([&](int32_t row) {
    asked.push_back(row);
    return column[static_cast<size_t>(row - 1)].isEmpty();
  });
  EXPECT_EQ(count, 3);
  EXPECT_EQ(asked, (std::vector<int32_t>{1, 2, 3, 4}));

  EXPECT_EQ(geometry::CountValues([](int32_t) { return true; }), 0);
}

// A read that fails ends the count with its own fault, and no later row is
// asked.
TEST(TableGeometryTest, CountValuesPassesAFailingReadOnUnchanged) {
  std::vector<int32_t> asked;
  EXPECT_EQ(FaultOf([&] {
              geometry::CountValues([&](int32_t row) {
                asked.push_back(row);
                if (row == 2) throw common::Fault(common::err::TypeMismatch);
                return false;
              });
            }),
            common::err::TypeMismatch);
  EXPECT_EQ(asked, (std::vector<int32_t>{1, 2}));
}

TEST(TableGeometryTest, ShapeOfTheTable) {
  const struct {
    int32_t count;
    double n;
    int32_t rows, columns, last;
  } cases[] = {
      {45, 20, 3, 21, 19}, {45, 10, 5, 11, 9}, {45, 9, 5, 10, 8}, {40, 20, 2, 21, 19},
      {50, 10, 5, 11, 9},  {1, 1, 1, 2, 0},    {1, 62, 1, 63, 61}, {0, 20, 0, 21, 19},
      {10, 2.5, 4, 4, 2},  {1, 0.4, 3, 1, -1}, {7, 1.5, 5, 2, 0},
  };
  // Rows are count / n rounded up: 45 / 20 = 2.25 gives 3. Columns round n + 1 and the last index
  // rounds n - 1, halves going to the even number. The order matters: for 1.5 the sums 2.5 and 0.5
  // give 2 and 0, while rounding 1.5 first would give 3 columns.
  for (const auto& c : cases) {
    EXPECT_EQ(geometry::DataRowCount(c.count, c.n), c.rows) << c.count << " / " << c.n;
    EXPECT_EQ(geometry::ColumnCount(c.n), c.columns) << c.n;
    EXPECT_EQ(geometry::LastValueIndex(c.n), c.last) << c.n;
    EXPECT_EQ(geometry::ColumnCount(c.n), geometry::LastValueIndex(c.n) + 2) << c.n;
  }
}

TEST(TableGeometryTest, ShapeFailures) {
  EXPECT_EQ(FaultOf([] { geometry::DataRowCount(45, 0); }), common::err::DivisionByZero);
  // No values at all do not excuse a zero N: 0 / 0 reports the same fault as 45 / 0.
  EXPECT_EQ(FaultOf([] { geometry::DataRowCount(0, 0); }), common::err::DivisionByZero);
  EXPECT_EQ(FaultOf([] { geometry::ColumnCount(1e300); }), common::err::Overflow);
  // The argument itself still fits int32_t; adding the label column is what passes the limit.
  EXPECT_EQ(FaultOf([] { geometry::ColumnCount(2147483647); }), common::err::Overflow);
  EXPECT_EQ(FaultOf([] { geometry::LastValueIndex(-3e9); }), common::err::Overflow);
  EXPECT_EQ(FaultOf([] { geometry::DataRowCount(2147483647, 0.5); }), common::err::Overflow);
}

TEST(TableGeometryTest, HeaderAndLabelTexts) {
  EXPECT_EQ(geometry::HeaderText(0), QStringLiteral(" 1"));
  EXPECT_EQ(geometry::HeaderText(19), QStringLiteral(" 20"));
  EXPECT_EQ(FaultOf([] { geometry::HeaderText(2147483647); }), common::err::Overflow);

  EXPECT_EQ(geometry::LabelText(0, 20, u','), QStringLiteral("0"));
  EXPECT_EQ(geometry::LabelText(2, 20, u','), QStringLiteral("40"));
  EXPECT_EQ(geometry::LabelText(1, 2.5, u','), QStringLiteral("2,5"));  // not turned into a point
  EXPECT_EQ(geometry::LabelText(3, 2.5, u'.'), QStringLiteral("7.5"));
  EXPECT_EQ(geometry::LabelText(2, 1, u','), QStringLiteral("2"));
}

TEST(TableGeometryTest, SourceRows) {
  // N = 20: data row j holds values j·20 + 1 … j·20 + 20.
  EXPECT_EQ(geometry::SourceRow(0, 0, 20), 1);
  // The row is j·N + i + 1, here 2·20 + 4 + 1 = 45.
  EXPECT_EQ(geometry::SourceRow(2, 4, 20), 45);
  EXPECT_EQ(geometry::SourceRow(2, 19, 20), 60);
  // N = 2.5: data row 1 reads rows 4, 4 and 6 (4.5 goes to the even 4).
  EXPECT_EQ(geometry::SourceRow(1, 0, 2.5), 4);
  EXPECT_EQ(geometry::SourceRow(1, 1, 2.5), 4);
  // 1·2.5 + 2 + 1 = 5.5 goes to the even 6, so this data row skips row 5.
  EXPECT_EQ(geometry::SourceRow(1, 2, 2.5), 6);
}

TEST(TableGeometryTest, ValueTextTurnsEveryCommaIntoAPoint) {
  EXPECT_EQ(geometry::ValueText(QStringLiteral("3,14")), QStringLiteral("3.14"));
  EXPECT_EQ(geometry::ValueText(QStringLiteral("1,234,5")), QStringLiteral("1.234.5"));
  EXPECT_EQ(geometry::ValueText(QStringLiteral(" a b ")), QStringLiteral(" a b "));
  EXPECT_EQ(geometry::ValueText(QString()), QString());
  // In place, also on a text that shares its buffer: the other copy keeps its commas.
  const QString shared = QStringLiteral(",a,,");
  QString text = shared;
  geometry::MakeValueText(text);
  EXPECT_EQ(text, QStringLiteral(".a.."));
  EXPECT_EQ(shared, QStringLiteral(",a,,"));
}

TEST(TableGeometryTest, ColumnWidthAccumulatesExactlyAsTheLayoutAlwaysHas) {
  const struct {
    double n;
    double width;
  } cases[] = {
      {1, 8.74999999999999},      {4, 3.4999999999999956},   {9, 1.7000000000000008},
      {10, 1.5500000000000007},   {13, 1.2000000000000004},  {20, 0.8000000000000002},
      {24, 0.7000000000000001},   {62, 0.25},
  };
  for (const auto& c : cases) {
    // The width is a running sum whose rounding errors are part of the expected result: N = 1
    // gives 8.74999999999999, not 8.75. A closed formula would fail here.
    EXPECT_EQ(geometry::ColumnWidth(c.n), c.width) << c.n;  // bit for bit
  }
  EXPECT_EQ(geometry::ColumnWidth(24) * 25, 17.5);
  EXPECT_EQ(geometry::ColumnWidth(1e9), 0);
  EXPECT_EQ(FaultOf([] { geometry::ColumnWidth(-0.5); }), common::err::InvalidCall);
}

TEST(TableGeometryTest, ProgressTextRoundsHalvesUpward) {
  EXPECT_EQ(geometry::ProgressText(0, 1), QStringLiteral("0%"));
  EXPECT_EQ(geometry::ProgressText(3, 8), QStringLiteral("38%"));
  EXPECT_EQ(geometry::ProgressText(1, 8), QStringLiteral("13%"));
  // 14.5 must become 15. Dividing first loses this case, since 0.145 * 100 in doubles falls just
  // below 14.5.
  EXPECT_EQ(geometry::ProgressText(29, 200), QStringLiteral("15%"));
  const char* quarters[] = {"0%", "25%", "50%", "75%"};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(geometry::ProgressText(j, 4), QString::fromUtf8(quarters[j]));
  // 99.9999 rounds up, so 100% can show before the last step is done.
  EXPECT_EQ(geometry::ProgressText(999999, 1000000), QStringLiteral("100%"));
}

}  // namespace
}  // namespace tabulon::geometry
