// Reading a workbook's column A (or the column and sheet of a selection)
// through SpreadsheetSource the way the run does: open, count with
// CellIsEmpty, then CellText for every value into one buffer; each text is
// also asked for as a new string, which must be the same.
#pragma once

#include "sheets/spreadsheet_source.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

namespace tabulon::sheets {

// A failed operation as a test's message names it.
inline void PrintTo(SourceOperation operation, std::ostream* os) {
  switch (operation) {
    case SourceOperation::OpenFile: *os << "OpenFile"; return;
    case SourceOperation::ActiveSheet: *os << "ActiveSheet"; return;
    case SourceOperation::ReadCell: *os << "ReadCell"; return;
  }
  *os << "SourceOperation(" << static_cast<int>(operation) << ")";
}

}  // namespace tabulon::sheets

namespace tabulon::support {

struct ColumnRead {
  bool opened = false;
  std::optional<common::Fault> fault;  // the first fault
  std::optional<sheets::SourceOperation> openFailure = {};  // the part of the opening that failed
  int32_t faultRow = 0;        // row of a cell fault
  QStringList values;          // values before the fault or the first empty cell
  QStringList returned;        // the same, as CellText(row) returns them
};

inline ColumnRead ReadColumn(const QString& path, const QLocale& locale, int32_t extraRows = 62,
                             const sheets::Selection& selection = {}) {
  ColumnRead out;
  sheets::SpreadsheetSource source(locale);
  try {
    source.OpenWorkbook(path, selection);
  } catch (const sheets::SourceFault& fault) {
    out.fault = fault;
    out.openFailure = fault.operation();
    return out;
  }
  out.opened = true;
  int32_t count = 0;
  try {
    while (!source.CellIsEmpty(count + 1)) ++count;
  } catch (const common::Fault& fault) {
    out.fault = fault;
    out.faultRow = count + 1;
  }
  QString buffer;
  for (int32_t row = 1; row <= count; ++row) {
    source.CellText(row, buffer);
    out.values << buffer;
    out.returned << source.CellText(row);
  }
  // The run also reads a few rows after the count; they must not fail unless
  // they hold an error.
  if (!out.fault) {
    for (int32_t row = count + 1; row <= count + extraRows; ++row) {
      try {
        (void)source.CellText(row);
      } catch (const common::Fault&) {
      }
    }
  }
  source.CloseWorkbook();
  source.ShutDown();
  return out;
}

}  // namespace tabulon::support
