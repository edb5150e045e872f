// Read access to one column of one sheet of a workbook: column A of the
// active sheet, as the window reads it, or the column and sheet a Selection
// names (the batch command's --column and --sheet).
//
// The format is told by the file's bytes: .xls (BIFF8/BIFF5 in an OLE2
// container), .xlsx/.xlsm/.xltx/.xltm (SpreadsheetML in a zip), .xlsb
// (BIFF12 in a zip), .ods/.ots (OpenDocument in a zip) and flat .fods. The
// source file is never written.
//
// Every failure raises a SourceFault: a common::Fault with a number and a
// Russian description that names the file and what is wrong with it, and
// the operation of the source that failed.
#pragma once

#include "common/fault.h"
#include "sheets/selection.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <memory>

namespace tabulon::sheets {

class WorkbookColumn;  // the column of the opened sheet, as a reader left it

// What the source was doing when it failed.
enum class SourceOperation {
  OpenFile,     // OpenWorkbook: the file opened and read as a workbook
  ActiveSheet,  // OpenWorkbook: its sheet taken (not a worksheet, or not there)
  ReadCell,     // CellText, CellIsEmpty
};

using SourceFault = common::OperationFault<SourceOperation>;

class SpreadsheetSource {
 public:
  enum class State { Idle, Open, PartlyOpen, Closed };

  // `locale` renders numbers (its decimal separator) and dates (its short
  // date and time formats) in CellText.
  explicit SpreadsheetSource(QLocale locale);
  ~SpreadsheetSource();
  SpreadsheetSource(const SpreadsheetSource&) = delete;
  SpreadsheetSource& operator=(const SpreadsheetSource&) = delete;

  // Opens the workbook (OpenFile fails: no such file, not a workbook,
  // corrupt, unsupported format, password-protected) and takes its active
  // sheet, or the sheet `selection` names (ActiveSheet fails: not a
  // worksheet; a named sheet the workbook does not have, with the sheets it
  // has listed), to read the selection's column.
  void OpenWorkbook(const QString& path, const Selection& selection = {});

  // The text of the column in `row` (1-based): a number in 15-digit general
  // form with the locale's separator, text unchanged, "" for an empty cell,
  // a formula's cached result, "True"/"False", a date-formatted number as the
  // locale's short date (and time). An error value is a type mismatch (13);
  // a formula saved without its result is a failure that says so.
  QString CellText(int32_t row);
  // The same text into `out`, reusing its buffer (the form for a loop over
  // every row).
  void CellText(int32_t row, QString& out);

  // The same test as CellText(row).isEmpty() (raising the same faults),
  // without building the text.
  bool CellIsEmpty(int32_t row);

  // Closes the workbook; the source is Closed until ShutDown.
  void CloseWorkbook() noexcept;

  // Releases everything; any time, any number of times.
  void ShutDown() noexcept;

  State state() const noexcept { return state_; }

 private:
  QLocale locale_;
  State state_ = State::Idle;
  std::unique_ptr<WorkbookColumn> column_;
};

}  // namespace tabulon::sheets
