// The layout of the .doc writer: its main text as pieces (the caption, each
// cell, row end and separator, the final mark) with their character and
// paragraph properties in the FKP pages, and where the pages, the section
// page and the text lie in the WordDocument stream. The pages come before
// the text, so their number is planned from the table's shape (which cells
// are bold, where long tables are split) before its first row is written;
// the texts' lengths only move offsets inside them.
#pragma once

#include "document/doc/fkp_pages.h"
#include "document/document_model.h"
#include "document/kit/cell_characters.h"
#include "document/kit/table_parts.h"

#include <QStringView>

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tabulon::document {

inline constexpr uint32_t kFibSize = 1024;  // the 900-byte FIB padded to two pages

// What a row-end mark ends: a row of the table, the header row (and each
// copy of it that begins a continuing table) when it repeats, or the first
// row of a continuing table when it does not.
enum class RowEnd { Plain, Header, Continued };

// The pieces of the main text into the two page builders, in document order,
// every property set registered in the same order by every user so that the
// pages planned are the pages made.
class DocPieces {
 public:
  // Pages go as `output` says (FkpPageBuilder::Output), their offsets from
  // `fc`; `data`, when given, receives the Data stream the row ends point at.
  DocPieces(const DocumentModel& model, int32_t rowsPerTable, FkpPageBuilder::Output output, uint32_t fc,
            FkpPageBuilder::PageSink chpxSink = {}, FkpPageBuilder::PageSink papxSink = {},
            std::vector<uint8_t>* data = nullptr);

  // `characters` shown, its mark not counted.
  void Caption(uint64_t characters) { Take(false, false, paragraph_.caption, characters + 1); }
  void Cell(bool bold, uint64_t characters) { Take(bold, false, paragraph_.inCell, characters + 1); }
  void EndRow(RowEnd kind) { Take(false, false, paragraph_.Of(kind), 1); }
  // The hidden 1-pt paragraph between two tables of a long one.
  void Separator() { Take(false, true, paragraph_.outside, 1); }
  void End() { Take(false, false, paragraph_.outside, 1); }

  // For pages only counted, each kind on its own: a row of pieces that
  // would only count pages (`characters` or `paragraphs`), the state of its
  // pages (FkpPageBuilder::State) and a skip to one reached again.
  enum class Kind { Characters, Paragraphs };
  void Only(std::optional<Kind> kind) { only_ = kind; }
  FkpPageBuilder& pages(Kind kind) { return kind == Kind::Characters ? chpx_.pages() : papx_.pages(); }

  const TableParts& parts() const { return parts_; }
  uint64_t characters() const { return characters_; }
  FkpPages FinishCharacters() { return chpx_.Finish(); }
  FkpPages FinishParagraphs() { return papx_.Finish(); }

 private:
  struct ParagraphSets {
    int outside, inCell = -1, rowEnd = -1, rowEndContinued = -1, rowEndHeader = -1, caption = -1;
    int Of(RowEnd kind) const {
      return kind == RowEnd::Header ? rowEndHeader : kind == RowEnd::Continued ? rowEndContinued : rowEnd;
    }
  };

  void Take(bool bold, bool hidden, int paragraphSet, uint64_t characters) {
    if (!only_) characters_ += characters;
    const auto bytes = static_cast<uint32_t>(2 * characters);
    if (only_ != Kind::Paragraphs) chpx_.Add(hidden ? hidden_ : bold ? bold_ : plain_, bytes);
    if (only_ != Kind::Characters) papx_.Add(paragraphSet, bytes);
  }

  const TableParts parts_;
  ChpxPageBuilder chpx_;
  PapxPageBuilder papx_;
  int plain_, bold_, hidden_;
  ParagraphSets paragraph_;
  uint64_t characters_ = 0;
  std::optional<Kind> only_;
};

// Where the parts of the WordDocument stream lie: the pages' places are
// planned; the text's length, its end and the pages' offsets are known once
// the text is written.
struct DocLayout {
  FkpPages chpx;
  FkpPages papx;
  uint32_t ccpText = 0;
  uint32_t fcMin = 0;
  uint32_t fcMac = 0;
  uint32_t sepxFc = 0;
  uint32_t firstChpxPage = 0;
  uint32_t firstPapxPage = 0;
  uint32_t streamSize = 0;
  std::vector<uint8_t> data;  // the Data stream; none when empty
};

// Plans the places of the pages and the text (fcMin and what comes before
// it) for a table whose bold cells `rowBold(row, bold)` tells, a row at a
// time (bold[column - 1]: 0 or 1); a table the format cannot hold raises
// Fault(err::ValueOutOfRange).
DocLayout Plan(const DocumentModel& model, int32_t rowsPerTable,
               const std::function<void(int32_t row, uint8_t* bold)>& rowBold);

// Completes a planned layout once the text is written: its length
// (`characters`), end and stream size, the pages' offsets; a text too long
// for the format raises Fault(err::ValueOutOfRange).
void CompleteLayout(DocLayout& l, uint64_t characters, FkpPages chpx, FkpPages papx);

// The characters the .doc shows for a cell's text.
inline uint32_t ShownCharacters(QStringView text, bool plain) {
  return static_cast<uint32_t>(plain ? text.size() : ShownLength(text));
}

}  // namespace tabulon::document
