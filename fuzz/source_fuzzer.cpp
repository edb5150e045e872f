// A workbook through the spreadsheet source's whole path, as the run takes it:
// open, count the values with CellIsEmpty, the text of every value and of the
// rows after them, then a row far away and the first row again (which may
// make the reader read the sheet once more from there). The input's size
// picks what is read: column A of the active sheet, or another column of the
// active sheet, of the second sheet or of a sheet by name (--column, --sheet).
//
// Built once per format (TABULON_FUZZ_FILE names the input file: its
// extension is what a user's file would have; the format is told by the
// bytes). A fault is the expected end of a bad workbook, but it keeps the
// source's promises: an open fails as a workbook error (or, for a sheet
// asked for that is not there, error 9) that names the file, a cell fails as
// a type mismatch or workbook error that names its cell.
#include "fuzz_support.h"

#include "common/fault.h"
#include "sheets/spreadsheet_source.h"

#include <QLocale>
#include <QString>

#include <cstdint>

namespace {

using tabulon::common::Fault;
using tabulon::sheets::SourceFault;
using tabulon::sheets::SourceOperation;
using tabulon::fuzz::Broken;
namespace err = tabulon::common::err;

// The rows after the count that the run reads (the last table row).
constexpr int32_t kRowsAfter = 62;
constexpr int32_t kLastRow = 1048576;

// What the input's size picks.
tabulon::sheets::Selection Selected(size_t size) {
  switch (size % 4) {
    case 1: return {QString(), 2};
    case 2: return {QStringLiteral("2"), 3};
    case 3: return {QStringLiteral("лист1"), 27};
    default: return {};
  }
}

void CheckOpenFault(const SourceFault& fault, const tabulon::sheets::Selection& selection) {
  if (fault.operation() != SourceOperation::OpenFile && fault.operation() != SourceOperation::ActiveSheet)
    Broken("an open fault of another operation", fault.what());
  // A sheet asked for that is not there: error 9 where the sheet is taken.
  const bool missing = !selection.sheet.isEmpty() && fault.operation() == SourceOperation::ActiveSheet &&
                       fault.number() == err::SubscriptOutOfRange;
  if (fault.number() != err::Workbook && !missing) Broken("an open fault that is no workbook error", fault.what());
  if (!fault.description().contains(QStringLiteral(TABULON_FUZZ_FILE)))
    Broken("an open fault that does not name the file", fault.what());
}

void CheckCellFault(const Fault& fault, int32_t row, int32_t column) {
  if (fault.number() != err::TypeMismatch && fault.number() != err::Workbook)
    Broken("a cell fault that is neither a type mismatch nor a workbook error", fault.what());
  const QString cell = tabulon::sheets::CellName(column, row);
  if (fault.number() == err::TypeMismatch && !fault.description().contains(cell))
    Broken("a cell fault that does not name its cell " + cell.toStdString(), fault.what());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tabulon::fuzz::InputFile file(TABULON_FUZZ_FILE);
  file.Write(data, size);
  const QString path = QString::fromStdString(file.path());

  tabulon::sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
  const tabulon::sheets::Selection selection = Selected(size);
  try {
    source.OpenWorkbook(path, selection);
  } catch (const SourceFault& fault) {
    CheckOpenFault(fault, selection);
    return 0;
  }
  if (source.state() != tabulon::sheets::SpreadsheetSource::State::Open) Broken("opened, but the source is not open");

  int32_t count = 0;
  try {
    while (count < kLastRow && !source.CellIsEmpty(count + 1)) ++count;
  } catch (const Fault& fault) {
    CheckCellFault(fault, count + 1, selection.column);
    return 0;
  }
  QString first;
  int32_t row = 1;
  try {
    for (; row <= count; ++row) {
      const QString text = source.CellText(row);
      if (text.isEmpty()) Broken("CellText empty where CellIsEmpty said a value", "row " + std::to_string(row));
      if (row == 1) first = text;
    }
  } catch (const Fault& fault) {
    Broken("CellText failed on a row CellIsEmpty took", "row " + std::to_string(row) + ": " + fault.what());
  }
  // Rows that may fail (an error value past the first empty row); a fault is
  // all right as long as it keeps its promise.
  auto probe = [&](int32_t r) {
    try {
      (void)source.CellText(r);
    } catch (const Fault& fault) {
      CheckCellFault(fault, r, selection.column);
    }
  };
  for (int32_t r = count + 1; r <= count + kRowsAfter; ++r) probe(r);
  // A row the input picks, then the first one again: the same text as before.
  probe(1 + static_cast<int32_t>((size * 2654435761u) % kLastRow));
  if (count > 0) {
    try {
      if (source.CellText(1) != first) Broken("row 1 reads differently the second time");
    } catch (const Fault& fault) {
      Broken("row 1 fails the second time", fault.what());
    }
  }

  source.CloseWorkbook();
  source.ShutDown();
  return 0;
}
