// Property codes of the .doc writer: the sprm opcodes, a builder for sprm
// lists, and the character and paragraph property sets the main text uses
// (the row-end mark's set carries the table's row definition).
#pragma once

#include "document/document_model.h"

#include <cstdint>
#include <vector>

namespace tabulon::document {

// Sprm opcodes.
inline constexpr uint16_t sprmCFBold = 0x0835;
inline constexpr uint16_t sprmCFVanish = 0x083C;
inline constexpr uint16_t sprmCHps = 0x4A43;
inline constexpr uint16_t sprmCRgFtc0 = 0x4A4F;
inline constexpr uint16_t sprmCRgFtc1 = 0x4A50;
inline constexpr uint16_t sprmCRgFtc2 = 0x4A51;
inline constexpr uint16_t sprmCHpsBi = 0x4A61;
inline constexpr uint16_t sprmPJc80 = 0x2403;
inline constexpr uint16_t sprmPDxaRight80 = 0x840E;
inline constexpr uint16_t sprmPDxaLeft80 = 0x840F;
inline constexpr uint16_t sprmPDxaLeft180 = 0x8411;
inline constexpr uint16_t sprmPFInTable = 0x2416;
inline constexpr uint16_t sprmPFTtp = 0x2417;
inline constexpr uint16_t sprmPFWidowControl = 0x2431;
inline constexpr uint16_t sprmPJc = 0x2461;
inline constexpr uint16_t sprmPItap = 0x6649;
inline constexpr uint16_t sprmPHugePapx = 0x6646;
inline constexpr uint16_t sprmTDxaGapHalf = 0x9602;
inline constexpr uint16_t sprmTFCantSplit90 = 0x3403;
inline constexpr uint16_t sprmTTableHeader = 0x3404;
inline constexpr uint16_t sprmTFCantSplit = 0x3466;
inline constexpr uint16_t sprmTTableBorders80 = 0xD605;
inline constexpr uint16_t sprmTDefTable = 0xD608;
inline constexpr uint16_t sprmTTableWidth = 0xF614;
inline constexpr uint16_t sprmTSetBrc80 = 0xD620;
inline constexpr uint16_t sprmTCellPaddingDefault = 0xD634;
inline constexpr uint16_t sprmTCellWidth = 0xD635;
inline constexpr uint16_t sprmSXaPage = 0xB01F;
inline constexpr uint16_t sprmSYaPage = 0xB020;
inline constexpr uint16_t sprmSDxaLeft = 0xB021;
inline constexpr uint16_t sprmSDxaRight = 0xB022;
inline constexpr uint16_t sprmSDyaTop = 0x9023;
inline constexpr uint16_t sprmSDyaBottom = 0x9024;
inline constexpr uint16_t sprmSDmPaperReq = 0x5026;

// An sprm list (grpprl) built opcode by opcode, little-endian.
class Sprms {
 public:
  Sprms& op8(uint16_t code, uint32_t v) { return code16(code).val8(v); }
  Sprms& op16(uint16_t code, uint32_t v) { return code16(code).val16(v); }
  Sprms& op32(uint16_t code, uint32_t v) {
    code16(code);
    val16(v & 0xFFFF);
    return val16(v >> 16);
  }
  Sprms& code16(uint16_t code) { return val16(code); }
  Sprms& val8(uint32_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Sprms& val16(uint32_t v) {
    val8(v & 0xFF);
    return val8((v >> 8) & 0xFF);
  }
  std::vector<uint8_t>& bytes() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// The CHPX sprms of a run: font 0 at `halfPoints`, optionally bold or hidden.
std::vector<uint8_t> CharacterSprms(uint32_t halfPoints, bool bold, bool hidden);
// The PAPX (istd, sprms, odd length) of a paragraph outside the table; `jc` is the alignment.
std::vector<uint8_t> OutsideParagraph(uint8_t jc);
// The PAPX of the caption: left-aligned, every indent 0 (whatever the
// paragraph style of a document it is pasted into says).
std::vector<uint8_t> CaptionParagraph();
// The PAPX of a paragraph inside a cell.
std::vector<uint8_t> CellParagraph(uint8_t jc);
// The PAPX of a row-end mark, which carries the row definition (no top
// border on a `continuation`; a `header` row repeats on every page).
std::vector<uint8_t> RowEndParagraph(const DocumentModel& model, uint8_t jc, bool continuation, bool header = false);

// antiword keeps at most this many columns of a row and stops (exit 1, "The
// number of columns is corrupt") at a wider row definition in a paragraph page.
inline constexpr int32_t kMaxAntiwordColumns = 31;

// The PAPXs of the row-end marks of the main text (the first row of a
// continuing table has its own when `continued`, the header row and its
// copies theirs when `header`) and the Data stream they point at. A row definition wider than kMaxAntiwordColumns goes into the Data
// stream, its mark's PAPX naming it by sprmPHugePapx, as LibreOffice writes
// long row definitions: Word, LibreOffice and wvWare follow the pointer,
// antiword does not and shows the cells' text without the table.
struct RowEndParagraphs {
  std::vector<uint8_t> first;
  std::vector<uint8_t> continued;  // empty unless `continued`
  std::vector<uint8_t> header;     // empty unless `header`
  std::vector<uint8_t> data;       // empty for a narrower table
};
RowEndParagraphs MakeRowEndParagraphs(const DocumentModel& model, uint8_t jc, bool continued, bool header);

}  // namespace tabulon::document
