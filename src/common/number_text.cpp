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

// Significant digits and decimal exponent of |value| rounded to `digits`
// significant digits; trailing zeros removed. value must be finite, non-zero.
struct Decimal {
  std::array<char, 24> digits;
  int count = 0;     // significant digits kept
  int exponent = 0;  // power of ten of the first digit
};

// Parses the "d.ddde±x" form of to_chars.
Decimal ParseScientific(const char* begin, const char* end);

// A decimal of up to 15 significant digits held as a whole number.
struct ShortDecimal {
  uint64_t digits = 0;  // the significant digits, without trailing zeros
  int count = 0;        // how many
  int exponent = 0;     // power of ten of the first digit
};

constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
// 10^0 … 10^15.
constexpr std::array<uint64_t, 16> kWholePowers = [] {
  std::array<uint64_t, 16> powers{};
  uint64_t p = 1;
  for (uint64_t& power : powers) power = std::exchange(p, p * 10);
  return powers;
}();

// Digits of 0 < x < 10^15.
int DigitCount(uint64_t x) {
  const int guess = (std::bit_width(x) * 1233) >> 12;  // log10(2) ≈ 1233 / 4096
  return guess + (x >= kWholePowers[static_cast<size_t>(guess)] ? 1 : 0);
}

// The 15 significant digits of a double in [1e-5, 1e15), found without a
// general conversion when they read back as the same double. A 15-digit
// decimal that reads back as the double lies within half a unit in the last
// place of it, and a double's spacing is far finer than the 15-digit grid, so
// that decimal is exactly the double rounded to 15 digits. Returns false when
// the check fails (the value needs more digits to be told apart); the caller
// then rounds the exact binary value itself.
bool FifteenDigitsFast(double magnitude, ShortDecimal& d) {
  // Thresholds 10^-4 … 10^14: the first digit's power is e when the value
  // lies below kThresholds[e + 5].
  static constexpr double kThresholds[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4, 1e5,
                                           1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14};
  if (!(magnitude >= 1e-5 && magnitude < 1e15)) return false;
  // The binary exponent tells the decimal one to within one.
  const int binary = static_cast<int>((std::bit_cast<uint64_t>(magnitude) >> 52) & 0x7FF) - 1023;
  int e = std::clamp((binary * 1233) >> 12, -5, 14);
  if (e < 14 && magnitude >= kThresholds[e + 5]) ++e;
  const int scale = 14 - e;  // 0 … 19
  // Any rounding will do here: only a decimal that reads back as the double
  // is taken, and no other 15-digit decimal does.
  auto r = static_cast<uint64_t>(magnitude * kPowers[scale] + 0.5);
  if (r >= kWholePowers[15]) {  // rounded up to the next power of ten
    r /= 10;
    ++e;
    if (14 - e < 0) return false;
  }
  if (static_cast<double>(r) / kPowers[14 - e] != magnitude) return false;
  // Fewer than 16 trailing zeros go in four steps.
  int count = 15;
  if (r % 100000000 == 0) r /= 100000000, count -= 8;
  if (r % 10000 == 0) r /= 10000, count -= 4;
  if (r % 100 == 0) r /= 100, count -= 2;
  if (r % 10 == 0) r /= 10, count -= 1;
  d = {r, count, e};
  return true;
}

// "00" … "99".
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Exactly `count` decimal digits of x < 10^count into out[0 … count), two
// at a time.
void WriteDigits(char16_t* out, uint64_t x, int count) {
  int i = count;
  while (i >= 2) {
    const uint64_t q = x / 100;
    const auto pair = static_cast<size_t>(x - q * 100) * 2;
    out[--i] = static_cast<char16_t>(kDigitPairs[pair + 1]);
    out[--i] = static_cast<char16_t>(kDigitPairs[pair]);
    x = q;
  }
  if (i == 1) out[0] = static_cast<char16_t>(u'0' + x);
}

// The 15-digit general form of a double written straight from its digits,
// for the values nearly every sheet holds: zero, whole numbers below 10^15,
// and values in the plain range whose 15 digits read back as the value.
// Returns the length written into out (room for kShortRoom), or -1 for the
// rest.
constexpr int kShortRoom = 24;
int WriteShortGeneral(double value, char16_t separator, char16_t* out) {
  if (value == 0) {
    out[0] = u'0';
    return 1;
  }
  const double magnitude = std::fabs(value);
  ShortDecimal d;
  if (magnitude >= 1 && magnitude < 1e15 && magnitude == static_cast<double>(static_cast<int64_t>(magnitude))) {
    d.digits = static_cast<uint64_t>(static_cast<int64_t>(magnitude));
    d.count = DigitCount(d.digits);
    d.exponent = d.count - 1;
  } else if (!FifteenDigitsFast(magnitude, d) || d.exponent < -4) {
    return -1;
  }
  char16_t* o = out;
  if (value < 0) *o++ = u'-';
  if (d.exponent >= 0) {
    const int whole = d.exponent + 1;
    if (d.count <= whole) {
      WriteDigits(o, d.digits, d.count);
      for (int k = d.count; k < whole; ++k) o[k] = u'0';
      o += whole;
    } else {
      // All digits one place on, then the whole part back over the gap.
      WriteDigits(o + 1, d.digits, d.count);
      for (int k = 0; k < whole; ++k) o[k] = o[k + 1];
      o[whole] = separator;
      o += d.count + 1;
    }
  } else {
    *o++ = u'0';
    *o++ = separator;
    for (int k = 0; k < -d.exponent - 1; ++k) *o++ = u'0';
    WriteDigits(o, d.digits, d.count);
    o += d.count;
  }
  return static_cast<int>(o - out);
}

template <class Real>
Decimal ToDecimal(Real magnitude, int digits) {
  std::array<char, 48> buf;
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific,
                                 digits - 1);
  return ParseScientific(buf.data(), res.ptr);
}

Decimal ParseScientific(const char* begin, const char* end) {
  Decimal d;
  const char* p = begin;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') d.digits[static_cast<size_t>(d.count++)] = *p;
  }
  ++p;  // 'e'
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
  int e = 0;
  for (; p < end; ++p) e = e * 10 + (*p - '0');
  d.exponent = negative ? -e : e;
  while (d.count > 1 && d.digits[static_cast<size_t>(d.count - 1)] == '0') --d.count;
  return d;
}

// Writes the general form of a finite, non-zero decimal into `out`.
template <class Out>
void WriteDecimal(Out& out, const Decimal& d, bool negative, QChar sep, int plainMax) {
  if (negative) out.push_back(u'-');
  auto digit = [&](int k) { return QChar(k < d.count ? d.digits[static_cast<size_t>(k)] : '0'); };
  if (d.exponent >= -4 && d.exponent <= plainMax) {
    if (d.exponent >= 0) {
      for (int k = 0; k <= d.exponent; ++k) out.push_back(digit(k));
      if (d.count > d.exponent + 1) {
        out.push_back(sep);
        for (int k = d.exponent + 1; k < d.count; ++k) out.push_back(digit(k));
      }
    } else {
      out.push_back(u'0');
      out.push_back(sep);
      for (int k = 0; k < -d.exponent - 1; ++k) out.push_back(u'0');
      for (int k = 0; k < d.count; ++k) out.push_back(digit(k));
    }
    return;
  }
  out.push_back(digit(0));
  if (d.count > 1) {
    out.push_back(sep);
    for (int k = 1; k < d.count; ++k) out.push_back(digit(k));
  }
  out.push_back(u'E');
  out.push_back(d.exponent < 0 ? u'-' : u'+');
  const int e = std::abs(d.exponent);
  if (e >= 100) out.push_back(QChar(u'0' + e / 100));
  out.push_back(QChar(u'0' + (e / 10) % 10));
  out.push_back(QChar(u'0' + e % 10));
}

template <class Real, class Out>
void WriteGeneral(Out& out, Real value, QChar sep, int digits, int plainMax) {
  if (value == 0) {
    out.push_back(u'0');
    return;
  }
  if (std::isnan(value) || std::isinf(value)) {
    // The forms the platform has always shown for these.
    if (std::isnan(value) || value < 0) out.push_back(u'-');
    out.push_back(u'1');
    out.push_back(sep);
    for (char c : std::string_view(std::isnan(value) ? "#IND" : "#INF")) out.push_back(QChar(c));
    return;
  }
  WriteDecimal(out, ToDecimal(std::fabs(value), digits), std::signbit(value), sep, plainMax);
}

// A fixed buffer of UTF-16 units with push_back, for building one number.
struct UnitBuffer {
  std::array<char16_t, 48> units;
  qsizetype size = 0;
  void push_back(QChar c) { units[static_cast<size_t>(size++)] = c.unicode(); }
};

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads &H… or &O… at text[pos] (pos at the '&'). Returns false when the
// text does not hold such a number there; `value` gets 0 when no digit
// follows the base letter.
bool ReadBasedNumber(QStringView text, qsizetype& pos, double& value) {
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
    if (acc > 0xFFFFFFFFull) throw Fault(err::Overflow);
  }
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
      for (; p < last; ++p) exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000);
      if (neg) exponent = -exponent;
    }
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

double LeadingNumber(QStringView input) {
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
  if (pos < text.size() && text[pos] == u'.') {
    ascii.push_back('.');
    ++pos;
    digits += TakeDigits(text, pos, ascii);
  }
  if (digits == 0) return 0;
  TakeExponent(text, pos, ascii);
  if (ascii[0] == '+') ascii.erase(0, 1);
  return ParseDecimal(ascii);
}

QString NumberToText(double value, QChar decimalSeparator) {
  char16_t units[kShortRoom];
  const int n = WriteShortGeneral(value, decimalSeparator.unicode(), units);
  if (n >= 0) return QString(reinterpret_cast<const QChar*>(units), n);
  UnitBuffer buf;
  WriteGeneral(buf, value, decimalSeparator, 15, 14);
  return QString(reinterpret_cast<const QChar*>(buf.units.data()), buf.size);
}

void AppendNumberText(QString& out, double value, QChar decimalSeparator) {
  char16_t units[kShortRoom];
  const int n = WriteShortGeneral(value, decimalSeparator.unicode(), units);
  if (n >= 0) {
    out.append(reinterpret_cast<const QChar*>(units), n);
    return;
  }
  UnitBuffer buf;
  WriteGeneral(buf, value, decimalSeparator, 15, 14);
  out.append(reinterpret_cast<const QChar*>(buf.units.data()), buf.size);
}

QString SingleToText(float value, QChar decimalSeparator) {
  UnitBuffer buf;
  WriteGeneral(buf, value, decimalSeparator, 7, 6);
  return QString(reinterpret_cast<const QChar*>(buf.units.data()), buf.size);
}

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
  if (std::isinf(single)) throw Fault(err::Overflow);
  return single;
}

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

}  // namespace tabulon::common
