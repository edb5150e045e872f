// The layout plan of the .doc writer: where the FKP pages, the section page
// and the main text lie in the WordDocument stream, decided (and refused when
// too large) before anything is written; and the walk over the main text that
// both the plan and the writing follow.
#pragma once

#include "document/doc/fkp_pages.h"
#include "document/document_model.h"
#include "document/kit/table_parts.h"

#include <cstdint>
#include <vector>

namespace tabulon::document {

inline constexpr uint32_t kFibSize = 1024;  // the 900-byte FIB padded to two pages

// What a row-end mark ends: a row of the table, the header row (and each
// copy of it that begins a continuing table) when it repeats, or the first
// row of a continuing table when it does not.
enum class RowEnd { Plain, Header, Continued };

// The paragraph and run structure of the main text, in document order:
// calls caption() when the model has one, then cell(row, column) and
// rowEnd(row, kind) for every row, separator() between two tables of a long
// one (each of them beginning with the header row's cells and end again when
// the header repeats) and end().
template <class Caption, class Cell, class RowEndCall, class Separator, class End>
void WalkDocText(const DocumentModel& model, int32_t rowsPerTable, Caption&& caption, Cell&& cell, RowEndCall&& rowEnd,
                 Separator&& separator, End&& end) {
  if (!model.caption().isEmpty()) caption();
  const TableParts parts(model, rowsPerTable);
  const RowEnd first = parts.repeatsHeader() ? RowEnd::Header : RowEnd::Plain;
  for (int32_t row = 1; row <= model.rows(); ++row) {
    RowEnd kind = row == 1 ? first : RowEnd::Plain;
    if (parts.Starts(row)) {
      separator();
      if (parts.repeatsHeader()) {
        for (int32_t column = 1; column <= model.columns(); ++column) cell(1, column);
        rowEnd(1, RowEnd::Header);
      } else {
        kind = RowEnd::Continued;
      }
    }
    for (int32_t column = 1; column <= model.columns(); ++column) cell(row, column);
    rowEnd(row, kind);
  }
  end();
}

// Offsets and sizes of the WordDocument stream, with its FKP pages: the
// character pages whole (a few runs per row), the paragraph pages (one entry
// per cell, 20 MB for a full sheet) only counted, to be made again page by
// page as they are written (SendPapxPages).
struct DocLayout {
  FkpPages chpx;
  FkpPages papx;  // firstFc and endFc, no bytes
  uint32_t ccpText = 0;
  uint32_t fcMin = 0;
  uint32_t fcMac = 0;
  uint32_t sepxFc = 0;
  uint32_t firstChpxPage = 0;
  uint32_t firstPapxPage = 0;
  uint32_t streamSize = 0;
  std::vector<uint8_t> data;  // the Data stream; none when empty
};

// Lays out the model; a table the format cannot hold raises
// Fault(err::ValueOutOfRange).
DocLayout Plan(const DocumentModel& model, int32_t rowsPerTable);

// The paragraph pages of the plan, each handed to `send` as it is made,
// with the offsets of the text at `l.fcMin`.
void SendPapxPages(const DocumentModel& model, int32_t rowsPerTable, const DocLayout& l,
                   const FkpPageBuilder::PageSink& send);

}  // namespace tabulon::document
