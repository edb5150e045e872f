/*
 * Holds one stretch of a column's cells, filled by Put in ascending row order until it returns
 * false, then read through At, which gives a blank for rows not held.
 */
#include "conversion/readers/column_store.h"

#include <algorithm>
#include <climits>

namespace tabulon::sheets {

void ColumnStore::BeginFill(int32_t first) {
  // Drops text added by the previous fill but keeps the shared part before sharedEnd_.
  text_.resize(sharedEnd_);
  cells_.clear();
  first_ = std::max<int32_t>(first, 1);
  end_ = first_;
  trackGap_ = first_ == 1;
  gap_ = 1;
  stopAfter_ = trackGap_ ? int64_t{kRowsPastGap} : int64_t{first_} + kWindow - 1;
}

void ColumnStore::BeginFillAll() {
  BeginFill(1);
  trackGap_ = false;
  stopAfter_ = INT64_MAX;
}

bool ColumnStore::Put(int32_t row, const Cell& cell) {
  if (row < first_) return true;
  if (row > stopAfter_) {
    // Rows come in ascending order: everything before `row` has been seen.
    end_ = row;
    return false;
  }
  size_t index = static_cast<size_t>(row - first_);
  if (index == cells_.size()) {
    cells_.push_back(cell);
  } else {
    // Skipped rows become default cells, keeping index equal to row − first_.
    if (index > cells_.size()) cells_.resize(index + 1);
    cells_[index] = cell;
  }
  // Filling the first gap moves it to the next empty row and pushes the stopping point along with
  // it.
  if (trackGap_ && row == gap_ && !cell.empty()) {
    ++gap_;
    while (static_cast<size_t>(gap_ - first_) < cells_.size() && !cells_[gap_ - first_].empty()) ++gap_;
    stopAfter_ = gap_ + kRowsPastGap;
  }
  return true;
}

const Cell& ColumnStore::At(int32_t row) const {
  if (row < first_) return blank_;
  size_t index = static_cast<size_t>(row - first_);
  return index < cells_.size() ? cells_[index] : blank_;
}

}  // namespace tabulon::sheets
