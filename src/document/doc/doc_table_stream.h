// The table stream (1Table) of the .doc writer: stylesheet, section table,
// bin tables, piece table, font table and document properties, with the
// offset and size of each for the FIB.
#pragma once

#include "document/doc/little_endian_buffer.h"
#include "document/doc/doc_layout.h"
#include "document/document_model.h"

#include <cstdint>

namespace tabulon::document {

// The 1Table stream and where each of its parts lies.
struct TableStream {
  LittleEndianBuffer bytes;
  uint32_t stsh = 0, stshSize = 0, sed = 0, sedSize = 0, bteChpx = 0, bteChpxSize = 0, btePapx = 0,
           btePapxSize = 0, clx = 0, clxSize = 0, ffn = 0, ffnSize = 0, dop = 0, dopSize = 0;
};

// The table stream of a planned document.
TableStream MakeTableStream(const DocumentModel& model, const DocLayout& l);

}  // namespace tabulon::document
