// The fixed parts of a .doc: the FIB at the start of the WordDocument stream,
// the page with the section's properties (SEPX), and the CompObj stream.
#pragma once

#include "document/doc/little_endian_buffer.h"
#include "document/doc/doc_layout.h"
#include "document/doc/doc_table_stream.h"
#include "document/document_model.h"

#include <cstdint>

namespace tabulon::document {

// The class id of a Word document, of the compound file's root and in CompObj.
inline constexpr uint8_t kClsidWord[16] = {0x06, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The FIB, padded to kFibSize, pointing at the planned text and the table stream's parts.
LittleEndianBuffer MakeFib(const DocLayout& l, const TableStream& t);
// One page with the section's SEPX: A4 and the model's margins.
LittleEndianBuffer MakeSepxPage(const DocumentModel& model);
// The CompObj stream, which names the file a Word 97–2003 document.
LittleEndianBuffer MakeCompObj();

}  // namespace tabulon::document
