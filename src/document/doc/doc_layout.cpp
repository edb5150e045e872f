// The layout plan of the .doc writer: the FKP pages of the main text and the
// offsets of every part of the WordDocument stream.
#include "document/doc/doc_layout.h"

#include "common/fault.h"
#include "document/cell_text.h"
#include "document/doc/doc_properties.h"

#include <algorithm>

namespace tabulon::document {

namespace {

constexpr uint32_t kMaxFkpPage = 65535;   // LibreOffice reads FKP page numbers as 16 bits
constexpr uint32_t kMaxFc = 0x3FFFFFFF;   // 30 bits of FcCompressed

uint32_t CellLength(QStringView text) {
  return static_cast<uint32_t>(IsPlainCellText(text) ? text.size() : ShownLength(text));
}

}  // namespace

DocLayout Plan(const DocumentModel& model, int32_t rowsPerTable) {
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
      throw common::Fault(common::err::ValueOutOfRange,
                  QStringLiteral("Текст таблицы слишком велик для документа Word 97–2003 (более 1 ГБ)"));
    chpx.Add(charSet, static_cast<uint32_t>(2 * n));
    papx.Add(paraSet, static_cast<uint32_t>(2 * n));
  };
  WalkDocText(
      model, rowsPerTable,
      [&](int32_t r, int32_t c) { take(model.bold(r, c) ? bold : plain, inCell, uint64_t{CellLength(model.text(r, c))} + 1); },
      [&](int32_t row) { take(plain, row > 1 && (row - 1) % rowsPerTable == 0 ? rowEndContinued : rowEnd, 1); },
      [&] { take(hidden, outside, 1); }, [&] { take(plain, outside, 1); });

  DocLayout l;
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
  l.streamSize = std::max<uint32_t>(l.fcMac, 4096);
  l.chpx.Rebase(l.fcMin);
  l.papx.Rebase(l.fcMin);
  return l;
}

}  // namespace tabulon::document
