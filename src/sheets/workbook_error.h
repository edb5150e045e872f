// What a reader found wrong with a workbook file. The spreadsheet source turns
// it into a Fault whose description names the file.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace tabulon::sheets {

enum class Problem {
  NotWorkbook,   // not a spreadsheet at all (other bytes, a zip of something else)
  Corrupt,       // a workbook whose structure is broken
  CutOff,        // a workbook that ends too early
  TooLarge,      // declared or inflated sizes beyond what a workbook holds
  OldBiff,       // Excel 2.x–4.0 (BIFF2–4)
  Html,          // an HTML page saved under a workbook name
  XmlSpreadsheet,  // SpreadsheetML 2003 or other XML saved under a workbook name
  Password,      // encrypted with a password other than Excel's built-in one
  EncryptedOds,  // an OpenDocument spreadsheet saved with a password
  LongText,      // a cell of the column read whose text is longer than a cell holds
  HugeNumber,    // a number of the column read beyond what a double holds (1e309)
  // More of something than a real workbook holds (workbook_budgets.h):
  TooManyParts,       // of a zip package
  TooManySheets,
  TooManyRelationships,
  TooManyCellFormats,
  TooManyNumberFormats,
  TooManyStrings,     // shared strings, by count or by their text
  TooMuchSheetText,   // the text of the column's own cells
  TooDeep,            // XML elements nested deeper than any part nests them
  TooManyElements,    // more XML elements in one part than a real one has
};

class WorkbookError : public std::exception {
 public:
  // `row`: the row of the column read the problem is in, when it is in one (0: none).
  WorkbookError(Problem problem, std::string detail = {}, int64_t row = 0)
      : problem_(problem), detail_(std::move(detail)), row_(row) {}
  Problem problem() const noexcept { return problem_; }
  const std::string& detail() const noexcept { return detail_; }
  int64_t row() const noexcept { return row_; }
  const char* what() const noexcept override { return detail_.c_str(); }

 private:
  Problem problem_;
  std::string detail_;
  int64_t row_;
};

[[noreturn]] inline void Corrupt(std::string detail) { throw WorkbookError(Problem::Corrupt, std::move(detail)); }
[[noreturn]] inline void CutOff(std::string detail) { throw WorkbookError(Problem::CutOff, std::move(detail)); }

}  // namespace tabulon::sheets
