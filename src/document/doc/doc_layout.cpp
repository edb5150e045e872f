// The layout plan of the .doc writer: the FKP pages of the main text and the
// offsets of every part of the WordDocument stream.
#include "document/doc/doc_layout.h"

#include "common/fault.h"
#include "document/doc/doc_properties.h"

#include <algorithm>

namespace tabulon::document {

namespace {

constexpr uint32_t kMaxFkpPage = 65535;   // LibreOffice reads FKP page numbers as 16 bits
constexpr uint32_t kMaxFc = 0x3FFFFFFF;   // 30 bits of FcCompressed
constexpr uint32_t kCatdocBlock = 256;    // catdoc's read of the text

[[noreturn]] void TextTooLarge() {
  throw common::Fault(common::err::ValueOutOfRange,
                      QStringLiteral("Текст таблицы слишком велик для документа Word 97–2003 (более 1 ГБ)"));
}

}  // namespace

DocPieces::DocPieces(const DocumentModel& model, int32_t rowsPerTable, FkpPageBuilder::Output output, uint32_t fc,
                     FkpPageBuilder::PageSink chpxSink, FkpPageBuilder::PageSink papxSink, std::vector<uint8_t>* data)
    : parts_(model, rowsPerTable) {
  const auto hps = static_cast<uint32_t>(model.fontHalfPoints());
  plain_ = chpx_.AddPropertySet(CharacterSprms(hps, false, false));
  bold_ = chpx_.AddPropertySet(CharacterSprms(hps, true, false));
  hidden_ = chpx_.AddPropertySet(CharacterSprms(2, false, true));

  const uint8_t jc = model.justified() ? 3 : 0;
  ParagraphSets& s = paragraph_;
  s.outside = papx_.AddPropertySet(OutsideParagraph(jc));
  if (model.hasTable()) {
    s.inCell = papx_.AddPropertySet(CellParagraph(jc));
    const bool split = parts_.Count(model.rows()) > 1;
    RowEndParagraphs ends = MakeRowEndParagraphs(model, jc, split && !model.repeatHeader(), model.repeatHeader());
    s.rowEnd = papx_.AddPropertySet(ends.first);
    if (!ends.continued.empty()) s.rowEndContinued = papx_.AddPropertySet(ends.continued);
    if (!ends.header.empty()) s.rowEndHeader = papx_.AddPropertySet(ends.header);
    if (data) *data = std::move(ends.data);
  }
  if (!model.caption().isEmpty()) s.caption = papx_.AddPropertySet(CaptionParagraph());
  chpx_.Configure(output, fc, std::move(chpxSink));
  papx_.Configure(output, fc, std::move(papxSink));
}

DocLayout Plan(const DocumentModel& model, int32_t rowsPerTable, const std::function<bool(int32_t, int32_t)>& bold) {
  DocLayout l;
  // Only the pages' number is wanted: it depends on the sequence of property
  // sets, not on the lengths.
  DocPieces pieces(model, rowsPerTable, FkpPageBuilder::Output::Count, 0, {}, {}, &l.data);
  const TableParts& parts = pieces.parts();
  if (!model.caption().isEmpty()) pieces.Caption(0);
  const RowEnd first = parts.repeatsHeader() ? RowEnd::Header : RowEnd::Plain;
  for (int32_t row = 1; row <= model.rows(); ++row) {
    RowEnd kind = row == 1 ? first : RowEnd::Plain;
    if (parts.Starts(row)) {
      pieces.Separator();
      if (parts.repeatsHeader()) {
        for (int32_t column = 1; column <= model.columns(); ++column) pieces.Cell(bold(1, column), 0);
        pieces.EndRow(RowEnd::Header);
      } else {
        kind = RowEnd::Continued;
      }
    }
    for (int32_t column = 1; column <= model.columns(); ++column) pieces.Cell(bold(row, column), 0);
    pieces.EndRow(kind);
  }
  pieces.End();
  const size_t chpxPages = pieces.FinishCharacters().pageCount();
  const size_t papxPages = pieces.FinishParagraphs().pageCount();

  const uint64_t fkpPages = chpxPages + papxPages;
  l.firstChpxPage = kFibSize / kPageSize;
  if (l.firstChpxPage + fkpPages - 1 > kMaxFkpPage) {
    throw common::Fault(common::err::ValueOutOfRange,
                QStringLiteral("Таблица слишком велика для документа Word 97–2003: ей нужно %1 блоков "
                               "форматирования, а допустимо не более %2. Уменьшите число строк или столбцов")
                    .arg(fkpPages)
                    .arg(kMaxFkpPage + 1 - l.firstChpxPage));
  }
  l.firstPapxPage = l.firstChpxPage + static_cast<uint32_t>(chpxPages);
  l.sepxFc = (l.firstPapxPage + static_cast<uint32_t>(papxPages)) * kPageSize;
  l.fcMin = l.sepxFc + kPageSize;
  return l;
}

void CompleteLayout(DocLayout& l, uint64_t characters, FkpPages chpx, FkpPages papx) {
  if (characters * 2 > kMaxFc || uint64_t{l.fcMin} + 2 * characters > kMaxFc) TextTooLarge();
  if (static_cast<uint64_t>(l.firstPapxPage - l.firstChpxPage) != chpx.pageCount() ||
      (l.sepxFc / kPageSize - l.firstPapxPage) != papx.pageCount())
    throw common::Fault(common::err::InvalidCall, QStringLiteral("Блоки форматирования документа не совпали с планом"));
  l.ccpText = static_cast<uint32_t>(characters);
  l.fcMac = l.fcMin + 2 * l.ccpText;
  // catdoc reads the text in 256-byte blocks counted from fcMin and stops
  // as soon as a block reaches the end of the stream, dropping what is left
  // of that block: the stream goes on for at least a block after the text.
  l.streamSize = std::max<uint32_t>(l.fcMac + kCatdocBlock, 4096);
  l.chpx = std::move(chpx);
  l.papx = std::move(papx);
}

}  // namespace tabulon::document
