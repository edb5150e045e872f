// The FIB, the section page and the CompObj stream of the .doc writer.
#include "document/doc/doc_fib.h"

#include "document/doc/doc_properties.h"
#include "document/doc/fkp_pages.h"

#include <string>

namespace tabulon::document {

// Needs a layout that has been through CompleteLayout, which sets fcMac, ccpText and streamSize.
// The buffer is zeroed to its full size first, so fields not put here stay 0.
LittleEndianBuffer MakeFib(const DocLayout& l, const TableStream& t) {
  LittleEndianBuffer f;
  f.zeros(kFibSize);
  f.put16(0x00, 0xA5EC);
  f.put16(0x02, 0x00C1);
  f.put16(0x06, 0x0419);
  f.put16(0x0A, 0x1200);  // 1Table, extended characters
  f.put16(0x0C, 0x00BF);
  // The text runs from fcMin up to fcMac at two bytes a character: 100 characters put fcMac 200
  // bytes after fcMin.
  f.put32(0x18, l.fcMin);
  f.put32(0x1C, l.fcMac);
  f.put16(0x20, 0x000E);
  f.put16(0x3C, 0x0419);
  f.put16(0x3E, 0x0016);
  f.put32(0x40, l.streamSize);
  f.put32(0x4C, l.ccpText);
  f.put16(0x98, 0x005D);
  // Each entry takes 8 bytes, the offset in the table stream and then the size: index 1 lands at
  // 0xA2 and 0xA6.
  auto pair = [&](int index, uint32_t fc, uint32_t lcb) {
    f.put32(0x9A + 8 * static_cast<size_t>(index), fc);
    f.put32(0x9A + 8 * static_cast<size_t>(index) + 4, lcb);
  };
  // Entries 0 and 1 both point at the same style sheet.
  pair(0, t.stsh, t.stshSize);
  pair(1, t.stsh, t.stshSize);
  pair(6, t.sed, t.sedSize);
  pair(12, t.bteChpx, t.bteChpxSize);
  pair(13, t.btePapx, t.btePapxSize);
  pair(15, t.ffn, t.ffnSize);
  pair(31, t.dop, t.dopSize);
  pair(33, t.clx, t.clxSize);
  return f;
}

LittleEndianBuffer MakeSepxPage(const DocumentModel& model) {
  Sprms s;
  s.op16(sprmSXaPage, DocumentModel::kPageWidthTwips).op16(sprmSYaPage, DocumentModel::kPageHeightTwips);
  s.op16(sprmSDxaLeft, static_cast<uint32_t>(model.leftMarginTwips()));
  s.op16(sprmSDxaRight, static_cast<uint32_t>(model.rightMarginTwips()));
  s.op16(sprmSDyaTop, DocumentModel::kTopMarginTwips).op16(sprmSDyaBottom, DocumentModel::kBottomMarginTwips);
  s.op16(sprmSDmPaperReq, 9);  // A4
  LittleEndianBuffer page;
  // The length counts only the property bytes, not its own two. Padding to a full page matters
  // because Plan places fcMin exactly one page after sepxFc.
  page.u16(static_cast<uint32_t>(s.bytes().size()));
  page.bytes(s.bytes().data(), s.bytes().size());
  page.padTo(kPageSize);
  return page;
}

LittleEndianBuffer MakeCompObj() {
  LittleEndianBuffer c;
  c.u16(0x0001);
  c.u16(0xFFFE);
  c.u32(0x00000A03);
  c.u32(0xFFFFFFFF);
  c.bytes(kClsidWord, sizeof kClsidWord);
  auto ansi = [&](const char* s) {
    // The stored length includes the terminating zero, which is written too: "MSWordDoc" has 9
    // characters and gives 10.
    const size_t n = std::char_traits<char>::length(s) + 1;
    c.u32(static_cast<uint32_t>(n));
    c.bytes(s, n);
  };
  ansi("Microsoft Word 97-2003 Document");
  ansi("MSWordDoc");
  ansi("Word.Document.8");
  c.u32(0x71B239F4);
  c.u32(0);
  c.u32(0);
  c.u32(0);
  return c;
}

}  // namespace tabulon::document
