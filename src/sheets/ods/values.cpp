/*
 * Stateless readings of cell text: repeat counts set how far the row reader advances, boolean text
 * gives a cell's value, and gathered paragraphs are matched against error names once the cell
 * ends.
 */
#include "sheets/ods/values.h"

#include <charconv>
#include <system_error>

namespace tabulon::sheets::ods {

bool BooleanOf(std::string_view v) {
  // Compared before white space is skipped, so " true" finds no digits below and is false.
  if (v == "true") return true;
  size_t i = 0;
  while (i < v.size() && IsXmlSpace(v[i])) ++i;
  const size_t start = i;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
  size_t digits = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) ++digits;
  if (i < v.size() && v[i] == '.')
    for (++i; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) ++digits;
  if (digits == 0) return false;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    // A separate index leaves i at the "e" unless a digit follows: "2em" is cut to "2", "1e3"
    // stays whole.
    size_t e = i + 1;
    if (e < v.size() && (v[e] == '+' || v[e] == '-')) ++e;
    if (e < v.size() && v[e] >= '0' && v[e] <= '9') {
      for (i = e; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
      }
    }
  }
  double number;
  // Past what a double holds LibreOffice reads no number either.
  return ReadDecimal(v.substr(start, i - start), number) == Decimal::Number && number != 0;
}

bool IsErrorText(std::string_view s) {
  static constexpr std::string_view kNames[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  for (std::string_view name : kNames)
    if (s == name) return true;
  // The size test comes first and keeps the indexes in range; "Err:5020" has eight bytes and
  // fails.
  return s.size() == 7 && s.substr(0, 4) == "Err:" && s[4] >= '0' && s[4] <= '9' && s[5] >= '0' && s[5] <= '9' &&
         s[6] >= '0' && s[6] <= '9';
}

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
  const std::string_view s = TrimXmlSpace(v);
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // Saturates instead of failing; EndRow cuts it to the rows left in the sheet.
  if (ec == std::errc::result_out_of_range) return UINT64_MAX;
  // Zero and partly numeric text such as "3x" count as 1, so EndRow moves nextRow_ on by at least
  // one.
  if (ec != std::errc() || p != s.data() + s.size() || n == 0) return 1;
  return n;
}

}  // namespace tabulon::sheets::ods
