/*
 * Keeps cell records and their characters in two separate buffers and turns point measures into
 * the twips that writers need. CreateTable must run before any text, bold or width call, since it
 * sizes the cells and the width list and drops what the previous table held. Widths stay exact
 * until cellEdgesTwips rounds the running sums.
 */
#include "document/document_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace tabulon::document {

namespace {
// One point is 20 twips, rounded to nearest: 0.19 pt is 3.8, so 4 twips.
int32_t PointsToTwips(float points) { return static_cast<int32_t>(std::lround(static_cast<double>(points) * 20.0)); }
}  // namespace

int32_t DocumentModel::leftMarginTwips() const { return PointsToTwips(leftMarginPt_); }
int32_t DocumentModel::rightMarginTwips() const { return PointsToTwips(rightMarginPt_); }
int32_t DocumentModel::leftPaddingTwips() const { return PointsToTwips(leftPaddingPt_); }
int32_t DocumentModel::rightPaddingTwips() const { return PointsToTwips(rightPaddingPt_); }
// Subtracts the already rounded margins, so the three parts add up to the page exactly: with the
// initial margins, 11906 - 1701 - 850 = 9355.
int32_t DocumentModel::textWidthTwips() const { return kPageWidthTwips - leftMarginTwips() - rightMarginTwips(); }

void DocumentModel::CreateTable(int32_t rows, int32_t columns) {
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  if (count > SIZE_MAX / sizeof(Cell)) throw std::bad_alloc();
  cellMemory_.Release();
  // Cleared before the new memory is reserved: if Reserve throws, hasTable() is false and no
  // pointer to released memory remains.
  cells_ = nullptr;
  rows_ = columns_ = 0;
  cellMemory_.Reserve(count * sizeof(Cell));
  cells_ = static_cast<Cell*>(cellMemory_.data());
  texts_.clear();
  totalLength_ = 0;
  rows_ = rows;
  columns_ = columns;
  widthsPt_.assign(static_cast<size_t>(columns), -1.0f);
}

void DocumentModel::SetText(int32_t row, int32_t column, QStringView text) {
  Cell& cell = cells_[Index(row, column)];
  totalLength_ -= cell.length;
  const auto length = static_cast<int32_t>(text.size());
  if (length <= cell.length) {
    // Fits where the old text was (the usual case of a rewrite): reuse it.
    std::copy(text.utf16(), text.utf16() + length, texts_.data() + cell.offset);
  } else {
    // The offset is taken before Append moves the end. The old characters stay in the buffer
    // unused until the next CreateTable.
    cell.offset = static_cast<int64_t>(texts_.size());
    std::copy(text.utf16(), text.utf16() + length, texts_.Append(static_cast<size_t>(length)));
  }
  cell.length = length;
  totalLength_ += length;
}

void DocumentModel::Units::Grow(size_t more) {
  const size_t needed = size_ + more;
  // The first test catches wrap-around of the sum; the second leaves room for doubling size_ and
  // multiplying by the unit size below.
  if (needed < size_ || needed > SIZE_MAX / sizeof(char16_t) / 2) throw std::bad_alloc();
  memory_.Reserve(std::max({needed, size_ * 2, size_t{4096}}) * sizeof(char16_t));
}

void DocumentModel::SetBold(int32_t row, int32_t column) { cells_[Index(row, column)].bold = true; }

void DocumentModel::SetColumnWidthPoints(int32_t column, float points) {
  widthsPt_[static_cast<size_t>(column - 1)] = points;
}

// Zero counts as a set width; only negative values mean unset.
bool DocumentModel::columnWidthSet(int32_t column) const { return widthsPt_[static_cast<size_t>(column - 1)] >= 0; }

std::vector<double> DocumentModel::columnWidthsTwips() const {
  std::vector<double> widths(static_cast<size_t>(columns_));
  double used = 0;
  int unset = 0;
  for (float w : widthsPt_) {
    if (w >= 0) {
      used += static_cast<double>(w) * 20.0;
    } else {
      ++unset;
    }
  }
  // With 9355 twips of text width and one of three columns set to 100 pt (2000 twips), the other
  // two get 3677.5 each. If the set columns already exceed the text width, the rest get 0.
  const double share = unset > 0 ? std::max(0.0, textWidthTwips() - used) / unset : 0.0;
  for (size_t i = 0; i < widths.size(); ++i) {
    widths[i] = widthsPt_[i] >= 0 ? static_cast<double>(widthsPt_[i]) * 20.0 : share;
  }
  return widths;
}

std::vector<int32_t> DocumentModel::cellEdgesTwips() const {
  const std::vector<double> widths = columnWidthsTwips();
  std::vector<int32_t> edges(widths.size() + 1);
  double sum = 0;
  edges[0] = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    sum += widths[i];
    // Widths 2000, 3677.5 and 3677.5 give edges 0, 2000, 5678 and 9355; rounding each width alone
    // would end at 9356.
    edges[i + 1] = static_cast<int32_t>(std::lround(sum));
  }
  return edges;
}

}  // namespace tabulon::document
