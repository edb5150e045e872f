// Read access to column A of the active sheet of one workbook.
//
// The format is told by the file's bytes: .xls (BIFF8/BIFF5 in an OLE2
// container), .xlsx/.xlsm/.xltx/.xltm (SpreadsheetML in a zip), .xlsb
// (BIFF12 in a zip), .ods/.ots (OpenDocument in a zip) and flat .fods. The
// source file is never written.
//
// Every failure raises tabulon::Fault with a number and a Russian
// description that names the file and what is wrong with it; the caller's
// trap reports it with the caller's step.
#pragma once

#include "common/fault.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <memory>

namespace tabulon::sheets {

class WorkbookColumn;  // column A of the opened sheet, as a reader left it

class SpreadsheetSource {
 public:
  enum class State { Idle, Open, PartlyOpen, Closed };

  // `locale` renders numbers (its decimal separator) and dates (its short
  // date and time formats) in CellText.
  explicit SpreadsheetSource(QLocale locale);
  ~SpreadsheetSource();
  SpreadsheetSource(const SpreadsheetSource&) = delete;
  SpreadsheetSource& operator=(const SpreadsheetSource&) = delete;

  // Steps 28–31: 28 start, 29 hide, 30 open the workbook (not a workbook,
  // corrupt, unsupported format, password-protected), 31 take the active
  // sheet (not a worksheet). `at` is advanced as the steps begin.
  void OpenWorkbook(const QString& path, common::Steps& at);

  // The text of column A in `row` (1-based): a number in 15-digit general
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

  // Steps 93 (close) and 94 (quit).
  void CloseWorkbook(common::Steps& at);

  // Releases everything; any time, any number of times.
  void ShutDown();

  State state() const noexcept { return state_; }

 private:
  QLocale locale_;
  State state_ = State::Idle;
  std::unique_ptr<WorkbookColumn> column_;
};

}  // namespace tabulon::sheets
