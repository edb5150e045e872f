// The table stream (1Table) of the .doc writer: stylesheet (STSH), section
// table, bin tables, piece table, font table (SttbfFfn) and DOP.
#include "document/doc/doc_table_stream.h"

#include "document/doc/doc_properties.h"

#include <QString>
#include <QStringView>

namespace tabulon::document {

namespace {

void AppendStd(LittleEndianBuffer& out, uint16_t sti, uint16_t stk, uint16_t istdBase, uint16_t istdNext, const char16_t* name,
               const std::vector<uint8_t>* papx, const std::vector<uint8_t>& chpx) {
  LittleEndianBuffer std;
  std.u16(sti);
  std.u16(static_cast<uint32_t>(stk | (istdBase << 4)));
  std.u16(static_cast<uint32_t>((papx ? 2 : 1) | (istdNext << 4)));
  std.u16(0);  // bchUpe, set below
  std.u16(0);  // grfstd
  const QStringView n(name);
  std.u16(static_cast<uint32_t>(n.size()));
  for (QChar c : n) std.u16(c.unicode());
  std.u16(0);
  if (papx) {
    std.u16(static_cast<uint32_t>(2 + papx->size()));
    std.u16(0);  // istd
    std.bytes(papx->data(), papx->size());
    std.alignTo(2);
  }
  std.u16(static_cast<uint32_t>(chpx.size()));
  std.bytes(chpx.data(), chpx.size());
  std.alignTo(2);
  std.put16(6, static_cast<uint32_t>(std.size()));
  out.u16(static_cast<uint32_t>(std.size()));
  out.append(std);
}

void AppendStylesheet(LittleEndianBuffer& out, const DocumentModel& model) {
  out.u16(18);          // cbStshi
  out.u16(15);          // cstd
  out.u16(0x000A);      // cbSTDBaseInFile
  out.u16(0x0001);      // fStdStylenamesWritten
  out.u16(0x005B);      // stiMaxWhenSaved
  out.u16(0x000F);      // istdMaxFixedWhenSaved
  out.u16(0);           // nVerBuiltInNamesWhenSaved
  out.u16(0);           // ftcAsci
  out.u16(0);           // ftcFE
  out.u16(0);           // ftcOther
  const uint8_t jc = model.justified() ? 3 : 0;
  Sprms normalPapx;
  normalPapx.op8(sprmPJc80, jc).op8(sprmPJc, jc);
  Sprms normalChpx;
  const auto hps = static_cast<uint32_t>(model.fontHalfPoints());
  normalChpx.op16(sprmCRgFtc0, 0).op16(sprmCRgFtc1, 0).op16(sprmCRgFtc2, 0).op16(sprmCHps, hps).op16(sprmCHpsBi, hps);
  const std::vector<uint8_t> none;
  for (int istd = 0; istd < 15; ++istd) {
    if (istd == 0) {
      AppendStd(out, 0, 1, 0x0FFF, 0, u"Normal", &normalPapx.bytes(), normalChpx.bytes());
    } else if (istd == 10) {
      AppendStd(out, 65, 2, 0x0FFF, 10, u"Default Paragraph Font", nullptr, none);
    } else {
      out.u16(0);
    }
  }
}

void AppendFontTable(LittleEndianBuffer& out, const QString& name) {
  out.u16(1);  // one font
  out.u16(0);  // cbExtra
  out.u8(static_cast<uint32_t>(40 + 2 * (name.size() + 1) - 1));
  out.u8(0x16);  // variable pitch, TrueType, roman
  out.u16(400);
  out.u8(204);  // Cyrillic character set
  out.u8(0);
  static constexpr uint8_t panose[10] = {2, 2, 6, 3, 5, 4, 5, 2, 3, 4};
  out.bytes(panose, sizeof panose);
  out.zeros(24);  // font signature
  for (QChar c : name) out.u16(c.unicode());
  out.u16(0);
}

void AppendDop(LittleEndianBuffer& out) {
  const size_t at = out.size();
  out.zeros(500);
  out.put16(at + 0x00, 0x0020);  // footnotes at the bottom of the page
  out.put16(at + 0x02, 0x0004);  // footnote numbers start at 1
  out.put16(at + 0x0A, 720);     // default tab stop 1.27 cm
  out.put16(at + 0x0E, 360);     // hyphenation zone
  out.put16(at + 0x34, 0x0004);  // endnote numbers start at 1
  out.put16(at + 0x36, 0x0003);  // endnotes at the end of the document
  out.put16(at + 0x52, 0x0321);  // print layout, 100 %
}

}  // namespace

TableStream MakeTableStream(const DocumentModel& model, const DocLayout& l) {
  TableStream t;
  LittleEndianBuffer& b = t.bytes;
  auto mark = [&](uint32_t& at) { at = static_cast<uint32_t>(b.size()); };
  auto size = [&](uint32_t at, uint32_t& n) { n = static_cast<uint32_t>(b.size()) - at; };
  mark(t.stsh);
  AppendStylesheet(b, model);
  size(t.stsh, t.stshSize);
  mark(t.sed);
  b.u32(0);
  b.u32(l.ccpText);
  b.u16(0);
  b.u32(l.sepxFc);
  b.u16(0);
  b.u32(0xFFFFFFFF);
  size(t.sed, t.sedSize);
  mark(t.bteChpx);
  l.chpx.AppendBinTable(b, l.firstChpxPage);
  size(t.bteChpx, t.bteChpxSize);
  mark(t.btePapx);
  l.papx.AppendBinTable(b, l.firstPapxPage);
  size(t.btePapx, t.btePapxSize);
  mark(t.clx);
  b.u8(0x02);
  b.u32(16);
  b.u32(0);
  b.u32(l.ccpText);
  b.u16(0);
  b.u32(l.fcMin);
  b.u16(0);
  size(t.clx, t.clxSize);
  mark(t.ffn);
  AppendFontTable(b, model.fontName());
  size(t.ffn, t.ffnSize);
  mark(t.dop);
  AppendDop(b);
  size(t.dop, t.dopSize);
  b.padTo(4096);
  return t;
}

}  // namespace tabulon::document
