/*
 * Turns what a user asks for into a column number and a sheet index, and numbers back into the
 * names that messages show. A SheetFinder reads the sheet text once, on construction, as the
 * active sheet, a position or a name, and Find tries them in that order. When none fits, the names
 * go through a SheetList into MissingSheet.
 */
#include "sheets/selection.h"

#include "sheets/workbook_budgets.h"

#include <algorithm>

namespace tabulon::sheets {

QString ColumnName(int32_t column) {
  QString letters;
  // Letters have no zero digit, hence the n - 1: 28 gives B, then 27 / 26 = 1 gives A, so "AB".
  // Zero or less gives empty text.
  for (int64_t n = column; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + static_cast<char16_t>((n - 1) % 26)));
  return letters;
}

QString CellName(int32_t column, int64_t row) { return ColumnName(column) + QString::number(row); }

std::optional<int32_t> ColumnNamed(QStringView text) {
  if (text.isEmpty()) return std::nullopt;
  const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  int64_t n = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (digits) {
      n = n * 10 + (u - u'0');
    } else if (u >= u'A' && u <= u'Z') {
      n = n * 26 + (u - u'A' + 1);
    } else if (u >= u'a' && u <= u'z') {
      n = n * 26 + (u - u'a' + 1);
    } else {
      return std::nullopt;
    }
    // Checked after every character, so long input stops before n can overflow; leading zeros
    // still pass.
    if (n > kSheetColumns) return std::nullopt;
  }
  if (n < 1) return std::nullopt;
  return static_cast<int32_t>(n);
}

void SheetList::Add(std::string_view name) {
  if (count_++ >= kListed) return;
  size_t cut = std::min(name.size(), kNameBytes);
  if (cut < name.size())
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  names_.emplace_back(name.substr(0, cut));
}

SheetFinder::SheetFinder(const Selection& selection)
    : active_(selection.sheet.isEmpty()), name_(selection.sheet.toStdString()), text_(selection.sheet) {
  // A position is at most the sheets a workbook may hold; past that the
  // digits can only be a name.
  size_t n = 0;
  for (QChar c : text_) {
    // n is tested before it grows, which bounds it; a last digit that passes the limit is caught
    // after the loop.
    if (c < u'0' || c > u'9' || n > kMaxSheets) {
      n = 0;
      break;
    }
    n = n * 10 + (c.unicode() - u'0');
  }
  position_ = n <= kMaxSheets ? n : 0;
}

bool SheetFinder::Names(std::string_view name) const {
  if (name == name_) return true;
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).compare(text_, Qt::CaseInsensitive) == 0;
}

size_t SheetFinder::Find(const std::vector<std::string>& names, size_t active) const {
  if (active_) return active;
  if (position_ >= 1 && position_ <= names.size()) return position_ - 1;
  for (size_t i = 0; i < names.size(); ++i)
    if (Names(names[i])) return i;
  SheetList list;
  for (const std::string& name : names) list.Add(name);
  throw MissingSheet(std::move(list));
}

}  // namespace tabulon::sheets
