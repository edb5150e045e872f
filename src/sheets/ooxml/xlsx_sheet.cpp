// One column of a SpreadsheetML worksheet part (column A unless the
// selection names another), streamed; a sheet is never held whole. Plain rows
// are taken whole from the raw bytes, anything else goes event by event; the
// cells of other columns are skipped unread either way.
#include "common/number_text.h"
#include "sheets/ooxml/parts.h"
#include "sheets/ooxml/xlsx_escapes.h"
#include "sheets/ooxml/xlsx_rich_text.h"
#include "sheets/ooxml/xlsx_row_bytes.h"
#include "sheets/package/xml_events.h"
#include "sheets/package/xml_number.h"
#include "sheets/package/xml_raw.h"
#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"

#include <cstring>

namespace tabulon::sheets {

namespace {

std::string_view View(const char* v) { return v ? std::string_view(v) : std::string_view(); }

// The cell types of <c t="…">.
enum class Type { Number, Shared, Str, InlineStr, Bool, Error, Date };

Type TypeOf(std::string_view v) {
  if (!v.data()) return Type::Number;
  if (v == "s") return Type::Shared;
  if (v == "str") return Type::Str;
  if (v == "inlineStr") return Type::InlineStr;
  if (v == "b") return Type::Bool;
  if (v == "e") return Type::Error;
  if (v == "d") return Type::Date;
  return Type::Number;
}

// One column of a worksheet part. "A" below names the column read, `column_`.
class SheetHandler : public XmlHandler {
 public:
  SheetHandler(ColumnStore& store, const StringTable& strings, const DateStyles& styles, bool date1904,
               bool rowShortcut, int64_t column)
      : store_(store),
        text_(store.text()),
        strings_(strings),
        styles_(styles),
        date1904_(date1904),
        rowShortcut_(rowShortcut),
        column_(column) {}

  void Start(std::string_view local, const char** attrs) override {
    if (skip_) {
      ++skip_;
      return;
    }
    if (inCell_) {
      if (local == "v") {
        hasV_ = true;
        inV_ = true;
        value_.clear();
      } else if (local == "f") {
        hasF_ = true;
      } else if (local == "is") {
        inIs_ = true;
        hasIs_ = true;
        isStart_ = text_.size();
        rich_.Reset(isStart_);
      } else if (inIs_) {
        if (local == "t") rich_.BeginT(text_.size());
        rich_.Start(local);
      }
      return;
    }
    if (local == "c") {
      std::string_view ref, type, style;
      for (const char** a = attrs; *a; a += 2) {
        const char* an = a[0];
        if (an[0] == '\0' || an[1] != '\0') continue;
        if (an[0] == 'r') ref = a[1];
        else if (an[0] == 't') type = a[1];
        else if (an[0] == 's') style = a[1];
      }
      // A row's cells come in column order: the first at or past the column
      // is its cell when it is in the column; every other cell is skipped
      // with what it holds, as the row shortcut takes them.
      bool mine = false;
      if (!pastColumn_) {
        mine = StartCell(ref);
        pastColumn_ = col_ >= column_;
      }
      if (mine) BeginCell(type, style);
      else skip_ = 1;
    } else if (local == "row") {
      if (!StartRow(View(Attribute(attrs, "r")))) stop = true;
    }
  }

  // A whole <row> whose cell in the column is plain is taken in one go: the
  // cells before it skipped (their start tags plain, what they hold up to
  // their </c> unread, see EndOfCell); the column's cell, when the row has
  // one, in one of
  // the forms writers use
  //   <c …/>  <c …></c>  <c …><v>…</v></c>  <c …><is><t>…</t></is></c>
  //   with <f>…</f>, <f …/> or <f …>…</f> before the value or alone,
  // white space allowed between elements, nothing to decode but in
  // attributes or formulas; then the rest of the row, other columns, up to
  // its </row> unread (see EndOfRow). Anything else goes event by event,
  // where the cells of other columns are skipped too (OtherCell, and
  // SkipElements for what they hold); nothing changes before the row is
  // known to be whole and plain.
  size_t Raw(const char* p, const char* end) override {
    if (!rowShortcut_) return 0;
    if (skip_) return raw::SkipElements(p, end);  // what a skipped cell holds
    if (inCell_ || end - p < 5) return 0;
    if (p[1] == 'c' && (p[2] == ' ' || p[2] == '>' || p[2] == '/')) return OtherCell(p, end);
    if (p[1] != 'r' || p[2] != 'o' || p[3] != 'w') return 0;
    if (const size_t taken = PlainRow(p, end)) return taken;
    const char* q = p + 4;
    std::string_view rowRef;
    bool emptyRow = false;
    if (!raw::Attributes(q, end, emptyRow, [&](std::string_view name, std::string_view value) {
          if (name == "r") rowRef = value;
        }))
      return 0;
    auto at = [&](std::string_view what) __attribute__((always_inline)) { return raw::At(q, end, what); };
    auto blanks = [&]() __attribute__((always_inline)) {
      while (q < end && static_cast<unsigned char>(*q) <= ' ' && (*q == ' ' || *q == '\n' || *q == '\t' || *q == '\r')) ++q;
    };
    // The text from q up to the next '<', taken only when it has no
    // entity and no CR (those need the event-by-event reading).
    auto plainText = [&](std::string_view& text) __attribute__((always_inline)) {
      const char* lt = raw::FindAny<'<', '&', '\r'>(q, end);
      if (lt == end || *lt != '<') return false;
      text = std::string_view(q, static_cast<size_t>(lt - q));
      q = lt;
      return true;
    };
    // The column's cell, if the row has one; the cells before it are skipped.
    bool hasA = false, hasF = false;
    std::string_view cellType, cellStyle, cellValue, cellInline;
    if (!emptyRow) {
      for (int64_t col = 0;;) {
        blanks();
        if (end - q < 6 || q[0] != '<') return 0;
        if (q[1] != 'c' || !(q[2] == ' ' || q[2] == '>' || q[2] == '/')) break;
        const char* cell = q;
        q += 2;
        std::string_view ref, type, style;
        bool emptyCell = false;
        if (!raw::Attributes(q, end, emptyCell, [&](std::string_view name, std::string_view v) {
              if (name == "r") ref = v;
              else if (name == "t") type = v;
              else if (name == "s") style = v;
            }))
          return 0;
        col = ColumnOf(ref, col);
        if (col < column_) [[unlikely]] {
          if (!emptyCell && !(q = xlsx_rows::EndOfCell(q, end))) return 0;
          continue;
        }
        if (col > column_) {
          q = cell;  // the row has no cell in the column: the rest of it is all other columns
        } else {
          hasA = true;
          cellType = type, cellStyle = style;
          if (!emptyCell) {
            blanks();
            if (end - q >= 3 && q[0] == '<' && q[1] == 'f' && (q[2] == ' ' || q[2] == '>' || q[2] == '/')) {
              q += 2;
              bool emptyF = false;
              if (!raw::Attributes(q, end, emptyF, [](std::string_view, std::string_view) {})) return 0;
              if (!emptyF) {
                q = raw::FindAny<'<'>(q, end);  // the formula's text, whatever it holds
                if (!at("</f>")) return 0;
                q += 4;
              }
              hasF = true;
              blanks();
            }
            if (end - q < 4 || q[0] != '<') return 0;
            static constexpr std::string_view kIs = "<is><t>", kIsKept = "<is><t xml:space=\"preserve\">";
            if (q[1] == 'v' && q[2] == '>') {
              q += 3;
              if (!plainText(cellValue) || !at("</v>")) return 0;
              q += 4;
              blanks();
            } else if (q[1] == 'i' && !hasF && (at(kIs) || at(kIsKept))) {
              q += at(kIs) ? kIs.size() : kIsKept.size();
              if (!plainText(cellInline) || !at("</t></is>")) return 0;
              q += 9;
              blanks();
            }
            if (!at("</c>")) return 0;
            q += 4;
          }
        }
        break;
      }
      if (at("</row>")) {
        q += 6;  // the column's cell alone, as most rows here are
      } else {
        q = xlsx_rows::EndOfRow(q, end);
        if (!q) return 0;
      }
    }
    const size_t taken = static_cast<size_t>(q - p);
    if (!StartRow(rowRef)) {
      stop = true;
      return taken;
    }
    if (hasA) TakeWholeCell(cellType, cellStyle, hasF, cellValue, cellInline);
    return taken;
  }

  void End(std::string_view local) override {
    if (skip_) {
      --skip_;
      return;
    }
    if (!inCell_) {
      if (local == "sheetData") {
        finished_ = true;
        stop = true;
      }
      return;
    }
    if (local == "v") {
      inV_ = false;
    } else if (local == "is") {
      inIs_ = false;
    } else if (local == "c") {
      inCell_ = false;
      if (!store_.Put(Row(), MakeCell(value_))) stop = true;
    } else if (inIs_) {
      rich_.End(local, text_);
      if (rich_.tooLong()) TooLong();
    }
  }

  void Text(const char* s, int len) override {
    if (inV_) {
      value_.append(s, static_cast<size_t>(len));
      // No value is longer than a cell's text, before its escapes are decoded.
      if (value_.size() > kMaxRawCellBytes) {
        if (type_ == Type::Str) TooLong();
        Corrupt("value too long");
      }
    } else if (inIs_) {
      rich_.Text(text_, s, len);
      if (rich_.tooLong()) TooLong();
    }
  }

  bool finished() const { return finished_; }

 private:
  // The form nearly every writer gives a row whose first cell is the
  // column's: <row r="N" …> (further attributes read as the general path
  // reads them), straight after it <c r="REF" …>, <v>, the value, and
  // </v></c></row>. What the general path makes of such a row, in fewer
  // steps; 0 for any other form, which the general path then takes.
  size_t PlainRow(const char* p, const char* end) {
    static constexpr std::string_view kRow = "<row r=\"", kCell = "<c r=\"", kValue = "<v>", kEnd = "</v></c></row>";
    const char* q = p + kRow.size();
    if (!raw::At(p, end, kRow)) return 0;
    const char* digits = q;
    while (q < end && *q >= '0' && *q <= '9') ++q;
    if (q == digits || q == end || *q != '"') return 0;
    const std::string_view rowRef(digits, static_cast<size_t>(q - digits));
    ++q;
    bool empty = false, again = false;
    auto rest = [&](std::string_view name, std::string_view) { again |= name == "r"; };
    if (q < end && *q == '>') ++q;
    else if (!raw::Attributes(q, end, empty, rest) || empty || again) return 0;
    if (!raw::At(q, end, kCell)) return 0;
    q += kCell.size();
    const char* refStart = q;
    q = raw::FindAny<'"', '&', '<', '\t', '\n', '\r'>(q, end);
    if (q == end || *q != '"') return 0;
    const std::string_view ref(refStart, static_cast<size_t>(q - refStart));
    ++q;
    std::string_view type, style;
    if (q < end && *q == '>') {
      ++q;
    } else if (!raw::Attributes(q, end, empty, [&](std::string_view name, std::string_view v) {
                 if (name == "r") again = true;
                 else if (name == "t") type = v;
                 else if (name == "s") style = v;
               }) ||
               empty || again) {
      return 0;
    }
    if (ColumnOf(ref, 0) != column_ || !raw::At(q, end, kValue)) return 0;
    q += kValue.size();
    const char* lt = raw::FindAny<'<', '&', '\r'>(q, end);
    if (lt == end || *lt != '<') return 0;
    const std::string_view value(q, static_cast<size_t>(lt - q));
    if (!raw::At(lt, end, kEnd)) return 0;
    q = lt + kEnd.size();
    const size_t taken = static_cast<size_t>(q - p);
    if (!StartRow(rowRef)) {
      stop = true;
      return taken;
    }
    TakeWholeCell(type, style, false, value, {});
    return taken;
  }

  // The column's cell of a row taken from the raw bytes, whole: its value
  // (null when it has none) or its inline text, into the store.
  void TakeWholeCell(std::string_view type, std::string_view style, bool hasF, std::string_view value,
                     std::string_view inlineText) {
    col_ = column_;
    BeginCell(type, style);
    inCell_ = false;  // the cell is whole already
    hasF_ = hasF;
    hasV_ = value.data() != nullptr;
    hasIs_ = !hasV_ && inlineText.data() != nullptr;
    if (hasIs_) {
      isStart_ = text_.size();
      text_.append(inlineText.data(), inlineText.size());
      DecodeEscapes(text_, isStart_);
    }
    if (!store_.Put(Row(), MakeCell(value))) stop = true;
  }

  // A cell where the parse goes event by event, taken whole and dropped
  // when it is not the column's: its start tag in its plainest form and,
  // unless it is empty, all it holds up to its </c>. 0 for the column's own
  // cell or anything
  // else (its events then skip what it holds, Raw taking the whole parts).
  size_t OtherCell(const char* p, const char* end) {
    const char* q = p + 2;
    std::string_view ref;
    bool empty = false;
    if (!raw::Attributes(q, end, empty, [&](std::string_view name, std::string_view v) {
          if (name == "r") ref = v;
        }))
      return 0;
    const int64_t col = pastColumn_ ? col_ : ColumnOf(ref, col_);
    if (!pastColumn_ && col == column_) return 0;
    if (!empty && !(q = xlsx_rows::EndOfCell(q, end))) return 0;
    if (!pastColumn_) {
      col_ = col;
      pastColumn_ = col_ >= column_;
    }
    return static_cast<size_t>(q - p);
  }

  int32_t Row() const { return static_cast<int32_t>(row_ < 1 ? 1 : row_); }
  // The failures of a cell, out of the way of the per-cell path.
  [[noreturn, gnu::cold, gnu::noinline]] void TooLong() const {
    throw WorkbookError(Problem::LongText, "cell text", Row());
  }
  [[noreturn, gnu::cold, gnu::noinline]] void HugeNumber() const {
    throw WorkbookError(Problem::HugeNumber, "number out of range", Row());
  }

  Cell TextCell(size_t from) {
    return Cell::MakeText(from, static_cast<uint32_t>(text_.size() - from));
  }
  Cell ValueText(std::string_view value) {
    const size_t at = text_.size();
    text_ += value;
    DecodeEscapes(text_, at);
    return TextCell(at);
  }

  // The column of a cell: its reference's letters, or the one after the last.
  static int64_t ColumnOf(std::string_view ref, int64_t last) {
    int64_t letters = 0;
    {
      for (char c : ref) {
        if (c >= 'A' && c <= 'Z') letters = letters * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z') letters = letters * 26 + (c - 'a' + 1);
        else break;
        if (letters > 1 << 20) break;
      }
    }
    return letters > 0 ? letters : last + 1;
  }

  // A row begins; false when it lies past what is kept. A row past the
  // sheet's last, or more rows than a sheet has, is no part of the sheet:
  // the sheet ends there.
  bool StartRow(std::string_view r) {
    uint64_t n;
    row_ = (r.data() && ParseUnsigned(r, n) && n >= 1 && n <= INT32_MAX) ? static_cast<int64_t>(n) : row_ + 1;
    col_ = 0;
    pastColumn_ = false;
    if (row_ > kSheetRows || ++rows_ > kSheetRows) {
      finished_ = true;
      return false;
    }
    return store_.Reach(static_cast<int32_t>(row_));
  }

  // A cell begins; true when it is in the column.
  bool StartCell(std::string_view ref) {
    col_ = ColumnOf(ref, col_);
    return col_ == column_;
  }

  void BeginCell(std::string_view type, std::string_view style) {
    inCell_ = true;
    hasV_ = hasF_ = hasIs_ = false;
    value_.clear();
    type_ = TypeOf(type);
    style_ = UnsignedOr(style, 0);
  }

  // The cell as read; `value` is the text of its <v>, when it has one.
  Cell MakeCell(std::string_view value) {
    const Type t = type_;
    if (t == Type::InlineStr || (hasIs_ && !hasV_)) {
      if (!hasIs_) return hasF_ ? Cell::MakeNoResult() : Cell();
      return TextCell(isStart_);
    }
    if (hasIs_) text_.resize(isStart_);  // an inline string beside a value: the value wins
    const bool blankValue = !hasV_ || value.find_first_not_of(" \t\r\n") == std::string_view::npos;
    // A formula whose value was never saved (only text results may be empty).
    if (hasF_ && blankValue && t != Type::Str) return Cell::MakeNoResult();
    if (!hasV_) return hasF_ ? Cell::MakeNoResult() : Cell();
    if (t == Type::Shared) {
      uint64_t index;
      if (value.find_first_not_of(" \t\r\n") == std::string_view::npos) return Cell();  // <v/>: nothing
      if (!ParseUnsigned(value, index)) Corrupt("shared string index");
      return strings_.CellOf(index, Row());
    }
    if (t == Type::Str) return ValueText(value);
    if (t == Type::Bool) {
      std::string_view v = value;
      return Cell::MakeBool(v == "1" || v == "true");
    }
    if (t == Type::Error) {
      const size_t at = text_.size();
      text_ += value;
      return Cell::MakeErrorName(at, static_cast<uint32_t>(value.size()));
    }
    if (t == Type::Date) {
      double serial;
      if (IsoDateToSerial(value, date1904_, serial)) return Cell::MakeNumber(serial, true);
      // Strict SpreadsheetML writes a time or a duration as one
      // ("PT0H0M0.000S" under [h]:mm:ss): the days it spans, shown as its
      // format says, as a Transitional cell holds them.
      switch (ParseDuration(value, serial)) {
        case Decimal::Number: return Cell::MakeNumber(serial, styles_.IsDate(style_));
        case Decimal::TooLarge: HugeNumber();
        case Decimal::NotNumber: break;
      }
      return ValueText(value);
    }
    // Nearly every value is written as it shows (Excel writes the shortest
    // text that reads back as the double): kept as that text.
    if (value.size() <= Cell::kInlineText && common::IsGeneralNumberText(value) && !styles_.IsDate(style_))
      return Cell::MakeNumberText(value);
    double v;
    switch (ReadDecimal(value, v)) {
      case Decimal::Number: break;
      case Decimal::NotNumber:
        if (value.find_first_not_of(" \t\r\n") == std::string_view::npos) return Cell();
        Corrupt("number");
      case Decimal::TooLarge: HugeNumber();
    }
    return Cell::MakeNumber(v, styles_.IsDate(style_));
  }

  ColumnStore& store_;
  std::string& text_;
  const StringTable& strings_;
  const DateStyles& styles_;
  bool date1904_;
  bool rowShortcut_;
  int64_t column_;
  int skip_ = 0;  // open elements of a cell being skipped
  int64_t row_ = 0, col_ = 0;
  int64_t rows_ = 0;  // row elements met
  bool inCell_ = false, inV_ = false, inIs_ = false;
  bool pastColumn_ = false;  // the row's first cell has begun
  bool hasV_ = false, hasF_ = false, hasIs_ = false, finished_ = false;
  Type type_ = Type::Number;
  uint32_t style_ = 0;
  std::string value_;
  size_t isStart_ = 0;
  XlsxRichText rich_;
};

class XmlSheetReader final : public SheetReader {
 public:
  XmlSheetReader(std::shared_ptr<ZipPackage> zip, std::string part, StringTable strings, DateStyles styles,
                 bool date1904, bool rowShortcut, int32_t column)
      : zip_(std::move(zip)),
        part_(std::move(part)),
        strings_(std::move(strings)),
        styles_(std::move(styles)),
        date1904_(date1904),
        rowShortcut_(rowShortcut),
        column_(column) {}

  void Fill(ColumnStore& store, int32_t fromRow) override {
    store.BeginFill(fromRow);
    SheetHandler handler(store, strings_, styles_, date1904_, rowShortcut_, column_);
    ParseXmlPart(*zip_, part_, handler);
    if (handler.finished() || !handler.stop) store.FinishAll();
  }

 private:
  std::shared_ptr<ZipPackage> zip_;
  std::string part_;
  StringTable strings_;
  DateStyles styles_;
  bool date1904_;
  bool rowShortcut_;
  int32_t column_;
};

}  // namespace

std::unique_ptr<SheetReader> MakeXmlSheetReader(std::shared_ptr<ZipPackage> zip, std::string part,
                                                StringTable strings, DateStyles styles, bool date1904,
                                                bool rowShortcut, int32_t column) {
  return std::make_unique<XmlSheetReader>(std::move(zip), std::move(part), std::move(strings), std::move(styles),
                                          date1904, rowShortcut, column);
}

}  // namespace tabulon::sheets
