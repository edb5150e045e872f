/*
 * Stateless helpers that turn text from an ODS document into lengths, numbers, durations in days
 * and repeat counts, and test for error texts and certain element names. The two parsers report
 * rejected text by returning false, while RepeatOf has no failure result and falls back to 1.
 */
#include "sheets/ods_values.h"

#include <charconv>
#include <system_error>

namespace tabulon::sheets::ods {

size_t Utf16Units(const char* p, size_t n) {
  size_t units = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    // Continuation bytes (10xxxxxx) add nothing, so each lead byte counts one. Leads from 0xF0 up
    // start characters that need a surrogate pair and count one more: F0 9F 98 80 gives 2.
    units += (b & 0xC0) != 0x80;
    units += b >= 0xF0;
  }
  return units;
}

bool ParseValue(std::string_view s, double& out) {
  s = Trim(s);
  // from_chars accepts a leading minus but no plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used up. On "12abc" this returns false although out already holds 12.
  if (p != s.data() + s.size()) return false;
  if (ec == std::errc()) return true;
  if (ec != std::errc::result_out_of_range) return false;
  // Out of range: too small is zero (with its sign), too large is no number
  // a cell holds.
  const bool negative = s.front() == '-';
  // from_chars reports both extremes with the same code and leaves out unchanged, so the text
  // decides: 1e-400 becomes 0, 1e400 is refused.
  const size_t e = s.find_first_of("eE");
  bool tiny;
  if (e != std::string_view::npos) {
    tiny = e + 1 < s.size() && s[e + 1] == '-';
  } else {
    std::string_view whole = negative ? s.substr(1) : s;
    whole = whole.substr(0, whole.find('.'));
    tiny = whole.find_first_not_of('0') == std::string_view::npos;
  }
  if (!tiny) return false;
  out = negative ? -0.0 : 0.0;
  return true;
}

bool ParseDuration(std::string_view s, double& days) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() != 'P') return false;
  s.remove_prefix(1);
  bool time = false, any = false;
  double seconds = 0;
  while (!s.empty()) {
    if (s.front() == 'T') {
      if (time) return false;
      time = true;
      s.remove_prefix(1);
      continue;
    }
    size_t n = 0;
    while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.')) ++n;
    if (n == 0 || n == s.size()) return false;
    double v;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + n, v);
    if (ec != std::errc() || p != s.data() + n) return false;
    const char unit = s[n];
    // Units are tied to their side of the T, so an M before it is refused rather than read as
    // minutes. PT36H sums to 129600 seconds, which is 1.5 days.
    if (!time && unit == 'D') seconds += v * 86400;
    else if (time && unit == 'H') seconds += v * 3600;
    else if (time && unit == 'M') seconds += v * 60;
    else if (time && unit == 'S') seconds += v;
    else return false;
    any = true;
    s.remove_prefix(n + 1);
  }
  // Refuses "P" and "PT", which name no amount. days is written only after this point.
  if (!any) return false;
  days = (negative ? -seconds : seconds) / 86400.0;
  return true;
}

bool IsErrorText(std::string_view s) {
  static constexpr std::string_view kNames[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  for (std::string_view name : kNames)
    if (s == name) return true;
  return s.size() == 7 && s.substr(0, 4) == "Err:" && s[4] >= '0' && s[4] <= '9' && s[5] >= '0' && s[5] <= '9' &&
         s[6] >= '0' && s[6] <= '9';
}

// Names are compared exactly and without a namespace prefix, so "draw:frame" would not match.
bool IsForeignText(std::string_view local) {
  static constexpr std::string_view kNames[] = {
      "annotation", "note-body", "ruby-text", "frame",   "custom-shape", "rect",    "line",
      "polyline",   "polygon",   "path",      "circle",  "ellipse",      "g",       "connector",
      "caption",    "measure",   "control",   "regular-polygon", "page-thumbnail", "text-box"};
  for (std::string_view name : kNames)
    if (local == name) return true;
  return false;
}

uint64_t RepeatOf(std::string_view v) {
  if (!v.data()) return 1;
  uint64_t n = 0;
  const std::string_view s = Trim(v);
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // Saturates instead of failing, so adding to the result can wrap around.
  if (ec == std::errc::result_out_of_range) return UINT64_MAX;
  if (ec != std::errc() || p != s.data() + s.size() || n == 0) return 1;
  return n;
}

}  // namespace tabulon::sheets::ods
