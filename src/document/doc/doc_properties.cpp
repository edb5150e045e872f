// The character, paragraph and row-end property sets of the .doc writer.
#include "document/doc/doc_properties.h"

#include <cmath>

namespace tabulon::document {

namespace {

constexpr uint8_t kFtsDxa = 3;

Sprms& Brc80Single(Sprms& s) { return s.val8(4).val8(1).val8(0).val8(0); }  // 0.5 pt, single, auto

// PapxInFkp wants an odd GrpPrlAndIstd; a widow-control sprm pads it.
std::vector<uint8_t> MakeOdd(Sprms& s) {
  if (s.bytes().size() % 2 == 0) s.op8(sprmPFWidowControl, 1);
  return std::move(s.bytes());
}

}  // namespace

std::vector<uint8_t> CharacterSprms(uint32_t halfPoints, bool bold, bool hidden) {
  Sprms s;
  s.op16(sprmCRgFtc0, 0).op16(sprmCRgFtc1, 0).op16(sprmCRgFtc2, 0);
  s.op16(sprmCHps, halfPoints).op16(sprmCHpsBi, halfPoints);
  if (bold) s.op8(sprmCFBold, 1);
  if (hidden) s.op8(sprmCFVanish, 1);
  return std::move(s.bytes());
}

std::vector<uint8_t> OutsideParagraph(uint8_t jc) {
  Sprms s;
  s.val16(0);  // istd Normal
  s.op8(sprmPJc80, jc).op8(sprmPJc, jc);
  return MakeOdd(s);
}

std::vector<uint8_t> CaptionParagraph() {
  Sprms s;
  s.val16(0);
  s.op8(sprmPJc80, 0).op8(sprmPJc, 0);
  s.op16(sprmPDxaLeft80, 0).op16(sprmPDxaRight80, 0).op16(sprmPDxaLeft180, 0);
  return MakeOdd(s);
}

std::vector<uint8_t> CellParagraph(uint8_t jc) {
  Sprms s;
  s.val16(0);
  s.op8(sprmPFInTable, 1).op32(sprmPItap, 1).op8(sprmPJc80, jc).op8(sprmPJc, jc);
  return MakeOdd(s);
}

// The row-end mark carries the whole row definition. The first row of a
// table that continues a split one has no top border, so that the join
// shows the one line of the row above.
std::vector<uint8_t> RowEndParagraph(const DocumentModel& model, uint8_t jc, bool continuation, bool header) {
  const int32_t columns = model.columns();
  const std::vector<int32_t> edges = model.cellEdgesTwips();
  Sprms s;
  s.val16(0);
  s.op8(sprmPFInTable, 1).op8(sprmPFTtp, 1).op32(sprmPItap, 1).op8(sprmPJc80, jc).op8(sprmPJc, jc);
  // TDefTable: the length word counts one more than the bytes after it.
  s.code16(sprmTDefTable).val16(static_cast<uint32_t>(1 + 2 * (columns + 1) + 1)).val8(static_cast<uint32_t>(columns));
  for (int32_t e : edges) s.val16(static_cast<uint32_t>(e) & 0xFFFF);
  s.op16(sprmTDxaGapHalf, 0);
  auto padding = [&](uint8_t sides, int32_t twips) {
    s.code16(sprmTCellPaddingDefault).val8(6).val8(0).val8(1).val8(sides).val8(kFtsDxa).val16(static_cast<uint32_t>(twips));
  };
  padding(0x05, 0);                        // top, bottom
  padding(0x02, model.leftPaddingTwips());  // left
  padding(0x08, model.rightPaddingTwips()); // right
  s.code16(sprmTTableWidth).val8(kFtsDxa).val16(static_cast<uint32_t>(edges.back()));
  // Preferred widths of the columns that have one, in runs of equal widths.
  const std::vector<double> widths = model.columnWidthsTwips();
  for (int32_t first = 0; first < columns;) {
    int32_t lim = first + 1;
    const bool set = model.columnWidthSet(first + 1);
    const long width = std::lround(widths[static_cast<size_t>(first)]);
    while (lim < columns && model.columnWidthSet(lim + 1) == set &&
           std::lround(widths[static_cast<size_t>(lim)]) == width)
      ++lim;
    if (set) {
      s.code16(sprmTCellWidth).val8(5).val8(static_cast<uint32_t>(first)).val8(static_cast<uint32_t>(lim));
      s.val8(kFtsDxa).val16(static_cast<uint32_t>(width));
    }
    first = lim;
  }
  if (model.rowsCantSplit()) s.op8(sprmTFCantSplit, 1).op8(sprmTFCantSplit90, 1);
  if (model.borders()) {
    s.code16(sprmTTableBorders80).val8(24);
    for (int i = 0; i < 6; ++i) {
      if (i == 0 && continuation) {
        s.val8(0).val8(0).val8(0).val8(0);  // no top border
      } else {
        Brc80Single(s);
      }
    }
    // Cell borders: top, left, bottom, right (without top on a continuation).
    s.code16(sprmTSetBrc80).val8(7).val8(0).val8(static_cast<uint32_t>(columns)).val8(continuation ? 0x0E : 0x0F);
    Brc80Single(s);
  }
  if (header) s.op8(sprmTTableHeader, 1);
  return MakeOdd(s);
}

RowEndParagraphs MakeRowEndParagraphs(const DocumentModel& model, uint8_t jc, bool continued, bool header) {
  RowEndParagraphs r;
  r.first = RowEndParagraph(model, jc, false);
  if (continued) r.continued = RowEndParagraph(model, jc, true);
  if (header) r.header = RowEndParagraph(model, jc, false, true);
  if (model.columns() <= kMaxAntiwordColumns) return r;
  for (std::vector<uint8_t>* papx : {&r.first, &r.continued, &r.header}) {
    if (papx->empty()) continue;
    // In the Data stream: the byte count, then the sprms without the istd.
    const auto at = static_cast<uint32_t>(r.data.size());
    const size_t sprms = papx->size() - 2;
    r.data.push_back(static_cast<uint8_t>(sprms));
    r.data.push_back(static_cast<uint8_t>(sprms >> 8));
    r.data.insert(r.data.end(), papx->begin() + 2, papx->end());
    Sprms s;
    s.val16(0);  // istd Normal
    s.op32(sprmPHugePapx, at);
    *papx = MakeOdd(s);
  }
  return r;
}

}  // namespace tabulon::document
