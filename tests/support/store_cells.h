// Reading a column store's cells in tests: the number a cell holds however
// the reader kept it (a NumberText cell holds the workbook's own text).
#pragma once

#include "sheets/column_store.h"

#include <charconv>
#include <optional>

namespace tabulon::support {

// The number of a Number, Date or NumberText cell; none for the others.
inline std::optional<double> NumberOf(const sheets::Cell& cell) {
  if (cell.kind == sheets::CellKind::Number || cell.kind == sheets::CellKind::Date) return cell.number;
  if (cell.kind != sheets::CellKind::NumberText) return std::nullopt;
  double v = 0;
  std::from_chars(cell.inlineText(), cell.inlineText() + cell.code, v);
  return v;
}

// The kind as the workbook has it: a number kept as its text is a number.
inline sheets::CellKind ReadKind(const sheets::Cell& cell) {
  return cell.kind == sheets::CellKind::NumberText ? sheets::CellKind::Number : cell.kind;
}

}  // namespace tabulon::support
