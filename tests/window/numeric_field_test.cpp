#include "window/numeric_field.h"

#include "support/plain_text_field.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace tabulon::window {
namespace {

using support::RecordingSink;

const QString kOverflow3 =
    QStringLiteral("Ошибка функции Text_cells_Change №6, 'Переполнение', строка 3");

// A columns field wired as the window wires Text_cells.
struct CellsField {
  explicit CellsField(QChar separator, QString initial = QStringLiteral("20")) : field(initial) {
    field.SetChangeHandler([this, separator] {
      ++changes;
      window::NumberFieldChange(field, u"Text_cells_Change", sink, separator);
    });
  }
  support::PlainTextField field;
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
        Case{"-0", u',', "1", 0}, Case{"-7", u',', "7", 0},
        Case{"12abc", u',', "12", 0}, Case{"abc", u',', "1", 0}, Case{" 1 2", u',', "12", 0},
        Case{"&H1F", u',', "31", 0}, Case{"&HFFFF", u',', "1", 0},
        // A fraction is kept under either separator: the field reads back the
        // comma it writes, and a point still works under a decimal comma.
        Case{"2.5", u',', "2,5", 0}, Case{"2,5", u',', "2,5", 0}, Case{"10.5", u',', "10,5", 0},
        Case{"-10,5", u',', "10,5", 0}, Case{"2.5", u'.', "2.5", 0},
        // Under a decimal point the comma still ends the number.
        Case{"2,5", u'.', "2", 0},
        // 0.4 is no zero: it stays, under either separator.
        Case{"0.4", u',', "0,4", 0}, Case{"0.4", u'.', "0.4", 0},
        // The separator alone, or zeros of the fraction, still to be
        // followed by digits: left as typed (a point written as the comma).
        Case{"10,", u',', "10,", 0}, Case{"10.", u',', "10,", 0}, Case{"10.", u'.', "10.", 0},
        Case{"10,0", u',', "10,0", 0}, Case{"2,50", u',', "2,50", 0},
        // Not the settled form in front of the separator: rewritten.
        Case{"-10,", u',', "10", 0}, Case{"010,", u',', "10", 0}, Case{"2,5,", u',', "2,5", 0},
        Case{"0,", u',', "1", 0}, Case{",", u',', "1", 0}, Case{"1E5,", u',', "100000", 2},
        Case{"40000", u',', "40000", 1}, Case{"40000", u'.', "40000", 1},
        // 1E-05 loses its minus: 1E05, then 100000 at the second level; each
        // of the three levels overflows at its step 3, innermost first.
        Case{"0.00001", u',', "100000", 3}, Case{"0.00001", u'.', "100000", 3},
        Case{"1E5", u',', "100000", 2},
        // 16 digits: exponent form with 15 significant digits, read back
        // whole under either separator.
        Case{"1234567890123456", u',', "1,23456789012346E+15", 2},
        Case{"1234567890123456", u'.', "1.23456789012346E+15", 2}),
    [](const auto& info) {
      return support::ParamName(info.param.typed, true) + (info.param.separator == u',' ? "_UnderAComma" : "_UnderAPoint");
    });

TEST(Numeric, SixteenDigitsPassThroughTheExponentForm) {
  // Without a handler the single rewrite shows the exponent form itself.
  support::PlainTextField field(QStringLiteral("1234567890123456"));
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
  support::PlainTextField field(QStringLiteral("3"));
  RecordingSink sink;
  field.SetChangeHandler([&] { window::NumberFieldChange(field, u"Text_font_Change", sink, u','); });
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
  // So is a fraction being typed.
  cells.field.SetText(QStringLiteral("7,"));
  EXPECT_EQ(cells.changes, 2);
}

TEST(Numeric, NestingDepthFollowsTheRewrites) {
  CellsField cells(u',');
  cells.field.SetText(QStringLiteral("0.00001"));  // 1E05, then 100000
  EXPECT_EQ(cells.changes, 3);
  CellsField font(u',');
  font.field.SetText(QStringLiteral("2.5"));  // 2,5, which settles
  EXPECT_EQ(font.changes, 2);
}

// Keys on a field: the caret (or the whole text selected) first, then what
// the user types; '\b' is BackSpace.
struct Typing {
  const char* name;
  const char* initial;
  int caret;  // -1: the whole text selected
  const char* keys;
  char16_t separator;
  const char* shown;
  int caretAfter;  // -1: the whole text selected
};

class TypingCases : public ::testing::TestWithParam<Typing> {};

TEST_P(TypingCases, WhatIsTypedIsWhatIsShown) {
  const Typing& c = GetParam();
  CellsField cells(QChar(c.separator), QString::fromUtf8(c.initial));
  if (c.caret < 0) cells.field.SelectAll();
  else cells.field.SetCursorPosition(c.caret);
  for (QChar key : QString::fromUtf8(c.keys)) {
    if (key == u'\b') cells.field.Backspace();
    else cells.field.Type(QStringView(&key, 1));
  }
  EXPECT_EQ(cells.field.Text(), QString::fromUtf8(c.shown));
  if (c.caretAfter < 0) {
    EXPECT_TRUE(cells.field.AllSelected());
  } else {
    EXPECT_FALSE(cells.field.AllSelected());
    EXPECT_EQ(cells.field.CursorPosition(), c.caretAfter);
  }
  EXPECT_TRUE(cells.sink.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypingCases,
    ::testing::Values(
        // An emptied field shows a selected "1" that the next digit replaces.
        Typing{"EmptiedShowsASelectedOne", "20", -1, "\b", u',', "1", -1},
        Typing{"EmptiedThenFive", "20", -1, "\b5", u',', "5", 1},
        Typing{"EmptiedTwiceThenFifteen", "20", -1, "\b\b15", u',', "15", 2},
        Typing{"BackSpaceToEmptyThenTwelve", "3", 1, "\b12", u',', "12", 2},
        Typing{"ZeroOverTheTextThenSeven", "20", -1, "07", u',', "7", 1},
        // A dropped character leaves the caret where it was.
        Typing{"LetterAtTheEnd", "20", 2, "a", u',', "20", 2},
        Typing{"MinusInFront", "20", 0, "-", u',', "20", 0},
        // Everything after the leading number is still dropped.
        Typing{"LetterInTheMiddleEndsTheNumber", "20", 1, "x", u',', "2", 0},
        Typing{"DigitsGoOnAtTheCaret", "20", 1, "5", u',', "250", 2},
        // A leading zero dropped in front of the caret.
        Typing{"ZeroInFront", "5", 0, "0", u',', "5", 0},
        // Fractions typed key by key.
        Typing{"FractionUnderAComma", "10", 2, ",5", u',', "10,5", 4},
        Typing{"PointUnderAComma", "10", 2, ".5", u',', "10,5", 4},
        Typing{"FractionUnderAPoint", "10", 2, ".5", u'.', "10.5", 4},
        Typing{"ZeroAfterTheComma", "10", 2, ",05", u',', "10,05", 5},
        Typing{"FromAnEmptiedField", "3", -1, "\b12,5", u',', "12,5", 4},
        Typing{"SeparatorDeletedAgain", "10", 2, ",\b5", u',', "105", 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulon::window
