// OpenDocument spreadsheets: .ods and .ots (a zip package) and flat .fods
// (one XML file). Column A of the active sheet comes from content.xml (or the
// flat file's office:body), streamed through the project's XML scanner: a
// full sheet's content.xml is 200 MB, and repeat counts are never expanded
// except for a value that stands in column A.
//
// No ODF library is used: the ones Debian has (libodfgen writes, odfpy and
// ezodf are Python) build whole documents in memory; what column A needs is
// a few element names and attributes of one streamed part.
#include "sheets/opened_sheet.h"
#include "sheets/package_parts.h"
#include "sheets/workbook_error.h"
#include "sheets/xml_raw.h"
#include "sheets/xml_scanner.h"
#include "sheets/xml_stream.h"
#include "sheets/zip_package.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace tabulon::sheets {

namespace {

// The rows of a sheet (Excel's and LibreOffice's last row); rows past it are
// not part of the sheet.
constexpr int64_t kSheetRows = 1048576;
// Text of one cell, in UTF-16 code units: what a cell of Excel holds.
constexpr size_t kMaxCellUnits = 32767;
// UTF-8 takes at most three bytes a UTF-16 unit: past this a cell's text is
// too long whatever its characters.
constexpr size_t kMaxCellBytes = 3 * kMaxCellUnits;
// Far more sheets than a spreadsheet program keeps (LibreOffice: 10,000).
constexpr uint32_t kMaxSheets = 10000;
// The name of the active sheet, as settings.xml gives it.
constexpr size_t kMaxSheetName = 4096;
// Small parts that are read whole before the sheet.
constexpr uint64_t kMaxSettingsBytes = uint64_t{16} << 20;
constexpr uint64_t kMaxManifestBytes = uint64_t{16} << 20;
constexpr size_t kMaxMimetypeBytes = 256;

constexpr std::string_view kSpreadsheetMime = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view kTemplateMime = "application/vnd.oasis.opendocument.spreadsheet-template";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsSpreadsheetMime(std::string_view mime) {
  mime = Trim(mime);
  return mime == kSpreadsheetMime || mime == kTemplateMime;
}

// UTF-16 code units of UTF-8 text: every byte that begins a character, and
// once more for the four-byte ones (a surrogate pair).
size_t Utf16Units(const char* p, size_t n) {
  size_t units = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    units += (b & 0xC0) != 0x80;
    units += b >= 0xF0;
  }
  return units;
}

// An xsd:double as office:value writes it ("3.5", "-0", "1E+15").
bool ParseValue(std::string_view s, double& out) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (p != s.data() + s.size()) return false;
  if (ec == std::errc()) return true;
  if (ec != std::errc::result_out_of_range) return false;
  // Out of range: too small is zero (with its sign), too large is no number
  // a cell holds.
  const bool negative = s.front() == '-';
  const size_t e = s.find_first_of("eE");
  bool tiny;
  if (e != std::string_view::npos) {
    tiny = e + 1 < s.size() && s[e + 1] == '-';
  } else {
    std::string_view whole = negative ? s.substr(1) : s;
    whole = whole.substr(0, whole.find('.'));
    tiny = whole.find_first_not_of('0') == std::string_view::npos;
  }
  if (!tiny) return false;
  out = negative ? -0.0 : 0.0;
  return true;
}

// An ISO 8601 duration as office:time-value writes it ("PT13H45M30S",
// "PT36H05M00.5S", "-P1DT2H") in days; false for what is not one (years and
// months have no fixed length).
bool ParseDuration(std::string_view s, double& days) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() != 'P') return false;
  s.remove_prefix(1);
  bool time = false, any = false;
  double seconds = 0;
  while (!s.empty()) {
    if (s.front() == 'T') {
      if (time) return false;
      time = true;
      s.remove_prefix(1);
      continue;
    }
    size_t n = 0;
    while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.')) ++n;
    if (n == 0 || n == s.size()) return false;
    double v;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + n, v);
    if (ec != std::errc() || p != s.data() + n) return false;
    const char unit = s[n];
    if (!time && unit == 'D') seconds += v * 86400;
    else if (time && unit == 'H') seconds += v * 3600;
    else if (time && unit == 'M') seconds += v * 60;
    else if (time && unit == 'S') seconds += v;
    else return false;
    any = true;
    s.remove_prefix(n + 1);
  }
  if (!any) return false;
  days = (negative ? -seconds : seconds) / 86400.0;
  return true;
}

// The text a spreadsheet program shows for an error result: "#DIV/0!",
// "#N/A", … and LibreOffice's own "Err:502".
bool IsErrorText(std::string_view s) {
  static constexpr std::string_view kNames[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  for (std::string_view name : kNames)
    if (s == name) return true;
  return s.size() == 7 && s.substr(0, 4) == "Err:" && s[4] >= '0' && s[4] <= '9' && s[5] >= '0' && s[5] <= '9' &&
         s[6] >= '0' && s[6] <= '9';
}

// Subtrees of a cell whose text is not the cell's: comments, notes, ruby
// annotations and drawn shapes with their own paragraphs.
bool IsForeignText(std::string_view local) {
  static constexpr std::string_view kNames[] = {
      "annotation", "note-body", "ruby-text", "frame",   "custom-shape", "rect",    "line",
      "polyline",   "polygon",   "path",      "circle",  "ellipse",      "g",       "connector",
      "caption",    "measure",   "control",   "regular-polygon", "page-thumbnail", "text-box"};
  for (std::string_view name : kNames)
    if (local == name) return true;
  return false;
}

uint64_t RepeatOf(std::string_view v) {
  if (!v.data()) return 1;
  uint64_t n = 0;
  const std::string_view s = Trim(v);
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec == std::errc::result_out_of_range) return UINT64_MAX;
  if (ec != std::errc() || p != s.data() + s.size() || n == 0) return 1;
  return n;
}

uint64_t RepeatOf(const char* v) { return RepeatOf(v ? std::string_view(v) : std::string_view()); }

// ---- the package ----

// META-INF/manifest.xml: the package's media type and whether any part is
// encrypted.
class ManifestHandler : public XmlHandler {
 public:
  void Start(std::string_view local, const char** attrs) override {
    if (local == "file-entry") {
      const char* path = Attribute(attrs, "full-path");
      if (path && std::string_view(path) == "/") {
        const char* type = Attribute(attrs, "media-type");
        rootType = type ? type : "";
        hasRoot = true;
      }
    } else if (local == "encryption-data") {
      encrypted = true;
      stop = true;
    }
  }
  void End(std::string_view) override {}

  bool hasRoot = false;
  bool encrypted = false;
  std::string rootType;  // bounded by the scanner's tag cap
};

// The view settings' first view names the active sheet:
//   config-item-set "ooo:view-settings" / config-item-map-indexed "Views" /
//   config-item-map-entry / config-item "ActiveTable".
// Used on settings.xml and on the office:settings of a flat file.
class SettingsReader {
 public:
  // Every element of the office:settings subtree, from office:settings
  // itself (depth 1) on.
  void Start(std::string_view local, const char** attrs) {
    ++depth_;
    if (depth_ == 2 && local == "config-item-set") {
      const char* name = Attribute(attrs, "name");
      view_ = name && std::string_view(name) == "ooo:view-settings";
    } else if (view_ && depth_ == 3 && local == "config-item-map-indexed") {
      const char* name = Attribute(attrs, "name");
      views_ = name && std::string_view(name) == "Views";
    } else if (views_ && depth_ == 4 && local == "config-item-map-entry") {
      entry_ = entries_++ == 0;
    } else if (entry_ && depth_ == 5 && local == "config-item") {
      const char* name = Attribute(attrs, "name");
      if (name && std::string_view(name) == "ActiveTable") {
        capture_ = true;
        active_.clear();
        found_ = true;
      }
    }
  }
  void End() {
    if (depth_ == 5) capture_ = false;
    else if (depth_ == 4) entry_ = false;
    else if (depth_ == 3) views_ = false;
    else if (depth_ == 2) view_ = false;
    --depth_;
  }
  void Text(const char* s, int len) {
    if (!capture_) return;
    active_.append(s, static_cast<size_t>(len));
    if (active_.size() > kMaxSheetName) throw WorkbookError(Problem::TooLarge, "active sheet name");
  }
  int depth() const { return depth_; }
  // The name of the active sheet, when the settings give one.
  bool found() const { return found_ && !capture_; }
  const std::string& active() const { return active_; }

 private:
  int depth_ = 0;  // 1: the office:settings element
  bool view_ = false, views_ = false, entry_ = false, capture_ = false, found_ = false;
  int entries_ = 0;
  std::string active_;
};

class SettingsHandler : public XmlHandler {
 public:
  void Start(std::string_view local, const char** attrs) override {
    if (inSettings_) {
      reader_.Start(local, attrs);
    } else if (local == "settings") {
      inSettings_ = true;
      reader_.Start(local, attrs);
    }
  }
  void End(std::string_view) override {
    if (!inSettings_) return;
    reader_.End();
    if (reader_.found()) stop = true;
    if (reader_.depth() == 0) inSettings_ = false;
  }
  void Text(const char* s, int len) override {
    if (inSettings_) reader_.Text(s, len);
  }
  const SettingsReader& reader() const { return reader_; }

 private:
  bool inSettings_ = false;
  SettingsReader reader_;
};

// ---- the sheet ----

// Which table to read: the one of that name, else (nameless) the one at
// that position in tab order.
struct Target {
  bool byName = false;
  std::string name;
  uint32_t ordinal = 0;
};

// The value types of office:value-type (and calcext's "error").
enum class Kind { None, Number, Date, Time, Bool, String, Error };

Kind KindOf(std::string_view v) {
  if (v == "float" || v == "percentage" || v == "currency") return Kind::Number;
  if (v == "date") return Kind::Date;
  if (v == "time") return Kind::Time;
  if (v == "boolean") return Kind::Bool;
  if (v == "string") return Kind::String;
  if (v == "error") return Kind::Error;
  return Kind::None;  // absent, "void" or unknown
}

// The attributes of a cell that tell its value; a missing one is a view
// without data.
struct CellAttrs {
  std::string_view type, value, date, time, boolean, string;
  bool typed = false, error = false, formula = false;

  void Add(std::string_view name, std::string_view v) {
    if (name == "value-type") {
      // office:value-type, and LibreOffice's calcext:value-type beside it,
      // which alone tells an error.
      if (v == "error") error = true;
      else if (!typed) type = v, typed = true;
    } else if (name == "value") {
      value = v;
    } else if (name == "date-value") {
      date = v;
    } else if (name == "time-value") {
      time = v;
    } else if (name == "boolean-value") {
      boolean = v;
    } else if (name == "string-value") {
      string = v;
    } else if (name == "formula") {
      formula = true;
    }
  }
};

// office:document-content (or a flat office:document) down to column A of
// the target table.
class ContentHandler : public XmlHandler {
 public:
  // `flatSettings`: take the target from a flat file's office:settings.
  ContentHandler(ColumnStore& store, Target target, bool flat, bool flatSettings)
      : store_(store), text_(store.text()), target_(std::move(target)), flat_(flat), flatSettings_(flatSettings) {}

  void Start(std::string_view local, const char** attrs) override {
    if (skip_) {
      ++skip_;
      return;
    }
    if (settings_) {
      settingsReader_.Start(local, attrs);
      return;
    }
    ++depth_;
    if (inA_) {
      CellContentStart(local, attrs);
      return;
    }
    if (inTable_) {
      if (local == "table-row") {
        BeginRow(attrs);
      } else if (local == "table-cell" || local == "covered-table-cell") {
        if (inRow_ && cellsInRow_++ == 0 && local == "table-cell") BeginA(attrs);
        else Skip();
      } else if (!(local == "table-header-rows" || local == "table-row-group" || local == "table-rows")) {
        Skip();  // columns, shapes, forms, …
      }
      return;
    }
    switch (depth_) {
      case 1:
        if (local != (flat_ ? "document" : "document-content")) throw WorkbookError(Problem::NotWorkbook, "root");
        if (flat_) {
          const char* mime = Attribute(attrs, "mimetype");
          if (mime && !IsSpreadsheetMime(mime)) throw WorkbookError(Problem::NotWorkbook, "flat mimetype");
        }
        break;
      case 2:
        if (local == "body") {
          inBody_ = true;
        } else if (flatSettings_ && local == "settings" && !settingsRead_) {
          settings_ = true;
          --depth_;
          settingsReader_.Start(local, attrs);
        } else {
          Skip();
        }
        break;
      case 3:
        if (inBody_ && local == "spreadsheet") spreadsheet_ = true;
        else Skip();
        break;
      case 4:
        if (spreadsheet_ && local == "table") BeginTable(attrs);
        else Skip();
        break;
      default: Skip();
    }
  }

  void End(std::string_view local) override {
    if (skip_) {
      --skip_;
      return;
    }
    if (settings_) {
      settingsReader_.End();
      if (settingsReader_.depth() == 0) {
        settings_ = false;
        settingsRead_ = true;
        if (settingsReader_.found()) {
          target_.byName = true;
          target_.name = settingsReader_.active();
        }
      }
      return;
    }
    if (inA_) {
      if (depth_ == aDepth_) EndA();
      else CellContentEnd(local);
    } else if (inRow_ && depth_ == rowDepth_) {
      EndRow();
    } else if (inTable_ && depth_ == tableDepth_) {
      inTable_ = false;
      finished = true;
      stop = true;
    }
    --depth_;
  }

  void Text(const char* s, int len) override {
    if (skip_) return;
    if (settings_) {
      settingsReader_.Text(s, len);
      return;
    }
    if (inA_ && collect_ && paragraphDepth_ > 0) AppendCollapsed(s, static_cast<size_t>(len));
  }

  // A whole row in the form LibreOffice writes, taken in one go: cells
  // (covered or not) that are empty or hold plain paragraphs,
  //   <table:table-row …><table:table-cell …><text:p>…</text:p></table:table-cell>…</table:table-row>
  // with nothing to decode in attributes or text, and column A's paragraphs
  // already as white-space collapsing leaves them. Anything else goes event
  // by event; nothing changes before the row is known to be whole and plain.
  // Rows of a subtree being skipped (the other sheets) are taken the same
  // way and dropped.
  size_t Raw(const char* p, const char* end) override {
    const bool apply = inTable_ && !inRow_ && !skip_ && !settings_;
    if (!apply && !skip_) return 0;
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
    constexpr int kMaxParagraphs = 4;
    std::string_view paragraphs[kMaxParagraphs];
    int count = 0;
    for (bool first = true; !emptyRow; first = false) {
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
      const bool isA = apply && first && !covered;
      bool emptyCell = false;
      if (!raw::Attributes(q, end, emptyCell, [&](std::string_view name, std::string_view v) {
            if (isA) a.Add(name, v);
          }))
        return 0;
      hasA |= isA;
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
          if (count == kMaxParagraphs || !Collapsed(text)) return 0;
          paragraphs[count++] = text;
        }
      }
    }
    const size_t taken = static_cast<size_t>(q - p);
    if (!apply || !RowBegins(RepeatOf(repeat))) return taken;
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

  // Reached the end of the target table (or the sheet's last row).
  bool finished = false;
  // Tables met before the parse ended, and whether the target was one.
  uint32_t tables = 0;
  bool found = false;
  bool sawSpreadsheet() const { return spreadsheet_; }
  // The active sheet's name from a flat file's settings, when it had one.
  const Target& target() const { return target_; }

 private:
  void Skip() {
    skip_ = 1;
    --depth_;
  }

  void BeginTable(const char** attrs) {
    const uint32_t ordinal = tables++;
    if (tables > kMaxSheets) throw WorkbookError(Problem::TooLarge, "sheets");
    bool match;
    if (target_.byName) {
      const char* name = Attribute(attrs, "name");
      match = name && target_.name == name;
    } else {
      match = ordinal == target_.ordinal;
    }
    if (!match) {
      Skip();
      return;
    }
    found = true;
    inTable_ = true;
    tableDepth_ = depth_;
  }

  void BeginRow(const char** attrs) {
    if (inRow_) {  // a row inside a row: not a table's structure
      Skip();
      return;
    }
    if (!RowBegins(RepeatOf(Attribute(attrs, "number-rows-repeated")))) return;
    inRow_ = true;
    rowDepth_ = depth_;
    cellsInRow_ = 0;
  }

  // A row (and its repeats) begins at nextRow_; false when it lies past what
  // is kept or past the sheet.
  bool RowBegins(uint64_t repeat) {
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

  void EndRow() {
    inRow_ = false;
    const uint64_t rows = std::min<uint64_t>(repeat_, static_cast<uint64_t>(kSheetRows - nextRow_ + 1));
    if (!a_.empty()) {
      // A value repeated down the rows stands in each of them.
      for (uint64_t i = 0; i < rows; ++i)
        if (!store_.Put(static_cast<int32_t>(nextRow_ + static_cast<int64_t>(i)), a_)) {
          stop = true;
          break;
        }
    }
    nextRow_ += static_cast<int64_t>(rows);
    if (nextRow_ > kSheetRows) {
      finished = true;
      stop = true;
    }
  }

  // Column A's cell begins: its value comes from its attributes, or from its
  // paragraphs, which are then gathered.
  void BeginA(const char** attrs) {
    CellAttrs cell;
    for (const char** a = attrs; *a; a += 2) cell.Add(a[0], a[1]);
    if (Decide(cell)) {
      Skip();  // the rest of the cell is only its formatted display
      return;
    }
    inA_ = true;
    collect_ = true;
    aDepth_ = depth_;
  }

  // Sets a_ from the attributes and returns true, or readies the gathering
  // of the paragraphs and returns false.
  bool Decide(const CellAttrs& cell) {
    kind_ = cell.error ? Kind::Error : KindOf(cell.type);
    formula_ = cell.formula;
    start_ = text_.size();
    paragraphs_ = 0;
    paragraphDepth_ = 0;
    emptyStringValue_ = false;
    switch (kind_) {
      case Kind::Number: {
        if (!cell.value.data()) return false;
        double v;
        if (!ParseValue(cell.value, v)) Corrupt("number");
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
        a_ = ParseDuration(cell.time, days) ? Cell::MakeNumber(days, true) : KeptText(cell.time);
        return true;
      }
      case Kind::Bool: {
        if (!cell.boolean.data()) return false;
        const std::string_view b = Trim(cell.boolean);
        a_ = Cell::MakeBool(b == "true" || b == "1");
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

  void CellContentStart(std::string_view local, const char** attrs) {
    if (IsForeignText(local)) {
      Skip();
      return;
    }
    if (local == "p" || local == "h") {
      if (paragraphs_++ > 0) Append("\n", 1);
      ++paragraphDepth_;
      pendingSpace_ = false;
      lineStarted_ = false;
      return;
    }
    if (paragraphDepth_ == 0) return;
    if (local == "s") {
      const uint64_t n = RepeatOf(Attribute(attrs, "c"));
      if (n > kMaxCellBytes) TooLong();
      FlushSpace();
      text_.append(static_cast<size_t>(n), ' ');
      CheckLength();
      lineStarted_ = true;
    } else if (local == "tab") {
      FlushSpace();
      Append("\t", 1);
      lineStarted_ = true;
    } else if (local == "line-break") {
      FlushSpace();
      Append("\n", 1);
      lineStarted_ = true;
    }
    // span, a, fields and the like: their text is the paragraph's
  }

  void CellContentEnd(std::string_view local) {
    if ((local == "p" || local == "h") && paragraphDepth_ > 0) {
      --paragraphDepth_;
      pendingSpace_ = false;  // white space at a paragraph's end is dropped
    }
  }

  void EndA() {
    inA_ = false;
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

  // The text of an attribute as the cell's text (or an error's name).
  Cell KeptText(std::string_view s, bool error = false) {
    start_ = text_.size();
    if (s.size() > kMaxCellBytes) TooLong();
    text_.append(s.data(), s.size());
    if (error) return Cell::MakeErrorName(start_, static_cast<uint32_t>(s.size()));
    return Finish(s.size());
  }

  // The cell's text from start_: within the budgets, then kept.
  Cell Finish(size_t bytes) {
    if (Utf16Units(text_.data() + start_, bytes) > kMaxCellUnits) TooLong();
    if (text_.size() > kMaxStringBytes) throw WorkbookError(Problem::TooLarge, "sheet text");
    a_ = Cell::MakeText(start_, static_cast<uint32_t>(bytes));
    if (a_.empty()) text_.resize(start_);
    return a_;
  }

  [[noreturn]] static void TooLong() { throw WorkbookError(Problem::LongText, "cell text"); }

  void CheckLength() {
    if (text_.size() - start_ > kMaxCellBytes) TooLong();
  }
  void Append(const char* s, size_t n) {
    text_.append(s, n);
    CheckLength();
  }
  void FlushSpace() {
    if (pendingSpace_) {
      text_.push_back(' ');
      pendingSpace_ = false;
    }
  }

  // Whether a paragraph's text is as white-space collapsing leaves it: no
  // TAB or line end, single spaces between words only.
  static bool Collapsed(std::string_view text) {
    if (text.empty()) return true;
    if (text.front() == ' ' || text.back() == ' ') return false;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\t' || c == '\n' || (c == ' ' && text[i + 1] == ' ')) return false;
    }
    return true;
  }

  // Character data of a paragraph: runs of white space become one space,
  // none at the start or the end of the paragraph.
  void AppendCollapsed(const char* s, size_t n) {
    const char* end = s + n;
    while (s < end) {
      const char* run = s;
      while (s < end && !IsSpace(*s)) ++s;
      if (s > run) {
        FlushSpace();
        text_.append(run, static_cast<size_t>(s - run));
        lineStarted_ = true;
      }
      if (s < end) {
        while (s < end && IsSpace(*s)) ++s;
        if (lineStarted_) pendingSpace_ = true;
      }
    }
    CheckLength();
  }

  ColumnStore& store_;
  std::string& text_;
  Target target_;
  bool flat_, flatSettings_;
  SettingsReader settingsReader_;
  bool settings_ = false, settingsRead_ = false;

  int depth_ = 0;   // open elements, not counting skipped ones
  int skip_ = 0;    // open elements of a subtree being skipped
  bool inBody_ = false, spreadsheet_ = false, inTable_ = false, inRow_ = false, inA_ = false;
  int tableDepth_ = 0, rowDepth_ = 0, aDepth_ = 0;
  int64_t nextRow_ = 1;
  uint64_t repeat_ = 1;
  uint32_t cellsInRow_ = 0;
  Cell a_;  // column A of the current row

  // Column A's cell while its content is read.
  Kind kind_ = Kind::None;
  bool formula_ = false, collect_ = false, emptyStringValue_ = false;
  size_t start_ = 0;
  int paragraphs_ = 0, paragraphDepth_ = 0;
  bool pendingSpace_ = false, lineStarted_ = false;
};

// Where the XML of the sheets is: content.xml of a package, or a flat file.
class OdsSource {
 public:
  explicit OdsSource(std::shared_ptr<ZipPackage> zip) : zip_(std::move(zip)) {}
  explicit OdsSource(std::string path) : path_(std::move(path)) {}
  bool flat() const { return !zip_; }

  void Parse(XmlHandler& handler) {
    if (zip_) {
      ParseXmlPart(*zip_, "content.xml", handler);
      return;
    }
    // A flat file has no zip caps: the same cap as one part applies.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path_.c_str(), "rb"), std::fclose);
    if (!file) Corrupt("cannot open the file");
    XmlScanner scanner(handler);
    std::vector<char> buffer(size_t{256} << 10);
    uint64_t total = 0;
    XmlScanner::Status status = XmlScanner::Status::Going;
    while (status == XmlScanner::Status::Going) {
      const size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
      if (n == 0) {
        if (std::ferror(file.get())) Corrupt("read error");
        status = scanner.Feed(nullptr, 0, true);
        break;
      }
      total += n;
      if (total > ZipPackage::kPartCap) throw WorkbookError(Problem::TooLarge);
      status = scanner.Feed(buffer.data(), n, false);
    }
    // UTF-16 or a document type declaration: no flat file LibreOffice writes.
    if (status == XmlScanner::Status::Defer) Corrupt("flat file the scanner does not take");
  }

 private:
  std::shared_ptr<ZipPackage> zip_;
  std::string path_;
};

class OdsSheetReader final : public SheetReader {
 public:
  OdsSheetReader(OdsSource source, Target target) : source_(std::move(source)), target_(std::move(target)) {}

  void Fill(ColumnStore& store, int32_t fromRow) override {
    store.BeginFill(fromRow);
    ContentHandler handler(store, target_, source_.flat(), source_.flat() && !settled_);
    source_.Parse(handler);
    if (!handler.sawSpreadsheet()) throw WorkbookError(Problem::NotWorkbook, "no office:spreadsheet");
    if (!handler.found) {
      if (handler.tables == 0) Corrupt("no sheets");
      // The name is no sheet's (or the flat file's settings named none
      // that exists): the first sheet, as LibreOffice shows it.
      target_ = Target{};
      target_.byName = false;
      target_.ordinal = 0;
      settled_ = true;
      Fill(store, fromRow);
      return;
    }
    if (!settled_) {
      // Later fills go straight to the same table, by its position.
      target_ = Target{};
      target_.ordinal = handler.tables - 1;
      settled_ = true;
    }
    if (handler.finished || !handler.stop) store.FinishAll();
  }

 private:
  OdsSource source_;
  Target target_;
  bool settled_ = false;
};

// Reads a small part whole through `handler`, within `cap` bytes.
void ParseSmallPart(ZipPackage& zip, const std::string& part, uint64_t cap, XmlHandler& handler) {
  if (zip.PartSize(part) > cap) throw WorkbookError(Problem::TooLarge, part);
  ParseXmlPart(zip, part, handler);
}

std::string ReadMimetype(ZipPackage& zip) {
  std::string mime;
  zip.Stream("mimetype", [&](char* data, size_t size) {
    mime.append(data, std::min(size, kMaxMimetypeBytes + 1 - mime.size()));
    return mime.size() <= kMaxMimetypeBytes;
  });
  return mime;
}

}  // namespace

bool IsOdsPackage(ZipPackage& zip) {
  if (zip.Has("mimetype")) return IsSpreadsheetMime(ReadMimetype(zip));
  if (zip.Has("META-INF/manifest.xml")) {
    ManifestHandler manifest;
    ParseSmallPart(zip, "META-INF/manifest.xml", kMaxManifestBytes, manifest);
    if (manifest.encrypted) return true;  // opening says so
    if (manifest.hasRoot) return IsSpreadsheetMime(manifest.rootType);
  }
  return zip.Has("content.xml");  // its body tells
}

OpenedSheet OpenOdsWorkbook(std::shared_ptr<ZipPackage> zip, ColumnStore&) {
  if (zip->Has("META-INF/manifest.xml")) {
    ManifestHandler manifest;
    ParseSmallPart(*zip, "META-INF/manifest.xml", kMaxManifestBytes, manifest);
    if (manifest.encrypted) throw WorkbookError(Problem::Password, "encrypted package");
  }
  if (!zip->Has("content.xml")) Corrupt("no content.xml");
  Target target;
  if (zip->Has("settings.xml")) {
    SettingsHandler settings;
    ParseSmallPart(*zip, "settings.xml", kMaxSettingsBytes, settings);
    if (settings.reader().found()) {
      target.byName = true;
      target.name = settings.reader().active();
    }
  }
  OpenedSheet opened;
  opened.reader = std::make_unique<OdsSheetReader>(OdsSource(std::move(zip)), std::move(target));
  return opened;
}

bool LooksLikeFlatOds(std::string_view head) {
  const size_t root = head.find("<office:document");
  if (root == std::string_view::npos || root + 16 >= head.size()) return false;
  const char after = head[root + 16];
  return after == ' ' || after == '>' || after == '\t' || after == '\r' || after == '\n';
}

OpenedSheet OpenFlatOdsWorkbook(const std::string& path, ColumnStore&) {
  OpenedSheet opened;
  // The flat file's settings come before its body: the first parse reads
  // them on the way.
  opened.reader = std::make_unique<OdsSheetReader>(OdsSource(path), Target{});
  return opened;
}

}  // namespace tabulon::sheets
