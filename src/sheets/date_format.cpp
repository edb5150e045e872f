/*
 * Decides whether a number cell holds a date, and turns ISO dates and durations into day counts. A
 * cell format's answer comes from scanning its custom format code, or else from the built-in id
 * ranges, and Resolve stores it per cell format for IsDate to look up. Resolve must run after the
 * formats and cell formats are added, since IsDate answers false for an index past the resolved
 * table.
 */
#include "sheets/date_format.h"

#include <QDate>

#include <cctype>
#include <cmath>

namespace tabulon::sheets {

bool IsBuiltinDateFormat(uint32_t id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58) ||
         (id >= 71 && id <= 81);
}

bool IsDateFormatCode(std::string_view code) {
  size_t i = 0;
  const size_t n = code.size();
  while (i < n) {
    char c = code[i];
    if (c == ';') break;  // only the first section matters
    if (c == '"') {
      size_t close = code.find('"', i + 1);
      i = close == std::string_view::npos ? n : close + 1;
      continue;
    }
    // The character after each of these is a literal, a width or a fill, so the d in "0_d" is no
    // day. The step may pass n, which the loop condition absorbs.
    if (c == '\\' || c == '_' || c == '*') {
      i += 2;
      continue;
    }
    if (c == '[') {
      size_t close = code.find(']', i + 1);
      // An unclosed bracket runs to the end of the code, so "[h" still counts as elapsed time
      // while "[Red]" and "[]" do not.
      std::string_view inside = code.substr(i + 1, (close == std::string_view::npos ? n : close) - i - 1);
      bool elapsed = !inside.empty();
      for (char k : inside) {
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(k)));
        if (l != 'h' && l != 'm' && l != 's') elapsed = false;
      }
      if (elapsed) return true;
      i = close == std::string_view::npos ? n : close + 1;
      continue;
    }
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') {
      // "General" has none of these letters; "Red"-like words only appear in brackets.
      return true;
    }
    ++i;
  }
  return false;
}

void DateStyles::Resolve() {
  xfIsDate_.resize(xfFormat_.size());
  for (size_t i = 0; i < xfFormat_.size(); ++i) {
    uint32_t id = xfFormat_[i];
    auto found = custom_.find(id);
    // A workbook's own code wins over the built-in meaning: id 14 defined as "0.00" is a plain
    // number.
    xfIsDate_[i] = found != custom_.end() ? found->second : IsBuiltinDateFormat(id);
  }
}

namespace {

// On failure value may hold a partial number, so callers use it only after true.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool IsoDateToSerial(std::string_view text, bool date1904, double& serial) {
  int y, m, d;
  // The length test must stay ahead of text[4] and text[7], which it keeps in bounds.
  if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, m) || text[7] != '-' ||
      !Digits(text, 8, 2, d))
    return false;
  QDate date(y, m, d);
  if (!date.isValid()) return false;
  double seconds = 0;
  if (text.size() > 10 && (text[10] == 'T' || text[10] == ' ')) {
    int hh = 0, mm = 0, ss = 0;
    if (!Digits(text, 11, 2, hh) || text.size() < 16 || text[13] != ':' || !Digits(text, 14, 2, mm)) return false;
    size_t at = 16;
    if (at < text.size() && text[at] == ':') {
      if (!Digits(text, at + 1, 2, ss)) return false;
      at += 3;
    }
    seconds = hh * 3600.0 + mm * 60.0 + ss;
    if (at < text.size() && text[at] == '.') {
      double scale = 0.1;
      for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, scale /= 10)
        seconds += (text[at] - '0') * scale;
    }
  }
  qint64 days;
  if (date1904) {
    days = QDate(1904, 1, 1).daysTo(date);
  } else if (date < QDate(1900, 3, 1)) {
    days = QDate(1899, 12, 31).daysTo(date);
  } else {
    // Serial 60 is Excel's nonexistent 29 February 1900, so the base moves back a day from March:
    // 28 February gives 59, 1 March gives 61.
    days = QDate(1899, 12, 30).daysTo(date);
  }
  serial = static_cast<double>(days) + seconds / 86400.0;
  return true;
}

Decimal ParseDuration(std::string_view s, double& days) {
  s = TrimXmlSpace(s);
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() != 'P') return Decimal::NotNumber;
  s.remove_prefix(1);
  bool time = false, any = false;
  double seconds = 0;
  while (!s.empty()) {
    if (s.front() == 'T') {
      if (time) return Decimal::NotNumber;
      time = true;
      s.remove_prefix(1);
      continue;
    }
    size_t n = 0;
    while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.')) ++n;
    // A number needs a unit after it and a unit a number before it.
    if (n == 0 || n == s.size()) return Decimal::NotNumber;
    double v;
    const Decimal read = ReadDecimal(s.substr(0, n), v);
    if (read != Decimal::Number) return read;
    const char unit = s[n];
    // M counts only after T, as minutes; before it, it would be months. "PT36H05M00.5S" sums to
    // 129900.5 seconds.
    if (!time && unit == 'D') seconds += v * 86400;
    else if (time && unit == 'H') seconds += v * 3600;
    else if (time && unit == 'M') seconds += v * 60;
    else if (time && unit == 'S') seconds += v;
    else return Decimal::NotNumber;
    any = true;
    s.remove_prefix(n + 1);
  }
  if (!any) return Decimal::NotNumber;
  // Finite parts can still add up to infinity.
  if (!std::isfinite(seconds)) return Decimal::TooLarge;
  days = (negative ? -seconds : seconds) / 86400.0;
  return Decimal::Number;
}

}  // namespace tabulon::sheets
