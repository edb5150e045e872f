// The column read of one sheet as the readers leave it: one compact cell per row
// (a kind and a number, or an offset and length into one UTF-8 buffer). Text
// is only rendered when asked for.
#pragma once

#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <memory>
#include <new>
#include <type_traits>
#include <string>
#include <vector>

namespace tabulon::sheets {

enum class CellKind : uint8_t {
  Blank,     // no cell, a formatted blank, or empty text
  Number,
  Date,      // a number whose cell format is a date or time
  Text,      // offset/length into ColumnStore::text()
  Bool,      // code: 0 or 1
  Error,     // code: the BIFF error code, or text holds the error's name
  NoResult,  // a formula saved without its value
  // A number whose text in the workbook is already its 15-digit general
  // form (common::IsGeneralNumberText): code is its length, the bytes are
  // inline (inlineText).
  NumberText,
};

struct Cell {
  CellKind kind = CellKind::Blank;
  uint8_t code = 0;
  // No padding: every byte after code is a member, so that a copy keeps the
  // inline text of a NumberText cell, which spans them.
  uint8_t spare[2] = {};
  uint32_t length = 0;  // Text / Error name: bytes in the buffer
  union {
    double number;
    uint64_t offset;
  };
  Cell() : number(0) {}
  static Cell MakeNumber(double v, bool date) {
    Cell c;
    c.kind = date ? CellKind::Date : CellKind::Number;
    c.number = v;
    return c;
  }
  static Cell MakeText(uint64_t offset, uint32_t length) {
    Cell c;
    if (length == 0) return c;  // empty text counts as an empty cell
    c.kind = CellKind::Text;
    c.offset = offset;
    c.length = length;
    return c;
  }
  // The most bytes a NumberText cell holds.
  static constexpr size_t kInlineText = 14;
  // A number shown as `text` (common::IsGeneralNumberText, at most
  // kInlineText bytes), kept as those bytes.
  static Cell MakeNumberText(std::string_view text) {
    Cell c;
    c.kind = CellKind::NumberText;
    c.code = static_cast<uint8_t>(text.size());
    std::memcpy(reinterpret_cast<char*>(&c) + kInlineAt, text.data(), text.size());
    return c;
  }
  // The bytes of a NumberText cell: every byte after kind and code.
  const char* inlineText() const { return reinterpret_cast<const char*>(this) + kInlineAt; }
  static Cell MakeBool(bool v) {
    Cell c;
    c.kind = CellKind::Bool;
    c.code = v ? 1 : 0;
    return c;
  }
  static Cell MakeErrorCode(uint8_t code) {
    Cell c;
    c.kind = CellKind::Error;
    c.code = code;
    return c;
  }
  static Cell MakeErrorName(uint64_t offset, uint32_t length) {
    Cell c;
    c.kind = CellKind::Error;
    c.code = 0xFF;
    c.offset = offset;
    c.length = length;
    return c;
  }
  static Cell MakeNoResult() {
    Cell c;
    c.kind = CellKind::NoResult;
    return c;
  }
  bool empty() const { return kind == CellKind::Blank; }

 private:
  static constexpr size_t kInlineAt = 2;
};
static_assert(sizeof(Cell) == 16 && Cell::kInlineText == sizeof(Cell) - 2);
static_assert(std::is_trivially_copyable_v<Cell> && std::is_trivially_destructible_v<Cell>);

// Shared strings in the store's text buffer: each one's end, after the
// first one's start. A string too long for a cell is kept as an empty mark:
// a cell that names it is too long, whatever else the workbook holds. The
// readers measure each string against a cell (FitsInCell) before they add
// it; the cells that name it are not measured again.
class StringTable {
 public:
  explicit StringTable(size_t start = 0) { ends_.push_back(static_cast<uint32_t>(start)); }
  size_t size() const { return ends_.size() - 1; }
  // The string that began where the last one ended ends at `end` of the
  // text; past the shared strings' budget the workbook has too many.
  void Add(size_t end) {
    if (size() >= kMaxStrings || end - ends_.front() > kMaxStringBytes)
      throw WorkbookError(Problem::TooManyStrings, "shared strings");
    ends_.push_back(static_cast<uint32_t>(end));
  }
  // A string too long for a cell, its text dropped.
  void AddTooLong() {
    Add(ends_.back());
    tooLong_.push_back(static_cast<uint32_t>(size() - 1));
  }
  // The cell of string `index` in `row`; an index past the table is a
  // damaged workbook.
  Cell CellOf(uint64_t index, int64_t row) const {
    if (index >= size()) Corrupt("shared string index");
    const uint32_t from = ends_[index], to = ends_[index + 1];
    if (from == to && !tooLong_.empty()) CheckNotTooLong(index, row);
    return Cell::MakeText(from, to - from);
  }

 private:
  void CheckNotTooLong(uint64_t index, int64_t row) const;
  std::vector<uint32_t> ends_;
  std::vector<uint32_t> tooLong_;  // ascending
};

// Rows the reader hands over are kept densely from `first`. The first fill
// keeps going a fair way past the first empty row (the run reads the rows
// after its count); a later question about a row outside what was kept
// re-reads the sheet from that row (see SheetReader).
class ColumnStore {
 public:
  static constexpr int32_t kRowsPastGap = 1024;
  static constexpr int32_t kWindow = 4096;

  // Text buffer shared by shared strings (loaded before the sheet) and the
  // sheet's own strings (appended after `keep` bytes).
  std::string& text() { return text_; }
  const std::string& text() const { return text_; }

  // Starts a fill from row 1 (gap tracking) or from `first` (a window).
  void BeginFill(int32_t first);
  void BeginFillAll();  // the reader gives the whole column at once (.xls)
  // Hands over the column's cell of `row`; false tells the reader to stop. A text
  // longer than a cell holds, or past the sheet's text budget, fails the
  // workbook; the text of a row before what is kept, when it is the last
  // text in the buffer, is given back (the cell must not be handed over
  // again).
  bool Put(int32_t row, const Cell& cell);
  // A new row begins; false tells the reader to stop (it lies past what is kept).
  bool Reach(int32_t row) {
    if (row <= stopAfter_) return true;
    if (row > end_) end_ = row;
    return false;
  }
  // The reader reached the end of the sheet.
  void FinishAll() { end_ = INT64_MAX; }

  // Whether `row` lies in what was kept.
  bool Holds(int32_t row) const { return row >= first_ && row < end_; }
  // The first row kept: a reader that hands one cell to several rows (a
  // repeated row) hands it only to rows from here on.
  int32_t first() const { return first_; }
  const Cell& At(int32_t row) const;

  // Bytes of text owned by the shared-string table (kept across re-reads).
  void MarkSharedTextEnd() { sharedEnd_ = text_.size(); }

 private:
  // Cells in blocks of a fixed size: a growing column is never copied or
  // touched twice. A block's memory is left as it comes until its cells are
  // written (Cell is trivially copyable and destructible).
  static constexpr size_t kBlockBits = 13;
  static constexpr size_t kBlock = size_t{1} << kBlockBits;
  struct FreeBlock {
    void operator()(Cell* block) const { ::operator delete(block); }
  };
  Cell* Slot(size_t index) const { return blocks_[index >> kBlockBits].get() + (index & (kBlock - 1)); }
  // Makes room for `count` cells; the new ones before the last are blank.
  void Grow(size_t count);

  std::string text_;
  size_t sharedEnd_ = 0;
  std::vector<std::unique_ptr<Cell, FreeBlock>> blocks_;
  size_t size_ = 0;
  int32_t first_ = 1;
  int64_t end_ = 1;
  int64_t stopAfter_ = 0;
  int64_t gap_ = 1;
  bool trackGap_ = false;
  Cell blank_;
};

// Reads the column of the opened sheet into a store, from row 1 or from a given
// row; the readers of each format implement it.
class SheetReader {
 public:
  virtual ~SheetReader() = default;
  // Fills `store` with the column from `fromRow` on (1: the first fill).
  virtual void Fill(ColumnStore& store, int32_t fromRow) = 0;
};

}  // namespace tabulon::sheets
