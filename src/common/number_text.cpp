// Numbers read from text (the leading number of a field, the locale's
// conversions) and the checked 32-bit arithmetic of the geometry.
#include "common/number_text.h"

#include "common/fault.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

namespace tabulon::common {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads &H… or &O… at text[pos] (pos at the '&'). Returns false when the
// text does not hold such a number there; `value` gets 0 when no digit
// follows the base letter.
bool ReadBasedNumber(QStringView text, qsizetype& pos, double& value) {
  // Nothing has been consumed when this returns false, so the caller can go on to try a decimal
  // number from the same place.
  if (pos + 1 >= text.size() || text[pos] != u'&') return false;
  const QChar base = text[pos + 1].toUpper();
  if (base != u'H' && base != u'O') return false;
  const unsigned radix = base == u'H' ? 16 : 8;
  pos += 2;
  unsigned long long acc = 0;
  for (; pos < text.size(); ++pos) {
    const char16_t c = text[pos].toUpper().unicode();
    unsigned d;
    if (c >= u'0' && c <= u'9') {
      d = c - u'0';
    } else if (radix == 16 && c >= u'A' && c <= u'F') {
      d = c - u'A' + 10;
    } else {
      break;
    }
    if (d >= radix) break;
    acc = acc * radix + d;
    // Checking after each digit keeps acc within 32 bits before the next multiplication, so the
    // 64-bit accumulator cannot wrap however long the text is.
    if (acc > 0xFFFFFFFFull) throw Fault(err::Overflow);
  }
  // Up to four hex digits' worth is read as a signed 16-bit number, anything larger as a signed
  // 32-bit one: &HFFFF is -1 and &H8000 is -32768, but &H10000 is 65536 and &HFFFFFFFF is -1
  // again.
  if (acc <= 0xFFFFull) {
    value = static_cast<int16_t>(static_cast<uint16_t>(acc));
  } else {
    value = static_cast<int32_t>(static_cast<uint32_t>(acc));
  }
  return true;
}

// Parses an ASCII decimal number (sign, digits, '.', digits, exponent) that
// is already known to be well formed. Out-of-range values overflow; values
// too small for a double become 0.
double ParseDecimal(const std::string& ascii) {
  double value = 0;
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  const auto res = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars reports too large and too small with the same code and leaves value untouched, so
  // the text itself has to tell which it was.
  if (res.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the position of the first significant
    // digit and the exponent.
    long long intDigits = 0;
    long long leadZeros = 0;
    bool seenPoint = false;
    bool seenSignificant = false;
    long long exponent = 0;
    const char* p = first;
    if (p < last && (*p == '+' || *p == '-')) ++p;
    for (; p < last && *p != 'e' && *p != 'E'; ++p) {
      if (*p == '.') {
        seenPoint = true;
      } else if (*p != '0' || seenSignificant) {
        seenSignificant = true;
        if (!seenPoint) ++intDigits;
      } else if (seenPoint) {
        ++leadZeros;
      }
    }
    if (p < last) {
      ++p;
      bool neg = false;
      if (p < last && (*p == '+' || *p == '-')) neg = (*p++ == '-');
      // The cap keeps an exponent of any length from overflowing the counter; its sign is applied
      // afterwards.
      for (; p < last; ++p) exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000);
      if (neg) exponent = -exponent;
    }
    // 12e400 gives 2 + 400 = 402, an overflow; 0.001e-400 gives -2 - 400 = -402, which becomes
    // zero with the sign of the text.
    const long long magnitude = (intDigits > 0 ? intDigits : -leadZeros) + exponent;
    if (magnitude > 0) throw Fault(err::Overflow);
    return ascii[0] == '-' ? -0.0 : 0.0;
  }
  return value;
}

// Appends digits of text starting at pos to ascii; returns how many.
int TakeDigits(QStringView text, qsizetype& pos, std::string& ascii) {
  int n = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    ascii.push_back(static_cast<char>(text[pos].unicode()));
    ++pos;
    ++n;
  }
  return n;
}

// Reads an optional exponent (E/e, optional sign, at least one digit).
void TakeExponent(QStringView text, qsizetype& pos, std::string& ascii) {
  // The exponent is gathered in a copy and taken over only once a digit follows. For "5e+" both
  // pos and ascii stay as they were: LeadingNumber then yields 5, while TextToDouble refuses the
  // leftover "e+".
  if (pos >= text.size() || (text[pos] != u'E' && text[pos] != u'e')) return;
  qsizetype p = pos + 1;
  std::string exp = "e";
  if (p < text.size() && (text[p] == u'+' || text[p] == u'-')) exp.push_back(static_cast<char>(text[p++].unicode()));
  if (TakeDigits(text, p, exp) == 0) return;
  ascii += exp;
  pos = p;
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

}  // namespace

QChar DecimalSeparator(const QLocale& locale) {
  const QString point = locale.decimalPoint();
  return point.isEmpty() ? QChar(u'.') : point.front();
}

// Reads as much of the start as makes a number and ignores the rest: "12abc" gives 12, and text
// without a leading number gives 0. Blanks are dropped everywhere first, so "1 234" gives 1234.
// Too large a number still raises Overflow.
double LeadingNumber(QStringView input, QChar decimalSeparator) {
  QString text;
  text.reserve(input.size());
  for (QChar c : input) {
    if (c != u' ' && c != u'\t' && c != u'\n') text.push_back(c);
  }
  qsizetype pos = 0;
  double based = 0;
  if (ReadBasedNumber(text, pos, based)) return based;

  std::string ascii;
  pos = 0;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
    ascii.push_back(static_cast<char>(text[pos].unicode()));
    ++pos;
  }
  int digits = TakeDigits(text, pos, ascii);
  // Either a point or the locale's separator is accepted, but ascii gets a point, the only one
  // from_chars understands.
  if (pos < text.size() && (text[pos] == u'.' || text[pos] == decimalSeparator)) {
    ascii.push_back('.');
    ++pos;
    digits += TakeDigits(text, pos, ascii);
  }
  if (digits == 0) return 0;
  TakeExponent(text, pos, ascii);
  // from_chars accepts a leading minus but no plus.
  if (ascii[0] == '+') ascii.erase(0, 1);
  return ParseDecimal(ascii);
}

// The strict counterpart of LeadingNumber: apart from blanks at the ends, the whole text must be
// one number, with only the given separator, or it raises TypeMismatch.
double TextToDouble(QStringView text, QChar decimalSeparator) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  const QStringView t = text.sliced(begin, end - begin);
  if (t.isEmpty()) throw Fault(err::TypeMismatch);

  qsizetype pos = 0;
  double based = 0;
  if (ReadBasedNumber(t, pos, based)) {
    // A size of 2 is a bare "&H" or "&O", which ReadBasedNumber accepts as 0.
    if (pos != t.size() || t.size() == 2) throw Fault(err::TypeMismatch);
    return based;
  }

  std::string ascii;
  if (t[pos] == u'+' || t[pos] == u'-') {
    if (t[pos] == u'-') ascii.push_back('-');
    ++pos;
  }
  int digits = TakeDigits(t, pos, ascii);
  if (pos < t.size() && t[pos] == decimalSeparator) {
    ascii.push_back('.');
    ++pos;
    digits += TakeDigits(t, pos, ascii);
  }
  if (digits == 0) throw Fault(err::TypeMismatch);
  TakeExponent(t, pos, ascii);
  if (pos != t.size()) throw Fault(err::TypeMismatch);
  const double value = ParseDecimal(ascii);
  if (std::isinf(value)) throw Fault(err::Overflow);
  return value;
}

float TextToSingle(QStringView text, QChar decimalSeparator) {
  const double value = TextToDouble(text, decimalSeparator);
  const float single = static_cast<float>(value);
  // A value such as 1e39 fits a double but becomes infinite as a float.
  if (std::isinf(single)) throw Fault(err::Overflow);
  return single;
}

QString GroupedDigits(uint64_t value) {
  QString digits = QString::number(value);
  // Going from the right keeps the positions still to come valid: 1234567 gets spaces at 4 and
  // then 1, giving "1 234 567". Stopping at 0 keeps "123" free of a leading space.
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u' ');
  return digits;
}

// 1 and 21 take `one`, 2 and 22 take `few`; 0, 5 and the teens 11 to 14 take `many`, also in 111
// or 212.
QStringView RussianPlural(long long count, QStringView one, QStringView few, QStringView many) {
  const long long n = count < 0 ? -count : count;
  const long long lastTwo = n % 100;
  const long long last = n % 10;
  if (last == 1 && lastTwo != 11) return one;
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return few;
  return many;
}

// The range is checked after rounding, ties to even: 32767.4 passes as 32767, 32767.5 becomes
// 32768 and overflows.
int16_t TextToInt16(QStringView text, QChar decimalSeparator) {
  const double rounded = std::nearbyint(TextToDouble(text, decimalSeparator));
  if (rounded < std::numeric_limits<int16_t>::min() || rounded > std::numeric_limits<int16_t>::max()) {
    throw Fault(err::Overflow);
  }
  return static_cast<int16_t>(rounded);
}

int32_t RoundHalfEven(double value) {
  // nearbyint rounds to nearest, ties to even, in the default rounding mode.
  const double rounded = std::nearbyint(value);
  // Written as a negated range test so that NaN, which fails every comparison, also raises the
  // fault instead of reaching the cast.
  if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max())) {
    throw Fault(err::Overflow);
  }
  return static_cast<int32_t>(rounded);
}

int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) throw Fault(err::Overflow);
  return r;
}

int32_t CheckedSub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) throw Fault(err::Overflow);
  return r;
}

// Tells whether s already has the plain form NumberToText writes with a point as separator, for a
// non-zero number of at most 15 significant digits. Zero and exponent forms give false.
bool IsGeneralNumberText(std::string_view s) {
  const size_t n = s.size();
  size_t i = n > 0 && s[0] == '-' ? 1 : 0;
  const size_t wholeStart = i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  const size_t whole = i - wholeStart;
  if (whole == 0 || whole > 15 || (whole > 1 && s[wholeStart] == '0')) return false;
  size_t significant = s[wholeStart] == '0' ? 0 : whole;
  if (i == n) return significant > 0;  // a whole number, not 0 or -0
  if (s[i] != '.') return false;
  const size_t fractionStart = ++i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  // "1." and "1.50" are refused. The last digit is thus known to be non-zero, which also ends the
  // search for the first non-zero digit below.
  if (i != n || i == fractionStart || s[n - 1] == '0') return false;
  if (significant == 0) {
    size_t first = fractionStart;
    while (s[first] == '0') ++first;
    // 0.0001 has three zeros here and passes; 0.00001 has four and would be written as 1E-05.
    if (first - fractionStart > 3) return false;  // below 10^-4: the exponent form
    significant = n - first;
  } else {
    significant += n - fractionStart;
  }
  // 123.4567890123456 has 3 + 13 = 16 digits and is refused.
  return significant <= 15;
}

}  // namespace tabulon::common
