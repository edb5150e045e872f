#include "fields/numeric_field.h"

#include "support/qstring_print.h"
#include "support/stand_ins.h"

#include <gtest/gtest.h>

#include <vector>

namespace tabulon::fields {
namespace {

using support::RecordingSink;

const QString kOverflow3 =
    QStringLiteral("Ошибка функции Text_cells_Change №6, 'Переполнение', строка 3");

// A columns field wired as the window wires Text_cells.
struct CellsField {
  explicit CellsField(QChar separator, QString initial = QStringLiteral("20")) : field(initial) {
    field.SetChangeHandler([this, separator] {
      ++changes;
      fields::NumberFieldChange(field, u"Text_cells_Change", sink, separator);
    });
  }
  fields::PlainTextField field;
  RecordingSink sink;
  int changes = 0;
};

struct Case {
  const char* typed;
  char16_t separator;
  const char* settled;
  int overflowMessages;  // "Text_cells_Change … строка 3" messages
};

class NumericCases : public ::testing::TestWithParam<Case> {};

TEST_P(NumericCases, SettlesAndReports) {
  const Case& c = GetParam();
  CellsField cells(QChar(c.separator));
  cells.field.SetText(QString::fromUtf8(c.typed));
  EXPECT_EQ(cells.field.Text(), QString::fromUtf8(c.settled)) << c.typed;
  QStringList expected;
  for (int i = 0; i < c.overflowMessages; ++i) expected << kOverflow3;
  EXPECT_EQ(cells.sink.messages, expected) << c.typed;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumericCases,
    ::testing::Values(
        Case{"", u',', "1", 0}, Case{"0", u',', "1", 0}, Case{"000", u',', "1", 0},
        Case{"-0", u',', "1", 0}, Case{"0.4", u',', "1", 0}, Case{"-7", u',', "7", 0},
        Case{"12abc", u',', "12", 0}, Case{"abc", u',', "1", 0}, Case{" 1 2", u',', "12", 0},
        Case{"&H1F", u',', "31", 0}, Case{"&HFFFF", u',', "1", 0},
        // The comma form is read back only up to the comma.
        Case{"2.5", u',', "2", 0},
        // Under a decimal point 2.5 stays, and the 16-bit reading takes it as 2.
        Case{"2.5", u'.', "2.5", 0},
        Case{"40000", u',', "40000", 1}, Case{"40000", u'.', "40000", 1},
        // 1E-05 loses its minus: 1E05, then 100000 at the second level; each
        // of the three levels overflows at its step 3, innermost first.
        Case{"0.00001", u',', "100000", 3}, Case{"0.00001", u'.', "100000", 3},
        Case{"1E5", u',', "100000", 2},
        // 16 digits: exponent form with 15 significant digits.
        Case{"1234567890123456", u',', "1", 0},
        Case{"1234567890123456", u'.', "1.23456789012346E+15", 2}));

TEST(Numeric, SixteenDigitsPassThroughTheExponentForm) {
  // Without a handler the single rewrite shows the exponent form itself.
  fields::PlainTextField field(QStringLiteral("1234567890123456"));
  RecordingSink sink;
  Numeric(field, sink, u',');
  EXPECT_EQ(field.Text(), QStringLiteral("1,23456789012346E+15"));
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST(Numeric, DoubleOverflowKeepsTextAndGivesTwoMessages) {
  CellsField cells(u',');
  cells.field.SetText(QStringLiteral("1E400"));
  EXPECT_EQ(cells.field.Text(), QStringLiteral("1E400"));
  EXPECT_EQ(cells.sink.messages,
            (QStringList{QStringLiteral("Ошибка функции Numeric №6, 'Переполнение', строка 3"), kOverflow3}));
}

TEST(Numeric, LabelNamesTheFontField) {
  fields::PlainTextField field(QStringLiteral("3"));
  RecordingSink sink;
  field.SetChangeHandler([&] { fields::NumberFieldChange(field, u"Text_font_Change", sink, u','); });
  field.SetText(QStringLiteral("40000"));
  EXPECT_EQ(sink.messages,
            QStringList{QStringLiteral("Ошибка функции Text_font_Change №6, 'Переполнение', строка 3")});
}

TEST(Numeric, SameTextRaisesNothing) {
  CellsField cells(u',');
  cells.field.SetText(QStringLiteral("20"));
  EXPECT_EQ(cells.changes, 0);
  // A settled text is rewritten to itself: one change, no nested one.
  cells.field.SetText(QStringLiteral("7"));
  EXPECT_EQ(cells.changes, 1);
}

TEST(Numeric, NestingDepthFollowsTheRewrites) {
  CellsField cells(u',');
  cells.field.SetText(QStringLiteral("2.5"));  // 2,5 then 2
  EXPECT_EQ(cells.changes, 3);
}

TEST(Numeric, RewriteLeavesCaretAtStart) {
  CellsField cells(u',');
  cells.field.SetText(QString());  // emptied: shows "1"
  EXPECT_EQ(cells.field.Text(), QStringLiteral("1"));
  EXPECT_EQ(cells.field.Cursor(), 0);
  cells.field.Type(u"5");
  EXPECT_EQ(cells.field.Text(), QStringLiteral("51"));
}

TEST(Numeric, SettledTypingKeepsCaret) {
  CellsField cells(u',', QStringLiteral("1"));
  cells.field.Type(u"2");
  EXPECT_EQ(cells.field.Text(), QStringLiteral("12"));
  EXPECT_EQ(cells.field.Cursor(), 2);
}

}  // namespace
}  // namespace tabulon::fields
