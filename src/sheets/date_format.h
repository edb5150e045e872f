// Which number formats show a date or a time, and the cell-format table that
// tells a reader whether a number cell holds a date.
#pragma once

#include "sheets/package/xml_number.h"
#include "sheets/workbook_budgets.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabulon::sheets {

// Excel's built-in format ids that show a date or a time (14–22, 45–47 and
// the East Asian and Thai ids).
bool IsBuiltinDateFormat(uint32_t id);

// Whether a format code shows a date or time: quoted text, escapes, fill and
// padding characters and bracketed colours/locales are ignored (elapsed-time
// brackets [h] [m] [s] count); the first section decides.
bool IsDateFormatCode(std::string_view code);

// Format ids and cell formats of one workbook.
class DateStyles {
 public:
  // Past kMaxNumberFormats / kMaxCellFormats the workbook has too many. Every
  // format counts, a repeated id too: millions of one format are as far
  // from a real workbook as millions of different ones.
  void AddFormat(uint32_t id, std::string_view code) {
    if (++formats_ > kMaxNumberFormats) throw WorkbookError(Problem::TooManyNumberFormats, "number formats");
    custom_[id] = IsDateFormatCode(code);
  }
  void AddCellFormat(uint32_t formatId) {
    if (xfFormat_.size() >= kMaxCellFormats) throw WorkbookError(Problem::TooManyCellFormats, "cell formats");
    xfFormat_.push_back(formatId);
  }
  // Resolves every cell format once all formats are known.
  void Resolve();
  bool IsDate(uint32_t xf) const { return xf < xfIsDate_.size() && xfIsDate_[xf]; }
  size_t cellFormats() const { return xfFormat_.size(); }

 private:
  size_t formats_ = 0;
  std::unordered_map<uint32_t, bool> custom_;
  std::vector<uint32_t> xfFormat_;
  std::vector<uint8_t> xfIsDate_;
};

// An ISO 8601 date or date-time ("2017-03-16", "2017-03-16T10:20:30.5") as a
// serial day number of the 1900 system (or the 1904 system); false when the
// text is no such date.
bool IsoDateToSerial(std::string_view text, bool date1904, double& serial);

// An ISO 8601 duration in days: OpenDocument's office:time-value
// ("PT13H45M30S", "PT36H05M00.5S", "-P1DT2H") and the time of a Strict
// SpreadsheetML date cell ("PT24H0M0.000S"); NotNumber for what is not one
// (years and months have no fixed length), TooLarge past what a double holds.
Decimal ParseDuration(std::string_view s, double& days);

}  // namespace tabulon::sheets
