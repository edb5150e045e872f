/*
 * Pins down how numbers become text and text becomes numbers under a decimal comma and a decimal
 * point. LeadingNumber reads what it can from the start of a text, while the TextTo functions need
 * the whole text to be a number; NumberToText defines the written form that the appending and
 * reusing variants must match. Failures surface as faults, whose number FaultOf returns for
 * comparison. Tables fix the edge cases, and two tests with constant seeds try many generated
 * values against an independent result. Rounding, checked arithmetic, digit grouping and Russian
 * plurals are tested at the end.
 */
#include "common/number_text.h"

#include "common/fault.h"
#include "support/fault_of.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <string>
#include <cstdio>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tabulon::common {
namespace {

using support::FaultOf;

// The separator is an explicit argument, so these expectations do not hang on the locale of the
// machine that runs them.
constexpr QChar kComma = u',';
constexpr QChar kPoint = u'.';

TEST(NumberTextTest, DecimalSeparatorComesFromTheLocale) {
  EXPECT_EQ(common::DecimalSeparator(QLocale(QLocale::Russian, QLocale::Russia)), kComma);
  EXPECT_EQ(common::DecimalSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), kPoint);
  EXPECT_EQ(common::DecimalSeparator(QLocale::c()), kPoint);
}

// Blanks are dropped even between digits, reading stops at the first character that does not fit,
// and a text with no number gives 0. An exponent without digits is ignored, so "1E+" is 1.
// Hexadecimal values wrap by size: &HFFFF is taken as signed 16-bit and gives -1, &H10000 no
// longer fits 16 bits and gives 65536, and &HFFFFFFFF is -1 again as signed 32-bit.
TEST(NumberTextTest, LeadingNumberReadsTheNumberAtTheStart) {
  // The same text read under a decimal comma and under a decimal point: the
  // point separates decimals under both, the comma only under its own locale.
  const struct {
    const char* text;
    double comma;
    double point;
  } cases[] = {
      {"", 0, 0},
      {"20", 20, 20},
      {" 1 2", 12, 12},
      {"\t4\n5", 45, 45},
      {"12abc", 12, 12},
      {"abc", 0, 0},
      {"-7", -7, -7},
      {"+3", 3, 3},
      {"-", 0, 0},
      {".", 0, 0},
      {",", 0, 0},
      {".5", 0.5, 0.5},
      {",5", 0.5, 0},
      {"5.", 5, 5},
      {"10,", 10, 10},
      {"2.5", 2.5, 2.5},
      {"2,5", 2.5, 2},
      {"-2,5", -2.5, -2},
      {"2 , 5", 2.5, 2},  // blanks dropped first
      {"0.4", 0.4, 0.4},
      {"0,4", 0.4, 0},
      {"1E5", 100000, 100000},
      {"1E05", 100000, 100000},
      {"1e-2", 0.01, 0.01},
      {"1,5e-2", 0.015, 1},
      {"1E", 1, 1},
      {"1E+", 1, 1},
      {"1Ex", 1, 1},
      {"0.00001", 0.00001, 0.00001},
      {"1E-400", 0, 0},
      // The exponent form the fields write under each separator.
      {"1,23456789012346E+15", 1.23456789012346e15, 1},
      {"1.23456789012346E+15", 1.23456789012346e15, 1.23456789012346e15},
      {"&H1F", 31, 31},
      {"&h1f", 31, 31},
      {"&HFFFF", -1, -1},
      {"&H8000", -32768, -32768},
      {"&H7FFF", 32767, 32767},
      {"&H10000", 65536, 65536},
      {"&HFFFFFFFF", -1, -1},
      {"&H80000000", -2147483648.0, -2147483648.0},
      {"&O17", 15, 15},
      {"&o777", 511, 511},
      {"&O8", 0, 0},
      {"&H", 0, 0},
      {"&X1", 0, 0},
      // One separator only: the number ends at the second.
      {"1.5.5", 1.5, 1.5},
      {"1,5,5", 1.5, 1},
      {"1.5,5", 1.5, 1.5},
      {"1,5.5", 1.5, 1},
  };
  for (const auto& c : cases) {
    // The comparison is exact, so the parsed double must equal the compiler's own reading of the
    // literal to the last bit.
    EXPECT_EQ(common::LeadingNumber(QString::fromUtf8(c.text), kComma), c.comma) << c.text;
    EXPECT_EQ(common::LeadingNumber(QString::fromUtf8(c.text), kPoint), c.point) << c.text;
  }
}

// Too large is a fault, whereas too small ("1E-400" above) is simply 0. &H100000000 is 2^32, the
// first value past 32 bits, and eleven octal sevens make 33 bits.
TEST(NumberTextTest, LeadingNumberOverflowsBeyondDoubleAndBeyond32Bits) {
  for (const char* text : {"1E400", "-1E400", "&H100000000", "&O77777777777"}) {
    for (QChar separator : {kComma, kPoint}) {
      EXPECT_EQ(FaultOf([&] { common::LeadingNumber(QString::fromUtf8(text), separator); }), common::err::Overflow)
          << text;
    }
  }
}

// Plain layout runs from 0.0001 up to, but not including, 1E+15, and trailing zeros and the sign
// of zero are dropped. The layout is chosen after rounding to 15 digits: 999999999999999.9 is
// below 1E+15 but rounds up to it, so it is written with an exponent.
TEST(NumberTextTest, NumberToTextUsesFifteenDigitsAndTheGeneralLayout) {
  const struct {
    double value;
    const char* comma;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {20, "20"},
      {-7, "-7"},
      {2.5, "2,5"},
      {0.0001, "0,0001"},
      {0.00012345, "0,00012345"},
      {0.00001, "1E-05"},
      {1.5e-7, "1,5E-07"},
      {1e15, "1E+15"},
      {1e100, "1E+100"},
      {123456789012345, "123456789012345"},
      {1234567890123456, "1,23456789012346E+15"},
      {999999999999999.9, "1E+15"},
      {0.1 + 0.2, "0,3"},
      {2.0707963267948966, "2,0707963267949"},
      {1234567.125, "1234567,125"},
      {3.5, "3,5"},
      {-0.5, "-0,5"},
      {100000, "100000"},
      {std::numeric_limits<double>::max(), "1,79769313486232E+308"},
      {5e-324, "4,94065645841247E-324"},
  };
  for (const auto& c : cases) {
    const QString comma = QString::fromUtf8(c.comma);
    EXPECT_EQ(common::NumberToText(c.value, kComma), comma) << c.comma;
    QString point = comma;
    // The text holds no digit grouping, so its only comma is the decimal one and a plain
    // replacement gives the expected point form.
    point.replace(u',', u'.');
    EXPECT_EQ(common::NumberToText(c.value, kPoint), point) << c.comma;
  }
}

// The C library's "%.15G" rounds the exact binary value to 15 digits (an
// exact tie to the even digit) and uses the same plain range and exponent
// form; it serves as an independent check on many values.
TEST(NumberTextTest, AgreesWithTheCLibrarysFifteenDigitFormOnManyValues) {
  // A constant seed repeats the same sequence, so a failure can be reproduced.
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> unit(0, 1);
  // The range reaches past both ends of the plain layout, 1E-04 and 1E+15.
  std::uniform_int_distribution<int> exponent(-12, 20);
  auto reference = [](double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    QString text = QString::fromLatin1(buf);
    text.replace(u'.', u',');
    // printf keeps the sign of a negative zero, while NumberToText writes "0".
    return text == u"-0" ? QStringLiteral("0") : text;
  };
  for (int k = 0; k < 200000; ++k) {
    double v = 0;
    switch (k % 4) {
      case 0: v = unit(random); break;                                                  // 17-digit doubles
      case 1: v = static_cast<double>(random() % 10000000) / 1e6; break;                // a few decimals
      case 2: v = unit(random) * std::pow(10.0, exponent(random)); break;               // any magnitude
      // Random bits are read as a double after a random choice of the exponent bits 52 to 62 has
      // been cleared, which leans the values towards small magnitudes. Patterns that still come
      // out as infinity or NaN are skipped below.
      default: v = std::bit_cast<double>(random() & ~(uint64_t{0x7FF} << 52 & (random() | 1))); break;
    }
    if (!std::isfinite(v)) continue;
    // 3 and 4 share no factor, so each of the four kinds above gets negative values too.
    if (k % 3 == 0) v = -v;
    // Hexfloat shows the failing value exactly, where a decimal print could round away the
    // difference.
    ASSERT_EQ(common::NumberToText(v, kComma).toStdString(), reference(v).toStdString()) << std::hexfloat << v;
  }
  // Values beside a change of layout or length. 999999999999999.5 is held exactly and is a tie, so
  // it goes to the even neighbour, 1E+15, while 999999999999999.4 stays at fifteen nines.
  // 0.00009999999999999999 rounds up to 0.0001 and so leaves the exponent form.
  for (double v : {0.1, 0.09999999999999999, 0.3, 0.1 + 0.2, 1e-5, 9.999999999999999e-6, 999999999999999.4,
                   999999999999999.5, 0.00009999999999999999, 1e14, 99999999999999.99}) {
    EXPECT_EQ(common::NumberToText(v, kComma).toStdString(), reference(v).toStdString()) << std::hexfloat << v;
  }
  // Each power of ten and powers of two around it, with their neighbours:
  // where the number of digits and the place of the first one change.
  std::vector<double> edges;
  for (int k = -7; k <= 16; ++k) {
    const double ten = std::pow(10.0, k);
    // For 1000 the two powers of two are 512 and 1024. The factor 9.99999999999999 has exactly 15
    // digits, while 9.999999999999995 has one more, so there rounding decides whether the text
    // moves on to the next power of ten.
    for (double v : {ten, std::ldexp(1.0, std::ilogb(ten)), std::ldexp(1.0, std::ilogb(ten) + 1), ten * 9.99999999999999,
                     ten * 9.999999999999995, ten * 1.00000000000001})
      edges.insert(edges.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)});
  }
  // Gives 1, 4, 13, 40 and so on; below 2^53 each whole number converts to double without loss.
  for (uint64_t whole = 1; whole < uint64_t{1} << 53; whole = whole * 3 + 1) edges.push_back(static_cast<double>(whole));
  for (double v : edges) {
    ASSERT_EQ(common::NumberToText(v, kComma).toStdString(), reference(v).toStdString()) << std::hexfloat << v;
    ASSERT_EQ(common::NumberToText(-v, kPoint).toStdString(), reference(-v).replace(u',', u'.').toStdString());
  }
}

// A workbook's number text that is already its 15-digit general form is
// shown as it stands; every other form goes through the number.
TEST(NumberTextTest, GeneralNumberTextIsTheTextNumberToTextMakes) {
  for (const char* text : {"1", "-7", "8.919", "100", "0.5", "-0.25", "0.0001", "0.00012", "999999999999999",
                           "123456789012345", "12345678.9012345", "0.123456789012345", "-0.0001"})
    EXPECT_TRUE(IsGeneralNumberText(text)) << text;
  for (const char* text : {"", "-", "0", "-0", "00", "05", "1.50", "1.", ".5", "+5", " 7", "7 ", "1e3", "1E-05",
                           "0.00001", "1000000000000000", "1234567890123456", "0.1234567890123456", "1,5",
                           "1.2.3", "--1", "0x10", "1.0"})
    EXPECT_FALSE(IsGeneralNumberText(text)) << '"' << text << '"';
}

TEST(NumberTextTest, EveryGeneralNumberTextReadsBackAsItself) {
  std::mt19937_64 random(24);
  int accepted = 0;
  for (int i = 0; i < 200000; ++i) {
    // Decimals of every length and place, most of them of the accepted form.
    std::string text = random() % 4 == 0 ? "-" : "";
    // Each part has 0 to 16 digits, so texts both within and beyond the 15-digit limit turn up.
    const int whole = static_cast<int>(random() % 17), fraction = static_cast<int>(random() % 17);
    // An empty whole part is written as a single 0; otherwise the first digit is 1 to 9, so no
    // text gets a leading zero.
    text += whole == 0 ? "0" : std::to_string(1 + random() % 9);
    for (int d = 1; d < whole; ++d) text += char('0' + random() % 10);
    if (fraction > 0) {
      text += '.';
      for (int d = 0; d < fraction; ++d) text += char('0' + random() % 10);
    }
    if (!IsGeneralNumberText(text)) continue;
    ++accepted;
    double value = 0;
    // from_chars expects a decimal point whatever the locale, which matches the generated text.
    std::from_chars(text.data(), text.data() + text.size(), value);
    ASSERT_EQ(NumberToText(value, u'.'), QString::fromStdString(text)) << text;
  }
  // Keeps the test from passing emptily: if nearly every text were refused, the loop would compare
  // almost nothing.
  EXPECT_GT(accepted, 20000);
}

// Nothing is put between the pieces: "x=", "2,5" and "1E+15" run together into "x=2,51E+15".
TEST(NumberTextTest, AppendNumberTextAppends) {
  QString out = QStringLiteral("x=");
  common::AppendNumberText(out, 2.5, kComma);
  common::AppendNumberText(out, 1e15, kPoint);
  EXPECT_EQ(out, QStringLiteral("x=2,51E+15"));
}

// One string reused for values of the short and the general form: each time
// exactly NumberToText's text; a string shared with another is not written
// through.
TEST(NumberTextTest, SetNumberTextReusesOneString) {
  const double values[] = {37.919, 0, -0.0, 1e15, 123456789012345.0, 0.1 + 0.2, 1e-5, -2.5e-300, 1e300,
                           std::numeric_limits<double>::infinity(), std::nan(""), 42};
  const QString other = QStringLiteral("shared text");
  // Copying a QString shares its buffer until one side is changed, so the first SetNumberText call
  // meets a string that `other` holds too.
  QString out = other;
  for (QChar sep : {kComma, kPoint}) {
    // Long and short texts alternate, so characters left over from a longer value would show. For
    // infinity and NaN only agreement with NumberToText is required, not a certain text.
    for (double v : values) {
      common::SetNumberText(out, v, sep);
      EXPECT_EQ(out, common::NumberToText(v, sep)) << v;
    }
  }
  EXPECT_EQ(other, QStringLiteral("shared text"));
}

// The same layout with 7 digits in place of 15: 1234567 still fits, while 12345678 has eight
// digits and becomes 1,234568E+07. The small end still changes between 0.0001 and 0.00001.
TEST(NumberTextTest, SingleToTextUsesSevenDigits) {
  const struct {
    float value;
    const char* comma;
  } cases[] = {
      {3840, "3840"},    {-120, "-120"},         {0, "0"},          {0.5f, "0,5"},
      {1234567, "1234567"}, {12345678, "1,234568E+07"}, {1e7f, "1E+07"}, {1.0f / 3, "0,3333333"},
      {0.0001f, "0,0001"}, {1e-5f, "1E-05"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::SingleToText(c.value, kComma), QString::fromUtf8(c.comma)) << c.comma;
  }
  EXPECT_EQ(common::SingleToText(0.5f, kPoint), QStringLiteral("0.5"));
}

// Groups are counted from the right, so the first may be shorter, as in "1 048 576"; up to 999
// there is no space.
TEST(NumberTextTest, GroupedDigitsPartsThousandsWithASpace) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1 000"}, {65535, "65 535"}, {1048576, "1 048 576"}, {25000000, "25 000 000"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(common::GroupedDigits(value), QString::fromUtf8(text)) << text;
}

// Ties go to the even neighbour: "2,5" gives 2, "3,5" gives 4 and "-2,5" gives -2. Both ends of
// the 16-bit range are accepted, as are surrounding blanks, exponents and hexadecimal.
TEST(NumberTextTest, TextToInt16ReadsByTheLocaleAndRoundsHalfToEven) {
  const struct {
    const char* text;
    QChar sep;
    int value;
  } cases[] = {
      {"20", kComma, 20},   {" 12 ", kComma, 12}, {"2,5", kComma, 2},       {"3,5", kComma, 4},
      {"-2,5", kComma, -2}, {"2.5", kPoint, 2},   {"0.4", kPoint, 0},       {"-32768", kComma, -32768},
      {"32767", kComma, 32767}, {"+7", kComma, 7}, {"1E2", kComma, 100},    {"&H1F", kComma, 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::TextToInt16(QString::fromUtf8(c.text), c.sep), c.value) << c.text;
  }
}

// The range is checked after rounding: "32767,5" is a tie that goes to 32768 and overflows. Unlike
// LeadingNumber, which reads "12abc" as 12 and an empty text as 0, this conversion rejects both as
// a type mismatch, and it takes only the separator it was given.
TEST(NumberTextTest, TextToInt16FailsWithOverflowOrTypeMismatch) {
  const struct {
    const char* text;
    QChar sep;
    int error;
  } cases[] = {
      {"40000", kComma, common::err::Overflow},  {"100000", kComma, common::err::Overflow}, {"1E5", kComma, common::err::Overflow},
      {"32767,5", kComma, common::err::Overflow}, {"1E400", kComma, common::err::Overflow}, {"-32769", kComma, common::err::Overflow},
      {"", kComma, common::err::TypeMismatch},    {"  ", kComma, common::err::TypeMismatch}, {"abc", kComma, common::err::TypeMismatch},
      {"12abc", kComma, common::err::TypeMismatch}, {"2.5", kComma, common::err::TypeMismatch}, {"2,5", kPoint, common::err::TypeMismatch},
      {"-", kComma, common::err::TypeMismatch},   {",", kComma, common::err::TypeMismatch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FaultOf([&] { common::TextToInt16(QString::fromUtf8(c.text), c.sep); }), c.error) << c.text;
  }
}

TEST(NumberTextTest, TextToSingleAndTextToDouble) {
  EXPECT_EQ(common::TextToSingle(QStringLiteral("3840"), kComma), 3840.0f);
  EXPECT_EQ(common::TextToSingle(QStringLiteral("-120"), kComma), -120.0f);
  EXPECT_EQ(common::TextToSingle(QStringLiteral(" 1,5 "), kComma), 1.5f);
  EXPECT_EQ(common::TextToSingle(QStringLiteral("10.5"), kPoint), 10.5f);
  EXPECT_EQ(FaultOf([] { common::TextToSingle(QString(), kComma); }), common::err::TypeMismatch);
  EXPECT_EQ(FaultOf([] { common::TextToSingle(QStringLiteral("abc"), kComma); }), common::err::TypeMismatch);
  // The largest float is about 3.4E38, so 1E39 overflows here, yet TextToDouble accepts the same
  // text below.
  EXPECT_EQ(FaultOf([] { common::TextToSingle(QStringLiteral("1E39"), kComma); }), common::err::Overflow);

  EXPECT_EQ(common::TextToDouble(QStringLiteral("2.5"), kPoint), 2.5);
  EXPECT_EQ(common::TextToDouble(QStringLiteral("2,5"), kComma), 2.5);
  EXPECT_EQ(common::TextToDouble(QStringLiteral("1E39"), kComma), 1e39);
  EXPECT_EQ(FaultOf([] { common::TextToDouble(QStringLiteral("1E400"), kComma); }), common::err::Overflow);
  EXPECT_EQ(FaultOf([] { common::TextToDouble(QStringLiteral("20 x"), kComma); }), common::err::TypeMismatch);
}

TEST(NumberTextTest, RoundHalfEven) {
  const struct {
    double value;
    int32_t rounded;
  } cases[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},   {-0.5, 0},  {-1.5, -2},
      {2.4, 2},   {2.6, 3},   {21, 21},   {4.5, 4},   {2147483647.4, 2147483647},
      {-2147483648.5, std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(common::RoundHalfEven(c.value), c.rounded) << c.value;
  // 2147483647.5 is a tie whose even neighbour, 2147483648, lies outside int32, whereas
  // -2147483648.5 in the table rounds to the lowest int32 and fits. NaN has no integer value and
  // is reported as overflow too.
  for (double v : {2147483647.5, -2147483649.0, 1e10, std::nan("")}) {
    EXPECT_EQ(FaultOf([&] { common::RoundHalfEven(v); }), common::err::Overflow) << v;
  }
}

// Signed overflow is undefined in C++, so it has to be caught rather than read from a wrapped
// result. 2147483647 itself is still a valid sum; one more is a fault.
TEST(NumberTextTest, CheckedArithmeticOverflows) {
  EXPECT_EQ(common::CheckedAdd(2147483646, 1), 2147483647);
  EXPECT_EQ(FaultOf([] { common::CheckedAdd(2147483647, 1); }), common::err::Overflow);
  EXPECT_EQ(FaultOf([] { common::CheckedSub(std::numeric_limits<int32_t>::min(), 1); }), common::err::Overflow);
}

// The count's word in its Russian form, for every ending that decides it.
struct PluralCase {
  long long count;
  const char* word;  // of книга / книги / книг
};

// The last two digits decide first: 11 to 14 take "книг". Otherwise a final 1 takes "книга", 2 to
// 4 take "книги" and the rest "книг". So 101 gives "книга" but 111 gives "книг".
class RussianPlurals : public ::testing::TestWithParam<PluralCase> {};

TEST_P(RussianPlurals, TheWordAgreesWithTheCount) {
  EXPECT_EQ(common::RussianPlural(GetParam().count, u"книга", u"книги", u"книг").toString(),
            QString::fromUtf8(GetParam().word));
}

// The name of each case is built from its count. GoogleTest needs unique names of letters and
// digits, so a count may appear only once, and a negative one would need another naming because of
// its minus sign.
INSTANTIATE_TEST_SUITE_P(
    Table, RussianPlurals,
    ::testing::Values(PluralCase{0, "книг"}, PluralCase{1, "книга"}, PluralCase{2, "книги"}, PluralCase{4, "книги"},
                      PluralCase{5, "книг"}, PluralCase{10, "книг"}, PluralCase{11, "книг"}, PluralCase{12, "книг"},
                      PluralCase{14, "книг"}, PluralCase{15, "книг"}, PluralCase{20, "книг"}, PluralCase{21, "книга"},
                      PluralCase{22, "книги"}, PluralCase{24, "книги"}, PluralCase{25, "книг"}, PluralCase{101, "книга"},
                      PluralCase{111, "книг"}, PluralCase{112, "книг"}, PluralCase{114, "книг"}, PluralCase{122, "книги"},
                      PluralCase{1000, "книг"}, PluralCase{1001, "книга"}, PluralCase{1000011, "книг"}),
    [](const auto& info) { return "n" + std::to_string(info.param.count); });

}  // namespace
}  // namespace tabulon::common
