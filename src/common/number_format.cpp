// Numbers written as text: the 15-digit general form of a double (with a
// fast path for the common short values) and the 7-digit form of a single.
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

}  // namespace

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

void SetNumberText(QString& out, double value, QChar decimalSeparator) {
  if (out.capacity() < kShortRoom || !out.isDetached()) {
    QString own;
    own.reserve(2 * kShortRoom);
    out.swap(own);
  }
  out.resize(kShortRoom);
  const int n = WriteShortGeneral(value, decimalSeparator.unicode(), reinterpret_cast<char16_t*>(out.data()));
  if (n >= 0) {
    out.resize(n);
    return;
  }
  UnitBuffer buf;
  WriteGeneral(buf, value, decimalSeparator, 15, 14);
  out.resize(buf.size);
  std::copy(buf.units.data(), buf.units.data() + buf.size, reinterpret_cast<char16_t*>(out.data()));
}

QString SingleToText(float value, QChar decimalSeparator) {
  UnitBuffer buf;
  WriteGeneral(buf, value, decimalSeparator, 7, 6);
  return QString(reinterpret_cast<const QChar*>(buf.units.data()), buf.size);
}

}  // namespace tabulon::common
