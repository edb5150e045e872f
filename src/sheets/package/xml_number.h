// Numbers in SpreadsheetML text and attributes, shared by the workbook parts
// and the sheet handler. Inline, because the sheet handler parses a number for
// nearly every cell of the column read.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabulon::sheets {

// XML's white space: space, TAB, line feed, carriage return.
[[gnu::always_inline]] inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// `s` without the white space around it.
[[gnu::always_inline]] inline std::string_view TrimXmlSpace(std::string_view s) {
  while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Unsigned decimal digits, white space around them allowed.
inline bool ParseUnsigned(std::string_view s, uint64_t& out) {
  // Plain digits, as nearly every number is written.
  if (!s.empty() && s.size() <= 19) {
    uint64_t v = 0;
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + static_cast<uint64_t>(s[i] - '0');
    if (i == s.size()) {
      out = v;
      return true;
    }
  }
  s = TrimXmlSpace(s);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// An attribute's unsigned value, or `fallback` when it is missing, not a
// number or past 32 bits.
inline uint32_t UnsignedOr(const char* v, uint32_t fallback) {
  uint64_t out;
  if (!v || !ParseUnsigned(v, out) || out > UINT32_MAX) return fallback;
  return static_cast<uint32_t>(out);
}

// Attribute values as views; a missing attribute is a view without data.
inline uint32_t UnsignedOr(std::string_view v, uint32_t fallback) {
  uint64_t out;
  if (!v.data() || !ParseUnsigned(v, out) || out > UINT32_MAX) return fallback;
  return static_cast<uint32_t>(out);
}

// What a decimal text holds.
enum class Decimal {
  Number,
  NotNumber,
  TooLarge,  // a magnitude past the largest double (1e309, 1.7976931348623159e308)
};

// A decimal text that std::from_chars found out of range, `s` without white
// space and '+': a magnitude too small for a double is 0 with its sign, as
// Excel reads it; one too large is no number a cell holds. Which of the two
// is told by the place of the first significant digit and the exponent
// (from_chars leaves `out` as it was either way).
[[gnu::noinline, gnu::cold]] inline Decimal OutOfRange(std::string_view s, double& out) {
  const bool negative = !s.empty() && s.front() == '-';
  size_t i = negative ? 1 : 0;
  // Digits before the point, or minus the zeros between the point and the
  // first significant digit: the magnitude is about 10^(place + exponent).
  int64_t place = 0;
  bool significant = false, point = false;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    const char c = s[i];
    if (c == '.') point = true;
    else if (c != '0' || significant) {
      significant = true;
      if (!point) ++place;
      if (point) break;
    } else if (point) {
      --place;  // a zero between the point and the first significant digit
    }
  }
  while (i < s.size() && s[i] != 'e' && s[i] != 'E') ++i;
  int64_t exponent = 0;
  if (i < s.size()) {
    ++i;
    const bool down = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    for (; i < s.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (s[i] - '0'), 1'000'000'000);
    if (down) exponent = -exponent;
  }
  if (place + exponent > 0) return Decimal::TooLarge;
  out = negative ? -0.0 : 0.0;
  return Decimal::Number;
}

// A decimal number, white space and a leading '+' allowed; out of range as
// OutOfRange says. Inlined by force: it runs for nearly every cell, and its
// plain path is shorter than a call.
[[gnu::always_inline]] inline Decimal ReadDecimal(std::string_view s, double& out) {
  s = TrimXmlSpace(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return Decimal::NotNumber;
  // Plain decimals of up to 15 digits: digits and a power of ten up to 22
  // are both exact doubles, so one multiplication or division rounds
  // exactly as a full conversion would.
  {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t i = 0;
    const bool negative = s[0] == '-';
    if (negative) ++i;
    uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    bool point = false, plain = i < s.size();
    for (; i < s.size(); ++i) {
      const char c = s[i];
      if (c >= '0' && c <= '9') {
        if (digits > 0 || c != '0') ++digits;
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        if (point) ++scale;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        plain = false;
        break;
      }
    }
    if (plain && digits <= 15 && scale <= 22 && !(point && s.size() == 1 + (negative ? 1u : 0u))) {
      const double m = static_cast<double>(mantissa);
      out = scale ? m / kPow10[scale] : m;
      if (negative) out = -out;
      return Decimal::Number;
    }
  }
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (p != s.data() + s.size()) return Decimal::NotNumber;
  // from_chars also takes "inf" and "nan", which no cell holds.
  if (ec == std::errc())
    return std::isfinite(out) ? Decimal::Number : std::isinf(out) ? Decimal::TooLarge : Decimal::NotNumber;
  if (ec == std::errc::result_out_of_range) return OutOfRange(s, out);
  return Decimal::NotNumber;
}

}  // namespace tabulon::sheets
