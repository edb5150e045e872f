// The result document in memory: the page, the default character and
// paragraph format and one table. Cell texts live in one UTF-16 buffer, each
// cell holding an offset, a length and its bold bit, so that a table of a
// million cells costs no allocation per cell. The model stores texts exactly
// as given; only the writers encode them for their formats.
#pragma once

#include "common/big_buffer.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace tabulon::document {

class DocumentModel {
 public:
  // A4 in twips, the page of the default template.
  static constexpr int32_t kPageWidthTwips = 11906;
  static constexpr int32_t kPageHeightTwips = 16838;
  // Top and bottom margins of the default template (2 cm).
  static constexpr int32_t kTopMarginTwips = 1134;
  static constexpr int32_t kBottomMarginTwips = 1134;
  // Word's limits.
  static constexpr int32_t kMaxColumns = 63;
  static constexpr int32_t kMaxTableWidthTwips = 31680;  // 22 inches
  // The text of all cells, in UTF-16 units: a full sheet of 1,048,576
  // numbers in their longest form (22 characters) with the labels fits, and
  // the clipboard's RTF, HTML and text of the largest table stay under
  // 400 MB (8, 6 and 2 bytes a unit at the most, 4 for digits) however
  // long the cells (a full sheet of 32,767-character texts would be
  // 34 G units).
  static constexpr int64_t kMaxTableText = 25'000'000;
  // The caption's length in UTF-16 units: a table's title, with room for
  // long workbook names.
  static constexpr int32_t kMaxCaption = 2000;

  // Page and default formats.
  void SetLeftMarginPoints(float points) { leftMarginPt_ = points; }
  void SetRightMarginPoints(float points) { rightMarginPt_ = points; }
  float leftMarginPoints() const { return leftMarginPt_; }
  float rightMarginPoints() const { return rightMarginPt_; }
  int32_t leftMarginTwips() const;
  int32_t rightMarginTwips() const;
  // The width between the side margins, in twips.
  int32_t textWidthTwips() const;

  void SetJustified(bool justified) { justified_ = justified; }
  bool justified() const { return justified_; }
  void SetFontName(const QString& name) { fontName_ = name; }
  const QString& fontName() const { return fontName_; }
  void SetFontHalfPoints(int32_t halfPoints) { fontHalfPoints_ = halfPoints; }
  int32_t fontHalfPoints() const { return fontHalfPoints_; }

  // Table settings: single-line outer borders and grid, rows that do not
  // break across pages, the cells' left and right padding in points.
  void SetBorders(bool single) { borders_ = single; }
  bool borders() const { return borders_; }
  void SetRowsCantSplit(bool cantSplit) { rowsCantSplit_ = cantSplit; }
  bool rowsCantSplit() const { return rowsCantSplit_; }
  void SetCellPadding(float leftPoints, float rightPoints) {
    leftPaddingPt_ = leftPoints;
    rightPaddingPt_ = rightPoints;
  }
  float leftPaddingPoints() const { return leftPaddingPt_; }
  float rightPaddingPoints() const { return rightPaddingPt_; }
  int32_t leftPaddingTwips() const;
  int32_t rightPaddingTwips() const;

  // The paragraph above the table: left-aligned, with no indent, in the
  // table's font and size; empty: none. Kept exactly as given, like a cell's
  // text (the caller keeps it within kMaxCaption).
  void SetCaption(QStringView text) { caption_ = text.toString(); }
  const QString& caption() const { return caption_; }
  // The header row (row 1) repeats at the top of every page the table goes
  // on to; where a writer splits a long table into several, each of them
  // begins with a copy of it.
  void SetRepeatHeader(bool repeat) { repeatHeader_ = repeat; }
  bool repeatHeader() const { return repeatHeader_; }

  // The table. A new table has empty, plain cells and no column widths.
  void CreateTable(int32_t rows, int32_t columns);
  bool hasTable() const { return columns_ > 0; }
  int32_t rows() const { return rows_; }
  int32_t columns() const { return columns_; }

  // Rows and columns count from 1; the caller keeps them inside the table.
  void SetText(int32_t row, int32_t column, QStringView text);
  void SetBold(int32_t row, int32_t column);
  QStringView text(int32_t row, int32_t column) const {
    const Cell& cell = cells_[Index(row, column)];
    return QStringView(texts_.data() + cell.offset, cell.length);
  }
  bool bold(int32_t row, int32_t column) const { return cells_[Index(row, column)].bold; }
  // Sum of all cell text lengths (for sizing the writers' output).
  int64_t totalTextLength() const { return totalLength_; }
  // Gives back the memory the text buffer holds past its end (a table is
  // finished: the writers only read it now). Texts set later still fit.
  void ReleaseSpareRoom() { texts_.ReleaseSpare(); }

  // The cells are not kept: a table whose rows go to a writer as they are
  // made keeps its shape and settings alone (text() and bold() must not be
  // asked then).
  void ReleaseCells() {
    cellMemory_.Release();
    cells_ = nullptr;
    texts_.clear();
    totalLength_ = 0;
  }

  // The preferred width of column `column` in points; unset columns share
  // what the set ones leave of the text width equally.
  void SetColumnWidthPoints(int32_t column, float points);
  bool columnWidthSet(int32_t column) const;
  // The columns' own widths as they stand, to be put back as they were
  // (SetColumnWidthsPoints) after a setting that did not hold.
  const std::vector<float>& columnWidthsPoints() const { return widthsPt_; }
  void SetColumnWidthsPoints(std::vector<float> widths) { widthsPt_ = std::move(widths); }
  // Width of every column in twips, exact (not rounded).
  std::vector<double> columnWidthsTwips() const;
  // The cell edges from the left margin in whole twips: columns() + 1 values,
  // each rounded from the exact running sum, so rounding never drifts.
  std::vector<int32_t> cellEdgesTwips() const;

 private:
  struct Cell {
    int64_t offset;
    int32_t length;
    bool bold;
  };
  static_assert(std::is_trivially_copyable_v<Cell> && std::is_trivially_destructible_v<Cell>);
  size_t Index(int32_t row, int32_t column) const {
    return static_cast<size_t>(row - 1) * static_cast<size_t>(columns_) + static_cast<size_t>(column - 1);
  }

  // Word's Normal template before the page is prepared: 3 cm and 1.5 cm.
  float leftMarginPt_ = 85.03937f;
  float rightMarginPt_ = 42.519685f;
  bool justified_ = false;
  QString fontName_ = QStringLiteral("Times New Roman");
  int32_t fontHalfPoints_ = 24;

  bool borders_ = false;
  bool rowsCantSplit_ = false;
  // Word's default cell padding: 0.19 cm on either side.
  float leftPaddingPt_ = 5.4f;
  float rightPaddingPt_ = 5.4f;

  QString caption_;
  bool repeatHeader_ = false;

  // The texts one after the other, in a buffer that grows without copying
  // (common::BigBuffer) and whose pages past the end are never touched.
  class Units {
   public:
    const char16_t* data() const { return static_cast<const char16_t*>(memory_.data()); }
    char16_t* data() { return static_cast<char16_t*>(memory_.data()); }
    size_t size() const { return size_; }
    void clear() {
      memory_.Release();
      size_ = 0;
    }
    void ReleaseSpare() {
      common::ReleaseUnusedPages(data() + size_, memory_.capacity() - size_ * sizeof(char16_t));
    }
    // Appends `n` units and returns where they go.
    char16_t* Append(size_t n) {
      if (n > memory_.capacity() / sizeof(char16_t) - size_) Grow(n);
      char16_t* at = data() + size_;
      size_ += n;
      return at;
    }

   private:
    void Grow(size_t more);
    common::BigBuffer memory_;
    size_t size_ = 0;
  };

  int32_t rows_ = 0;
  int32_t columns_ = 0;
  // rows × columns cells; zeroed memory is a plain empty cell.
  common::BigBuffer cellMemory_;
  Cell* cells_ = nullptr;
  Units texts_;
  int64_t totalLength_ = 0;
  std::vector<float> widthsPt_;  // < 0: unset
};

}  // namespace tabulon::document
