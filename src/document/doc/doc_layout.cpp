// The layout plan of the .doc writer: the FKP pages of the main text and the
// offsets of every part of the WordDocument stream.
#include "document/doc/doc_layout.h"

#include "common/fault.h"
#include "document/doc/doc_properties.h"

#include <algorithm>
#include <map>
#include <vector>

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

DocLayout Plan(const DocumentModel& model, int32_t rowsPerTable,
               const std::function<void(int32_t row, uint8_t* bold)>& rowBold) {
  DocLayout l;
  // Only the pages' number is wanted: it depends on the sequence of property
  // sets, not on the lengths.
  DocPieces pieces(model, rowsPerTable, FkpPageBuilder::Output::Count, 0, {}, {}, &l.data);
  const TableParts& parts = pieces.parts();
  if (!model.caption().isEmpty()) pieces.Caption(0);
  const auto columns = static_cast<size_t>(std::max(model.columns(), 0));
  std::vector<uint8_t> header(columns), previous(columns), bold(columns);
  const RowEnd first = parts.repeatsHeader() ? RowEnd::Header : RowEnd::Plain;
  auto pieces_of_row = [&](int32_t row) {
    RowEnd kind = row == 1 ? first : RowEnd::Plain;
    if (parts.Starts(row)) {
      pieces.Separator();
      if (parts.repeatsHeader()) {
        for (size_t c = 0; c < columns; ++c) pieces.Cell(header[c] != 0, 0);
        pieces.EndRow(RowEnd::Header);
      } else {
        kind = RowEnd::Continued;
      }
    }
    for (size_t c = 0; c < columns; ++c) pieces.Cell(bold[c] != 0, 0);
    pieces.EndRow(kind);
  };
  // A row like the one before it inside one table ends the same pages of a
  // kind from the same state of that kind: what it did is looked up, so
  // that a long table costs a look-up a row and kind.
  struct Done {
    FkpPageBuilder::State after;
    size_t pages;
  };
  std::map<FkpPageBuilder::State, Done> done[2];
  constexpr DocPieces::Kind kKinds[2] = {DocPieces::Kind::Characters, DocPieces::Kind::Paragraphs};
  for (int32_t row = 1; row <= model.rows(); ++row) {
    rowBold(row, bold.data());
    if (row == 1) header = bold;
    const bool repeated = row > 2 && !parts.Starts(row) && bold == previous;
    previous = bold;
    if (!repeated) {
      done[0].clear();
      done[1].clear();
      pieces_of_row(row);
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      FkpPageBuilder& pages = pieces.pages(kKinds[k]);
      const FkpPageBuilder::State before = pages.state();
      if (const auto it = done[k].find(before); it != done[k].end()) {
        pages.Skip(it->second.after, it->second.pages);
        continue;
      }
      const size_t counted = pages.pages();
      pieces.Only(kKinds[k]);
      pieces_of_row(row);
      pieces.Only(std::nullopt);
      done[k].emplace(before, Done{pages.state(), pages.pages() - counted});
    }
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
