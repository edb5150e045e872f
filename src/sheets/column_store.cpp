#include "sheets/column_store.h"

#include <algorithm>
#include <climits>

namespace tabulon::sheets {

void ColumnStore::BeginFill(int32_t first) {
  text_.resize(sharedEnd_);
  blocks_.clear();
  size_ = 0;
  first_ = std::max<int32_t>(first, 1);
  end_ = first_;
  trackGap_ = first_ == 1;
  gap_ = 1;
  // From row 1, the limit moves on with the first empty row; otherwise it is a fixed window.
  stopAfter_ = trackGap_ ? int64_t{kRowsPastGap} : int64_t{first_} + kWindow - 1;
}

void ColumnStore::BeginFillAll() {
  BeginFill(1);
  trackGap_ = false;
  stopAfter_ = INT64_MAX;
}

size_t Utf16Units(const char* p, size_t n) {
  size_t units = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    // Counts each character once at its lead byte; the next line adds a second unit for four-byte
    // ones, which need a surrogate pair.
    units += (b & 0xC0) != 0x80;
    units += b >= 0xF0;
  }
  return units;
}

void StringTable::CheckNotTooLong(uint64_t index, int64_t row) const {
  // The search needs tooLong_ in ascending order.
  if (std::binary_search(tooLong_.begin(), tooLong_.end(), static_cast<uint32_t>(index)))
    throw WorkbookError(Problem::LongText, "shared string", row);
}

bool ColumnStore::Put(int32_t row, const Cell& cell) {
  if (cell.kind == CellKind::Text || (cell.kind == CellKind::Error && cell.code == 0xFF)) {
    const bool own = cell.offset >= sharedEnd_;
    if (row < first_) {
      // A row before the window being read: its own text is not kept.
      if (own && cell.offset + cell.length == text_.size()) text_.resize(cell.offset);
      return true;
    }
    // A shared string was measured once, when the table was read: a column
    // that names one long string in every row costs nothing more a row.
    if (own && cell.length > kMaxCellUnits && !FitsInCell(text_.data() + cell.offset, cell.length))
      throw WorkbookError(Problem::LongText, "cell text", row);
    if (own && text_.size() - sharedEnd_ > kMaxSheetTextBytes) throw WorkbookError(Problem::TooMuchSheetText, "sheet text");
  }
  if (row < first_) return true;
  if (row > stopAfter_) {
    // Rows come in ascending order: everything before `row` has been seen.
    end_ = row;
    return false;
  }
  const size_t index = static_cast<size_t>(row - first_);
  if (index >= size_) Grow(index + 1);
  new (Slot(index)) Cell(cell);
  if (trackGap_ && row == gap_ && !cell.empty()) {
    ++gap_;
    while (static_cast<size_t>(gap_ - first_) < size_ && !Slot(static_cast<size_t>(gap_ - first_))->empty()) ++gap_;
    stopAfter_ = gap_ + kRowsPastGap;
  }
  return true;
}

const Cell& ColumnStore::At(int32_t row) const {
  if (row < first_) return blank_;
  size_t index = static_cast<size_t>(row - first_);
  return index < size_ ? *Slot(index) : blank_;
}

void ColumnStore::Grow(size_t count) {
  while (blocks_.size() << kBlockBits < count) {
    // Raw memory: a slot holds no Cell until one is constructed in it.
    std::unique_ptr<Cell, FreeBlock> block(static_cast<Cell*>(::operator new(kBlock * sizeof(Cell))));
    blocks_.push_back(std::move(block));
  }
  // Rows the reader skipped; the last one is the caller's to write.
  for (size_t i = size_; i + 1 < count; ++i) new (Slot(i)) Cell();
  size_ = count;
}

}  // namespace tabulon::sheets
