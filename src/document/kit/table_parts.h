// Where a long table is split into consecutive tables: the .doc, the RTF
// and the .odt keep at most a number of rows per table, for the readers'
// sake. With the header repeated, every table after the first begins with a
// copy of the header row (row 1), which counts towards that number, so they
// hold one model row fewer.
#pragma once

#include "document/document_model.h"

#include <cstdint>

namespace tabulon::document {

class TableParts {
 public:
  // `rowsPerTable` at least 1, and at least 2 with the header repeated (a
  // table of its header alone would never end).
  TableParts(const DocumentModel& model, int32_t rowsPerTable)
      : repeatHeader_(model.repeatHeader()),
        rowsPerTable_(repeatHeader_ && rowsPerTable < 2 ? 2 : rowsPerTable < 1 ? 1 : rowsPerTable) {}

  // Whether model row `row` begins a table after the first.
  bool Starts(int32_t row) const {
    if (row <= rowsPerTable_) return false;
    if (!repeatHeader_) return (row - 1) % rowsPerTable_ == 0;
    return (row - rowsPerTable_ - 1) % (rowsPerTable_ - 1) == 0;
  }
  // Whether model row `row` is the last of its table (or of the model).
  bool Ends(int32_t row, int32_t rows) const { return row == rows || Starts(row + 1); }
  // Whether every table after the first begins with a copy of the header row.
  bool repeatsHeader() const { return repeatHeader_; }
  // The number of tables `rows` model rows make.
  int32_t Count(int32_t rows) const {
    if (rows <= rowsPerTable_) return 1;
    const int32_t perLater = repeatHeader_ ? rowsPerTable_ - 1 : rowsPerTable_;
    return 1 + (rows - rowsPerTable_ + perLater - 1) / perLater;
  }
  int32_t rowsPerTable() const { return rowsPerTable_; }

 private:
  bool repeatHeader_;
  int32_t rowsPerTable_;
};

}  // namespace tabulon::document
