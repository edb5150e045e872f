#include "document/doc/doc_writer.h"

#include "common/fault.h"
#include "document/byte_buffer.h"
#include "document/cell_text.h"
#include "document/doc/fkp_pages.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <mutex>

namespace tabulon::document {

using common::Fault;
namespace err = common::err;

namespace {

// Sprm opcodes.
constexpr uint16_t sprmCFBold = 0x0835;
constexpr uint16_t sprmCFVanish = 0x083C;
constexpr uint16_t sprmCHps = 0x4A43;
constexpr uint16_t sprmCRgFtc0 = 0x4A4F;
constexpr uint16_t sprmCRgFtc1 = 0x4A50;
constexpr uint16_t sprmCRgFtc2 = 0x4A51;
constexpr uint16_t sprmCHpsBi = 0x4A61;
constexpr uint16_t sprmPJc80 = 0x2403;
constexpr uint16_t sprmPFInTable = 0x2416;
constexpr uint16_t sprmPFTtp = 0x2417;
constexpr uint16_t sprmPFWidowControl = 0x2431;
constexpr uint16_t sprmPJc = 0x2461;
constexpr uint16_t sprmPItap = 0x6649;
constexpr uint16_t sprmTDxaGapHalf = 0x9602;
constexpr uint16_t sprmTFCantSplit90 = 0x3403;
constexpr uint16_t sprmTFCantSplit = 0x3466;
constexpr uint16_t sprmTTableBorders80 = 0xD605;
constexpr uint16_t sprmTDefTable = 0xD608;
constexpr uint16_t sprmTTableWidth = 0xF614;
constexpr uint16_t sprmTSetBrc80 = 0xD620;
constexpr uint16_t sprmTCellPaddingDefault = 0xD634;
constexpr uint16_t sprmTCellWidth = 0xD635;
constexpr uint16_t sprmSXaPage = 0xB01F;
constexpr uint16_t sprmSYaPage = 0xB020;
constexpr uint16_t sprmSDxaLeft = 0xB021;
constexpr uint16_t sprmSDxaRight = 0xB022;
constexpr uint16_t sprmSDyaTop = 0x9023;
constexpr uint16_t sprmSDyaBottom = 0x9024;
constexpr uint16_t sprmSDmPaperReq = 0x5026;

constexpr uint8_t kFtsDxa = 3;
constexpr uint32_t kFibSize = 1024;       // the 900-byte FIB padded to two pages
constexpr uint32_t kMaxFkpPage = 65535;   // LibreOffice reads FKP page numbers as 16 bits
constexpr uint32_t kMaxFc = 0x3FFFFFFF;   // 30 bits of FcCompressed
constexpr uint8_t kClsidWord[16] = {0x06, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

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

Sprms& Brc80Single(Sprms& s) { return s.val8(4).val8(1).val8(0).val8(0); }  // 0.5 pt, single, auto

std::vector<uint8_t> CharacterSprms(uint32_t halfPoints, bool bold, bool hidden) {
  Sprms s;
  s.op16(sprmCRgFtc0, 0).op16(sprmCRgFtc1, 0).op16(sprmCRgFtc2, 0);
  s.op16(sprmCHps, halfPoints).op16(sprmCHpsBi, halfPoints);
  if (bold) s.op8(sprmCFBold, 1);
  if (hidden) s.op8(sprmCFVanish, 1);
  return std::move(s.bytes());
}

// PapxInFkp wants an odd GrpPrlAndIstd; a widow-control sprm pads it.
std::vector<uint8_t> MakeOdd(Sprms& s) {
  if (s.bytes().size() % 2 == 0) s.op8(sprmPFWidowControl, 1);
  return std::move(s.bytes());
}

std::vector<uint8_t> OutsideParagraph(uint8_t jc) {
  Sprms s;
  s.val16(0);  // istd Normal
  s.op8(sprmPJc80, jc).op8(sprmPJc, jc);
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
std::vector<uint8_t> RowEndParagraph(const DocumentModel& model, uint8_t jc, bool continuation) {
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
  return MakeOdd(s);
}

uint32_t CellLength(QStringView text) {
  return static_cast<uint32_t>(IsPlainCellText(text) ? text.size() : ShownLength(text));
}

// The paragraph and run structure of the main text, in document order:
// calls cell(row, column), rowEnd(row), separator() and end().
template <class Cell, class RowEnd, class Separator, class End>
void WalkText(const DocumentModel& model, int32_t rowsPerTable, Cell&& cell, RowEnd&& rowEnd, Separator&& separator,
              End&& end) {
  for (int32_t row = 1; row <= model.rows(); ++row) {
    if (row > 1 && (row - 1) % rowsPerTable == 0) separator();
    for (int32_t column = 1; column <= model.columns(); ++column) cell(row, column);
    rowEnd(row);
  }
  end();
}

struct Layout {
  FkpPages chpx;
  FkpPages papx;
  uint32_t ccpText = 0;
  uint32_t fcMin = 0;
  uint32_t fcMac = 0;
  uint32_t sepxFc = 0;
  uint32_t firstChpxPage = 0;
  uint32_t firstPapxPage = 0;
  uint32_t streamSize = 0;
};

Layout Plan(const DocumentModel& model, int32_t rowsPerTable) {
  const auto hps = static_cast<uint32_t>(model.fontHalfPoints());
  const uint8_t jc = model.justified() ? 3 : 0;
  ChpxPageBuilder chpx;
  const int plain = chpx.AddPropertySet(CharacterSprms(hps, false, false));
  const int bold = chpx.AddPropertySet(CharacterSprms(hps, true, false));
  const int hidden = chpx.AddPropertySet(CharacterSprms(2, false, true));
  PapxPageBuilder papx;
  const int outside = papx.AddPropertySet(OutsideParagraph(jc));
  int inCell = -1;
  int rowEnd = -1;
  int rowEndContinued = -1;
  if (model.hasTable()) {
    inCell = papx.AddPropertySet(CellParagraph(jc));
    rowEnd = papx.AddPropertySet(RowEndParagraph(model, jc, false));
    if (model.rows() > rowsPerTable) rowEndContinued = papx.AddPropertySet(RowEndParagraph(model, jc, true));
  }
  uint64_t chars = 0;
  auto take = [&](int charSet, int paraSet, uint64_t n) {
    chars += n;
    if (chars * 2 > kMaxFc)
      throw Fault(err::ValueOutOfRange,
                  QStringLiteral("Текст таблицы слишком велик для документа Word 97–2003 (более 1 ГБ)"));
    chpx.Add(charSet, static_cast<uint32_t>(2 * n));
    papx.Add(paraSet, static_cast<uint32_t>(2 * n));
  };
  WalkText(
      model, rowsPerTable,
      [&](int32_t r, int32_t c) { take(model.bold(r, c) ? bold : plain, inCell, uint64_t{CellLength(model.text(r, c))} + 1); },
      [&](int32_t row) { take(plain, row > 1 && (row - 1) % rowsPerTable == 0 ? rowEndContinued : rowEnd, 1); },
      [&] { take(hidden, outside, 1); }, [&] { take(plain, outside, 1); });

  Layout l;
  l.chpx = chpx.Finish();
  l.papx = papx.Finish();
  l.ccpText = static_cast<uint32_t>(chars);
  const uint64_t fkpPages = l.chpx.pageCount() + l.papx.pageCount();
  l.firstChpxPage = kFibSize / kPageSize;
  if (l.firstChpxPage + fkpPages - 1 > kMaxFkpPage) {
    throw Fault(err::ValueOutOfRange,
                QStringLiteral("Таблица слишком велика для документа Word 97–2003: ей нужно %1 блоков "
                               "форматирования, а допустимо не более %2. Уменьшите число строк или столбцов")
                    .arg(fkpPages)
                    .arg(kMaxFkpPage + 1 - l.firstChpxPage));
  }
  l.firstPapxPage = l.firstChpxPage + static_cast<uint32_t>(l.chpx.pageCount());
  l.sepxFc = (l.firstPapxPage + static_cast<uint32_t>(l.papx.pageCount())) * kPageSize;
  l.fcMin = l.sepxFc + kPageSize;
  if (uint64_t{l.fcMin} + 2 * uint64_t{l.ccpText} > kMaxFc)
    throw Fault(err::ValueOutOfRange,
                QStringLiteral("Текст таблицы слишком велик для документа Word 97–2003 (более 1 ГБ)"));
  l.fcMac = l.fcMin + 2 * l.ccpText;
  l.streamSize = std::max<uint32_t>(l.fcMac, 4096);
  l.chpx.Rebase(l.fcMin);
  l.papx.Rebase(l.fcMin);
  return l;
}

// ---- table stream parts ----

void AppendStd(ByteBuffer& out, uint16_t sti, uint16_t stk, uint16_t istdBase, uint16_t istdNext, const char16_t* name,
               const std::vector<uint8_t>* papx, const std::vector<uint8_t>& chpx) {
  ByteBuffer std;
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

void AppendStylesheet(ByteBuffer& out, const DocumentModel& model) {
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

void AppendFontTable(ByteBuffer& out, const QString& name) {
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

void AppendDop(ByteBuffer& out) {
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

struct TableStream {
  ByteBuffer bytes;
  uint32_t stsh = 0, stshSize = 0, sed = 0, sedSize = 0, bteChpx = 0, bteChpxSize = 0, btePapx = 0,
           btePapxSize = 0, clx = 0, clxSize = 0, ffn = 0, ffnSize = 0, dop = 0, dopSize = 0;
};

TableStream MakeTableStream(const DocumentModel& model, const Layout& l) {
  TableStream t;
  ByteBuffer& b = t.bytes;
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

ByteBuffer MakeFib(const Layout& l, const TableStream& t) {
  ByteBuffer f;
  f.zeros(kFibSize);
  f.put16(0x00, 0xA5EC);
  f.put16(0x02, 0x00C1);
  f.put16(0x06, 0x0419);
  f.put16(0x0A, 0x1200);  // 1Table, extended characters
  f.put16(0x0C, 0x00BF);
  f.put32(0x18, l.fcMin);
  f.put32(0x1C, l.fcMac);
  f.put16(0x20, 0x000E);
  f.put16(0x3C, 0x0419);
  f.put16(0x3E, 0x0016);
  f.put32(0x40, l.streamSize);
  f.put32(0x4C, l.ccpText);
  f.put16(0x98, 0x005D);
  auto pair = [&](int index, uint32_t fc, uint32_t lcb) {
    f.put32(0x9A + 8 * static_cast<size_t>(index), fc);
    f.put32(0x9A + 8 * static_cast<size_t>(index) + 4, lcb);
  };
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

ByteBuffer MakeSepxPage(const DocumentModel& model) {
  Sprms s;
  s.op16(sprmSXaPage, DocumentModel::kPageWidthTwips).op16(sprmSYaPage, DocumentModel::kPageHeightTwips);
  s.op16(sprmSDxaLeft, static_cast<uint32_t>(model.leftMarginTwips()));
  s.op16(sprmSDxaRight, static_cast<uint32_t>(model.rightMarginTwips()));
  s.op16(sprmSDyaTop, DocumentModel::kTopMarginTwips).op16(sprmSDyaBottom, DocumentModel::kBottomMarginTwips);
  s.op16(sprmSDmPaperReq, 9);  // A4
  ByteBuffer page;
  page.u16(static_cast<uint32_t>(s.bytes().size()));
  page.bytes(s.bytes().data(), s.bytes().size());
  page.padTo(kPageSize);
  return page;
}

ByteBuffer MakeCompObj() {
  ByteBuffer c;
  c.u16(0x0001);
  c.u16(0xFFFE);
  c.u32(0x00000A03);
  c.u32(0xFFFFFFFF);
  c.bytes(kClsidWord, sizeof kClsidWord);
  auto ansi = [&](const char* s) {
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

// Streams the main text in blocks.
class TextSink {
 public:
  explicit TextSink(GsfOutput* out) : out_(out) { buf_.reserve(kBlock); }
  void put(char16_t c) {
    buf_.push_back(static_cast<uint8_t>(c));
    buf_.push_back(static_cast<uint8_t>(c >> 8));
    if (buf_.size() >= kBlock) flush();
  }
  void put(QStringView text) {
    if (IsPlainCellText(text)) {
      for (const char16_t* p = text.utf16(), *e = p + text.size(); p < e; ++p) put(*p);
    } else {
      VisitCellText(text, [this](char16_t c) { put(c); });
    }
  }
  void flush() {
    if (!buf_.empty()) gsf_output_write(out_, buf_.size(), buf_.data());
    buf_.clear();
  }

 private:
  static constexpr size_t kBlock = 1 << 16;
  GsfOutput* out_;
  std::vector<uint8_t> buf_;
};

void Write(GsfOutput* out, const void* data, size_t n) { gsf_output_write(out, n, static_cast<const guint8*>(data)); }

GsfOutput* NewChild(GsfOutfile* root, const char* name) { return gsf_outfile_new_child(root, name, FALSE); }

void CloseChild(GsfOutput* child) {
  gsf_output_close(child);
  g_object_unref(child);
}

}  // namespace

struct DocBytes::Impl {
  GsfOutput* memory = nullptr;
  ~Impl() {
    if (memory) g_object_unref(memory);
  }
};

DocBytes::DocBytes() = default;
DocBytes::DocBytes(DocBytes&&) noexcept = default;
DocBytes& DocBytes::operator=(DocBytes&&) noexcept = default;
DocBytes::~DocBytes() = default;

const char* DocBytes::data() const {
  return impl_ ? reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(impl_->memory))) : nullptr;
}

int64_t DocBytes::size() const { return impl_ ? gsf_output_size(impl_->memory) : 0; }

DocBytes EncodeDoc(const DocumentModel& model, int32_t rowsPerTable) {
  rowsPerTable = std::clamp(rowsPerTable, 1, kMaxRowsPerTable);
  static std::once_flag gsfReady;
  std::call_once(gsfReady, [] { gsf_init(); });

  // Everything that can fail is decided before the first byte is written.
  Layout layout = Plan(model, rowsPerTable);
  const TableStream table = MakeTableStream(model, layout);
  const ByteBuffer fib = MakeFib(layout, table);
  const ByteBuffer sepx = MakeSepxPage(model);

  DocBytes result;
  result.impl_ = std::make_unique<DocBytes::Impl>();
  result.impl_->memory = gsf_output_memory_new();
  GsfOutfile* root = gsf_outfile_msole_new(result.impl_->memory);
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), kClsidWord);

  GsfOutput* word = NewChild(root, "WordDocument");
  Write(word, fib.data(), fib.size());
  Write(word, layout.chpx.bytes.data(), layout.chpx.bytes.size());
  Write(word, layout.papx.bytes.data(), layout.papx.bytes.size());
  Write(word, sepx.data(), sepx.size());
  layout.chpx = {};
  layout.papx = {};
  {
    TextSink text(word);
    WalkText(
        model, rowsPerTable,
        [&](int32_t r, int32_t c) {
          text.put(model.text(r, c));
          text.put(u'\a');
        },
        [&](int32_t) { text.put(u'\a'); }, [&] { text.put(u'\r'); }, [&] { text.put(u'\r'); });
    text.flush();
  }
  if (layout.fcMac < layout.streamSize) {
    const std::vector<uint8_t> pad(layout.streamSize - layout.fcMac, 0);
    Write(word, pad.data(), pad.size());
  }
  CloseChild(word);

  GsfOutput* tableStream = NewChild(root, "1Table");
  Write(tableStream, table.bytes.data(), table.bytes.size());
  CloseChild(tableStream);

  // No summary property sets: they are optional, Word uses them only for the
  // file's properties, and wvSummary (wv 1.2.9 on libgsf 1.14.50) crashes
  // on any of them, also on those LibreOffice writes.
  const ByteBuffer compObj = MakeCompObj();
  GsfOutput* compObjStream = NewChild(root, "\001CompObj");
  Write(compObjStream, compObj.data(), compObj.size());
  CloseChild(compObjStream);


  gsf_output_close(GSF_OUTPUT(root));
  g_object_unref(root);
  return result;
}

}  // namespace tabulon::document
