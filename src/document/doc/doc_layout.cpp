// The layout plan of the .doc writer: the FKP pages of the main text and the
// offsets of every part of the WordDocument stream.
#include "document/doc/doc_layout.h"

#include "common/fault.h"
#include "document/kit/cell_characters.h"
#include "document/doc/doc_properties.h"

#include <algorithm>

namespace tabulon::document {

namespace {

constexpr uint32_t kMaxFkpPage = 65535;   // LibreOffice reads FKP page numbers as 16 bits
constexpr uint32_t kMaxFc = 0x3FFFFFFF;   // 30 bits of FcCompressed
constexpr uint32_t kCatdocBlock = 256;    // catdoc's read of the text

uint32_t CellLength(QStringView text) {
  return static_cast<uint32_t>(IsPlainCellText(text) ? text.size() : ShownLength(text));
}

// The property sets of the main text, registered in the same order by every
// walk, so that a page made again is the page planned.
struct CharacterSets {
  int plain, bold, hidden;
};
struct ParagraphSets {
  int outside, inCell = -1, rowEnd = -1, rowEndContinued = -1, rowEndHeader = -1, caption = -1;
  int Of(RowEnd kind) const {
    return kind == RowEnd::Header ? rowEndHeader : kind == RowEnd::Continued ? rowEndContinued : rowEnd;
  }
};

CharacterSets AddCharacterSets(const DocumentModel& model, ChpxPageBuilder& chpx) {
  const auto hps = static_cast<uint32_t>(model.fontHalfPoints());
  CharacterSets s{};
  s.plain = chpx.AddPropertySet(CharacterSprms(hps, false, false));
  s.bold = chpx.AddPropertySet(CharacterSprms(hps, true, false));
  s.hidden = chpx.AddPropertySet(CharacterSprms(2, false, true));
  return s;
}

// `data`, when given, receives the Data stream the row ends point at.
ParagraphSets AddParagraphSets(const DocumentModel& model, int32_t rowsPerTable, PapxPageBuilder& papx,
                               std::vector<uint8_t>* data = nullptr) {
  const uint8_t jc = model.justified() ? 3 : 0;
  ParagraphSets s{};
  s.outside = papx.AddPropertySet(OutsideParagraph(jc));
  if (model.hasTable()) {
    s.inCell = papx.AddPropertySet(CellParagraph(jc));
    const bool split = TableParts(model, rowsPerTable).Count(model.rows()) > 1;
    RowEndParagraphs ends = MakeRowEndParagraphs(model, jc, split && !model.repeatHeader(), model.repeatHeader());
    s.rowEnd = papx.AddPropertySet(ends.first);
    if (!ends.continued.empty()) s.rowEndContinued = papx.AddPropertySet(ends.continued);
    if (!ends.header.empty()) s.rowEndHeader = papx.AddPropertySet(ends.header);
    if (data) *data = std::move(ends.data);
  }
  if (!model.caption().isEmpty()) s.caption = papx.AddPropertySet(CaptionParagraph());
  return s;
}

// Every piece of the main text in order: take(bold, hidden, paragraphSet,
// characters) for the caption, each cell, row end, separator and the final
// mark.
template <class Take>
void WalkPieces(const DocumentModel& model, int32_t rowsPerTable, const ParagraphSets& p, Take&& take) {
  WalkDocText(
      model, rowsPerTable, [&] { take(false, false, p.caption, uint64_t{CellLength(model.caption())} + 1); },
      [&](int32_t r, int32_t c) { take(model.bold(r, c), false, p.inCell, uint64_t{CellLength(model.text(r, c))} + 1); },
      [&](int32_t, RowEnd kind) { take(false, false, p.Of(kind), 1); }, [&] { take(false, true, p.outside, 1); },
      [&] { take(false, false, p.outside, 1); });
}

}  // namespace

DocLayout Plan(const DocumentModel& model, int32_t rowsPerTable) {
  ChpxPageBuilder chpx;
  const CharacterSets c = AddCharacterSets(model, chpx);
  PapxPageBuilder papx;
  std::vector<uint8_t> data;
  const ParagraphSets p = AddParagraphSets(model, rowsPerTable, papx, &data);
  papx.Configure(FkpPageBuilder::Output::Count, 0);
  uint64_t chars = 0;
  WalkPieces(model, rowsPerTable, p, [&](bool bold, bool hidden, int paraSet, uint64_t n) {
    chars += n;
    if (chars * 2 > kMaxFc)
      throw common::Fault(common::err::ValueOutOfRange,
                  QStringLiteral("Текст таблицы слишком велик для документа Word 97–2003 (более 1 ГБ)"));
    chpx.Add(hidden ? c.hidden : bold ? c.bold : c.plain, static_cast<uint32_t>(2 * n));
    papx.Add(paraSet, static_cast<uint32_t>(2 * n));
  });

  DocLayout l;
  l.data = std::move(data);
  l.chpx = chpx.Finish();
  l.papx = papx.Finish();
  l.ccpText = static_cast<uint32_t>(chars);
  const uint64_t fkpPages = l.chpx.pageCount() + l.papx.pageCount();
  l.firstChpxPage = kFibSize / kPageSize;
  if (l.firstChpxPage + fkpPages - 1 > kMaxFkpPage) {
    throw common::Fault(common::err::ValueOutOfRange,
                QStringLiteral("Таблица слишком велика для документа Word 97–2003: ей нужно %1 блоков "
                               "форматирования, а допустимо не более %2. Уменьшите число строк или столбцов")
                    .arg(fkpPages)
                    .arg(kMaxFkpPage + 1 - l.firstChpxPage));
  }
  l.firstPapxPage = l.firstChpxPage + static_cast<uint32_t>(l.chpx.pageCount());
  l.sepxFc = (l.firstPapxPage + static_cast<uint32_t>(l.papx.pageCount())) * kPageSize;
  l.fcMin = l.sepxFc + kPageSize;
  if (uint64_t{l.fcMin} + 2 * uint64_t{l.ccpText} > kMaxFc)
    throw common::Fault(common::err::ValueOutOfRange,
                QStringLiteral("Текст таблицы слишком велик для документа Word 97–2003 (более 1 ГБ)"));
  l.fcMac = l.fcMin + 2 * l.ccpText;
  // catdoc reads the text in 256-byte blocks counted from fcMin and stops
  // as soon as a block reaches the end of the stream, dropping what is left
  // of that block: the stream goes on for at least a block after the text.
  l.streamSize = std::max<uint32_t>(l.fcMac + kCatdocBlock, 4096);
  l.chpx.Rebase(l.fcMin);
  l.papx.Rebase(l.fcMin);
  return l;
}

void SendPapxPages(const DocumentModel& model, int32_t rowsPerTable, const DocLayout& l,
                   const FkpPageBuilder::PageSink& send) {
  PapxPageBuilder papx;
  const ParagraphSets p = AddParagraphSets(model, rowsPerTable, papx);
  papx.Configure(FkpPageBuilder::Output::Send, l.fcMin, send);
  WalkPieces(model, rowsPerTable, p,
             [&](bool, bool, int paraSet, uint64_t n) { papx.Add(paraSet, static_cast<uint32_t>(2 * n)); });
  papx.Finish();
}

}  // namespace tabulon::document
