// Numbers as text and text as numbers: the one home of every conversion the
// program makes, and of the Russian word that agrees with a count. The
// decimal separator is the user's (see DecimalSeparator) and is always
// passed in, never looked up here.
//
// Failures raise tabulon::Fault: err::Overflow (6) for a value beyond the
// target type, err::TypeMismatch (13) for a text that is no number.
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string_view>

namespace tabulon::common {

// The decimal separator of a locale (',' for ru_RU, '.' for en_US and C).
QChar DecimalSeparator(const QLocale& locale);

// The number at the start of a text: blanks, tabs and line feeds dropped
// everywhere first; then sign, digits, one decimal separator, digits,
// exponent (E/e, sign, digits); or &H / &O followed by hexadecimal / octal
// digits (16-bit signed when it fits in 16 bits, 32-bit signed when it fits
// in 32 bits, overflow beyond). The separator is the point or the locale's
// own (so 2,5 reads as 2.5 under a decimal comma, as the number fields write
// it); any other character ends the number. Nothing numeric gives 0.
// A value beyond double precision is an overflow.
double LeadingNumber(QStringView text, QChar decimalSeparator);

// A double as text: 15 significant digits, plain notation for powers of ten
// -4 … 14, exponent notation ("1E+15", "1,5E-07") otherwise; no grouping;
// zero (also -0) is "0".
QString NumberToText(double value, QChar decimalSeparator);

// Whether a decimal text (with a point) is already NumberToText of the
// number it reads as, but for the separator: an optional minus, a whole part
// without leading zeros, an optional fraction without trailing zeros, at
// most 15 significant digits, a magnitude from 10^-4 up to below 10^15 and
// not zero. Every such decimal reads as the double nearest it, and that
// double rounds back to the same 15 digits; so a workbook's "8.919" can be
// shown as it is written, without a conversion there and back.
bool IsGeneralNumberText(std::string_view text);

// Appends NumberToText(value) to `out`; the fast form for per-cell work.
void AppendNumberText(QString& out, double value, QChar decimalSeparator);

// `out` becomes NumberToText(value), written straight into its buffer when
// it is its own and has room (the form for a loop that reuses one string).
void SetNumberText(QString& out, double value, QChar decimalSeparator);

// A whole number with its digits in groups of three, parted by a space, as
// the messages write limits: 25000000 as "25 000 000".
QString GroupedDigits(uint64_t value);

// The Russian word for a count: `one` for 1, 21, 101 …, `few` for 2–4,
// 22–24 …, `many` for 0, 5–20, 25–30, 111 … ("1 книга", "3 книги", "11 книг").
QStringView RussianPlural(long long count, QStringView one, QStringView few, QStringView many);

// A single-precision number as text: 7 significant digits, plain notation for
// powers of ten -4 … 6, exponent notation otherwise.
QString SingleToText(float value, QChar decimalSeparator);

// A text read as a number by the user's decimal separator: blanks before and
// after allowed, optional sign, digits with at most one separator, optional
// exponent. Empty or non-numeric text is a type mismatch.
double TextToDouble(QStringView text, QChar decimalSeparator);
// The same, stored as a single-precision number (overflow beyond it).
float TextToSingle(QStringView text, QChar decimalSeparator);
// The same, rounded half to even to a 16-bit integer (overflow outside
// -32768 … 32767).
int16_t TextToInt16(QStringView text, QChar decimalSeparator);

// Nearest 32-bit integer, a tie going to the even neighbour; overflow outside
// the signed 32-bit range (and for NaN).
int32_t RoundHalfEven(double value);

// Checked 32-bit arithmetic (overflow on leaving the signed 32-bit range).
int32_t CheckedAdd(int32_t a, int32_t b);
int32_t CheckedSub(int32_t a, int32_t b);

}  // namespace tabulon::common
