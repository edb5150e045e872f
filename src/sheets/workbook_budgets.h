// What a workbook may hold, for every list and text a reader keeps from it:
// sized from what a real workbook can hold (Excel's own limits) and from what
// the table can use, so that a hostile file fails quickly with a message
// that names what it has too much of, rather than taking the machine's
// memory or minutes.
#pragma once

#include "sheets/workbook_error.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabulon::sheets {

// The rows of a sheet (Excel 2007 on, LibreOffice 7.4 on): rows past it are
// no part of the sheet, and a reader stops there.
inline constexpr int64_t kSheetRows = 1048576;

// The text of one cell, in UTF-16 code units: Excel's 32,767 characters.
inline constexpr size_t kMaxCellUnits = 32767;
// UTF-8 takes at most three bytes a UTF-16 unit: past this a cell's text is
// too long whatever its characters.
inline constexpr size_t kMaxCellBytes = 3 * kMaxCellUnits;
// SpreadsheetML text before its _xHHHH_ escapes are decoded: seven bytes
// may stand for one, so past this the decoded text is too long as well.
inline constexpr size_t kMaxRawCellBytes = 7 * (kMaxCellBytes + 1);

// The text a sheet's own cells of the column read keep (inline strings, formula
// strings, .xls labels, .xlsb cell strings): the table takes at most
// DocumentModel::kMaxTableText UTF-16 units (75 MB of UTF-8 at the most), and
// the rows read past the column's end hold a little more.
inline constexpr size_t kMaxSheetTextBytes = size_t{96} << 20;

// Shared strings: 16 M of them, 256 MB of text (a full sheet of distinct
// 30-character strings in each of eight columns).
inline constexpr size_t kMaxStrings = size_t{1} << 24;
inline constexpr size_t kMaxStringBytes = size_t{256} << 20;

// Sheets of a workbook: LibreOffice keeps at most 10,000, and no real Excel
// workbook comes near that.
inline constexpr size_t kMaxSheets = 10000;
// Relationships of one part: one a sheet, and the workbook's other parts.
inline constexpr size_t kMaxRelationships = 65536;
// Cell formats: Excel keeps at most 64,000 (65,536 is the 16-bit index of
// .xls and .xlsb); number formats: Excel keeps a few hundred, .xls numbers
// them in 16 bits.
inline constexpr size_t kMaxCellFormats = 65536;
inline constexpr size_t kMaxNumberFormats = 65536;
// Parts of a zip package: a few for each sheet (its XML, relationships,
// drawings, comments), and the workbook's own.
inline constexpr size_t kMaxParts = 65536;
// The bytes of the names kept from one list (relationship ids, types and
// targets, a sheet's relationship id): a real one holds ~150 a relationship.
inline constexpr size_t kMaxListBytes = size_t{16} << 20;

// XML: no workbook part nests its elements more than a few dozen deep
// (libxml2 refuses past 256 for the same reason); and one part holds at
// most 16 M elements read event by event, comments and processing
// instructions counted with them, well under a second of the scanner's work
// however they are written. What real parts hold most of is taken whole
// without events and is not counted: a sheet's rows, plain shared strings;
// the rest is a few per row or string (a rich text's runs, a row the
// shortcut does not take).
inline constexpr int kMaxXmlDepth = 256;
inline constexpr uint64_t kMaxXmlElements = uint64_t{1} << 24;

// An element begins inside `depth` open ones, and `elements` counts those of
// its part: past either XML budget the part fails. The scanner and expat
// both count through here.
inline void TakeXmlElement(int depth, uint64_t& elements) {
  if (depth >= kMaxXmlDepth) throw WorkbookError(Problem::TooDeep, "xml nesting");
  if (++elements > kMaxXmlElements) throw WorkbookError(Problem::TooManyElements, "xml elements");
}
// A comment or processing instruction: it delivers nothing, but costs a
// token's work all the same.
inline void TakeXmlMarkup(uint64_t& elements) {
  if (++elements > kMaxXmlElements) throw WorkbookError(Problem::TooManyElements, "xml comments and instructions");
}

// Counts what a reader keeps of one list against its budget; past either
// the count or the bytes, the workbook has too many of them.
class ListBudget {
 public:
  ListBudget(Problem problem, size_t entries, size_t bytes = kMaxListBytes)
      : problem_(problem), entriesLeft_(entries), bytesLeft_(bytes) {}
  void Take(size_t bytes = 0) {
    if (entriesLeft_ == 0 || bytes > bytesLeft_) throw WorkbookError(problem_, "list past its budget");
    --entriesLeft_;
    bytesLeft_ -= bytes;
  }
  void Take(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    Take(a.size() + b.size() + c.size());
  }

 private:
  Problem problem_;
  size_t entriesLeft_;
  size_t bytesLeft_;
};

// UTF-16 code units of UTF-8 text: every byte that begins a character, and
// once more for the four-byte ones (a surrogate pair).
size_t Utf16Units(const char* p, size_t n);

// Whether UTF-8 text fits in a cell; counts only when its bytes leave room
// for doubt.
inline bool FitsInCell(const char* p, size_t n) {
  return n <= kMaxCellUnits || (n <= kMaxCellBytes && Utf16Units(p, n) <= kMaxCellUnits);
}

}  // namespace tabulon::sheets
