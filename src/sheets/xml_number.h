// Numbers in SpreadsheetML text and attributes, shared by the workbook parts
// and the sheet handler. Inline, because the sheet handler parses a number for
// nearly every cell of column A.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabulon::sheets {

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
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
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

// A decimal number, white space and a leading '+' allowed. A magnitude out of
// range reports success and leaves `out` as it was. Inlined by force: it runs
// for nearly every cell, and its plain path is shorter than a call.
[[gnu::always_inline]] inline bool ParseDouble(std::string_view s, double& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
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
      return true;
    }
  }
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return (ec == std::errc() || ec == std::errc::result_out_of_range) && p == s.data() + s.size();
}

}  // namespace tabulon::sheets
