// office:document-content a plain row at a time, and what becomes of the
// target column's cell however it was read: its value from its attributes,
// or its gathered text within what a cell holds.
#include "sheets/ods/content.h"

#include "common/number_text.h"
#include "sheets/ooxml/parts.h"
#include "sheets/package/xml_raw.h"
#include "sheets/workbook_error.h"

#include <algorithm>

namespace tabulon::sheets::ods {

size_t ContentHandler::Raw(const char* p, const char* end) {
  if (skip_) return raw::SkipElements(p, end);
  const bool apply = inTable_ && !inRow_ && !settings_;
  if (!apply) return 0;
  static constexpr std::string_view kRow = "<table:table-row", kRowEnd = "</table:table-row>",
                                    kCell = "<table:table-cell", kCellEnd = "</table:table-cell>",
                                    kCovered = "<table:covered-table-cell",
                                    kCoveredEnd = "</table:covered-table-cell>", kP = "<text:p>",
                                    kEmptyP = "<text:p/>", kPEnd = "</text:p>";
  auto nameEnds = [&](const char* q) { return q < end && (*q == ' ' || *q == '>' || *q == '/'); };
  if (!raw::At(p, end, kRow) || !nameEnds(p + kRow.size())) return 0;
  const char* q = p + kRow.size();
  std::string_view repeat;
  bool emptyRow = false;
  if (!raw::Attributes(q, end, emptyRow, [&](std::string_view name, std::string_view v) {
        if (name == "number-rows-repeated") repeat = v;
      }))
    return 0;
  CellAttrs a;
  bool hasA = false;
  const uint64_t wanted = static_cast<uint64_t>(target_.column);
  uint64_t column = 1;  // where the next cell begins
  constexpr int kMaxParagraphs = 4;
  std::string_view paragraphs[kMaxParagraphs];
  int count = 0;
  while (!emptyRow) {
    if (raw::At(q, end, kRowEnd)) {
      q += kRowEnd.size();
      break;
    }
    bool covered = false;
    if (raw::At(q, end, kCell)) {
      q += kCell.size();
    } else if (raw::At(q, end, kCovered)) {
      q += kCovered.size();
      covered = true;
    } else {
      return 0;
    }
    if (!nameEnds(q)) return 0;
    // The columns it takes, until the target's: its value when it covers the
    // target column, covered or not, since a covered cell keeps what it held
    // before the merge and LibreOffice reads that (each cell's attributes are
    // gathered as the target's till then).
    const bool before = column <= wanted;
    std::string_view columns;
    bool emptyCell = false;
    if (!raw::Attributes(q, end, emptyCell, [&](std::string_view name, std::string_view v) {
          if (!before) return;
          a.Add(name, v);
          // Column A's cell is the first whatever it spans.
          if (wanted > 1 && name == "number-columns-repeated") columns = v;
        }))
      return 0;
    bool isA = false;
    if (before) {
      const uint64_t first = column, span = wanted > 1 ? RepeatOf(columns) : 1;
      column = span > UINT64_MAX - first ? UINT64_MAX : first + span;
      isA = wanted - first < span;
      hasA = isA;
      if (!isA) a = CellAttrs();
    }
    const std::string_view cellEnd = covered ? kCoveredEnd : kCellEnd;
    while (!emptyCell) {
      if (raw::At(q, end, cellEnd)) {
        q += cellEnd.size();
        break;
      }
      std::string_view text;
      if (raw::At(q, end, kEmptyP)) {
        q += kEmptyP.size();
        text = std::string_view(q, 0);
      } else if (raw::At(q, end, kP)) {
        q += kP.size();
        const char* lt = raw::FindAny<'<', '&', '\r'>(q, end);
        if (lt == end || *lt != '<' || !raw::At(lt, end, kPEnd)) return 0;
        text = std::string_view(q, static_cast<size_t>(lt - q));
        q = lt + kPEnd.size();
      } else {
        return 0;
      }
      if (isA) {
        if (count == kMaxParagraphs) return 0;
        paragraphs[count++] = text;
      }
    }
  }
  const size_t taken = static_cast<size_t>(q - p);
  if (!RowBegins(RepeatOf(repeat))) return taken;
  if (hasA && !Decide(a)) {
    for (int i = 0; i < count; ++i) {
      if (paragraphs_++ > 0) Append("\n", 1);
      Append(paragraphs[i].data(), paragraphs[i].size());
    }
    EndA();
  }
  EndRow();
  return taken;
}

bool ContentHandler::RowBegins(uint64_t repeat) {
  if (nextRow_ > kSheetRows) {
    finished = true;
    stop = true;
    return false;
  }
  if (!store_.Reach(static_cast<int32_t>(nextRow_))) {
    stop = true;
    return false;
  }
  repeat_ = repeat;
  a_ = Cell();
  return true;
}

void ContentHandler::EndRow() {
  inRow_ = false;
  const uint64_t rows = std::min<uint64_t>(repeat_, static_cast<uint64_t>(kSheetRows - nextRow_ + 1));
  if (!a_.empty()) {
    // A value repeated down the rows stands in each of them that is kept;
    // rows all before what is kept give its text back.
    const int64_t last = nextRow_ + static_cast<int64_t>(rows) - 1;
    if (last < store_.first()) {
      store_.Put(static_cast<int32_t>(nextRow_), a_);
    } else {
      for (int64_t row = std::max<int64_t>(nextRow_, store_.first()); row <= last; ++row)
        if (!store_.Put(static_cast<int32_t>(row), a_)) {
          stop = true;
          break;
        }
    }
  }
  nextRow_ += static_cast<int64_t>(rows);
  if (nextRow_ > kSheetRows) {
    finished = true;
    stop = true;
  }
}

bool ContentHandler::Decide(const CellAttrs& cell) {
  kind_ = cell.error ? Kind::Error : KindOf(cell.type);
  formula_ = cell.formula;
  start_ = text_.size();
  paragraphs_ = 0;
  paragraphDepth_ = 0;
  emptyStringValue_ = false;
  switch (kind_) {
    case Kind::Number: {
      if (!cell.value.data()) return false;
      // An xsd:double as office:value writes it ("3.5", "-0", "1E+15"):
      // nearly always already as it shows, and then kept as that text.
      if (cell.value.size() <= Cell::kInlineText && common::IsGeneralNumberText(cell.value)) {
        a_ = Cell::MakeNumberText(cell.value);
        return true;
      }
      double v;
      const Decimal read = ReadDecimal(cell.value, v);
      if (read == Decimal::TooLarge) throw WorkbookError(Problem::HugeNumber, "number out of range", nextRow_);
      if (read == Decimal::NotNumber) Corrupt("number");
      a_ = Cell::MakeNumber(v, false);
      return true;
    }
    case Kind::Date: {
      if (!cell.date.data()) return false;
      double serial;
      if (IsoDateToSerial(cell.date, false, serial)) {
        // 1899-12-30, the day before Excel's first, is how a time of day
        // alone is written as a date.
        if (cell.date.substr(0, 10) == "1899-12-30") serial += 1;
        else if (serial < 1) serial = -1;  // before 1900: no date a cell holds
      } else {
        serial = -1;
      }
      a_ = serial >= 0 ? Cell::MakeNumber(serial, true) : KeptText(cell.date);
      return true;
    }
    case Kind::Time: {
      if (!cell.time.data()) return false;
      double days;
      const Decimal read = ParseDuration(cell.time, days);
      if (read == Decimal::TooLarge) throw WorkbookError(Problem::HugeNumber, "duration out of range", nextRow_);
      a_ = read == Decimal::Number ? Cell::MakeNumber(days, true) : KeptText(cell.time);
      return true;
    }
    case Kind::Bool: {
      if (!cell.boolean.data()) return false;
      a_ = Cell::MakeBool(BooleanOf(cell.boolean));
      return true;
    }
    case Kind::String:
      if (cell.string.data() && !(formula_ && cell.string.empty())) {
        a_ = KeptText(cell.string);
        return true;
      }
      // An empty result beside a formula may be an error shown only in
      // the paragraph.
      emptyStringValue_ = cell.string.data() != nullptr;
      return false;
    case Kind::Error:
    case Kind::None: return false;
  }
  return false;
}

void ContentHandler::EndA() {
  inCell_ = false;
  collect_ = false;
  const std::string_view shown(text_.data() + start_, text_.size() - start_);
  if (kind_ == Kind::Error) {
    // Its name as the cell shows it; a cell that shows none is #VALUE!.
    a_ = shown.empty() ? KeptText("#VALUE!", true) : Cell::MakeErrorName(start_, static_cast<uint32_t>(shown.size()));
    return;
  }
  if (formula_ && (kind_ == Kind::None || kind_ == Kind::String) && IsErrorText(shown)) {
    a_ = Cell::MakeErrorName(start_, static_cast<uint32_t>(shown.size()));
    return;
  }
  if (emptyStringValue_) {  // the stored result, empty, wins over the paragraphs
    text_.resize(start_);
    a_ = Cell();
    return;
  }
  if (formula_ && kind_ == Kind::None && paragraphs_ == 0) {
    a_ = Cell::MakeNoResult();  // neither a value nor its display was saved
    return;
  }
  Finish(shown.size());
}

Cell ContentHandler::KeptText(std::string_view s, bool error) {
  start_ = text_.size();
  if (s.size() > kMaxCellBytes) TooLong();
  text_.append(s.data(), s.size());
  if (error) return Cell::MakeErrorName(start_, static_cast<uint32_t>(s.size()));
  return Finish(s.size());
}

Cell ContentHandler::Finish(size_t bytes) {
  if (!FitsInCell(text_.data() + start_, bytes)) TooLong();
  a_ = Cell::MakeText(start_, static_cast<uint32_t>(bytes));
  if (a_.empty()) text_.resize(start_);
  return a_;
}

void ContentHandler::TooLong() const { throw WorkbookError(Problem::LongText, "cell text", nextRow_); }

}  // namespace tabulon::sheets::ods
