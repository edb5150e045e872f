// The sheets of an OpenDocument spreadsheet: office:document-content (or a
// flat office:document) read down to one column of one table (column A of
// the active one unless the selection names others), event by event
// (content.cpp) or a plain row at a time (rows.cpp); and the reader
// that feeds it content.xml of a package or a flat file (sheet_reader.cpp).
#pragma once

#include "sheets/column_store.h"
#include "sheets/ods/settings.h"
#include "sheets/ods/values.h"
#include "sheets/package/xml_events.h"
#include "sheets/selection.h"
#include "sheets/workbook_budgets.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tabulon::sheets {
class ZipPackage;
}

namespace tabulon::sheets::ods {

// Which table to read: the one of that name, else (nameless) the one at
// that position in tab order; and its column, from 1.
struct Target {
  bool byName = false;
  std::string name;
  uint32_t ordinal = 0;
  // A sheet the selection names: a name is compared as the selection
  // compares names, and a sheet that is not there fails rather than giving
  // the first one.
  std::optional<SheetFinder> chosen;
  int64_t column = 1;
};

// office:document-content (or a flat office:document) down to the target
// column of the target table. "A" below names that column.
class ContentHandler : public XmlHandler {
 public:
  // `flatSettings`: take the target from a flat file's office:settings.
  ContentHandler(ColumnStore& store, Target target, bool flat, bool flatSettings)
      : store_(store), text_(store.text()), target_(std::move(target)), flat_(flat), flatSettings_(flatSettings) {}

  void Start(std::string_view local, const char** attrs) override;
  void End(std::string_view local) override;
  void Text(const char* s, int len) override;

  // A whole row in the form LibreOffice writes, taken in one go: cells
  // (covered or not) that are empty or hold plain paragraphs,
  //   <table:table-row …><table:table-cell …><text:p>…</text:p></table:table-cell>…</table:table-row>
  // with nothing to decode in attributes or text. Anything else goes event
  // by event; nothing changes before the row is known to be whole and plain.
  // Inside a subtree being skipped (the other sheets, the cells of other
  // columns, the display of a value already read), whole elements are
  // dropped unread where they lie.
  size_t Raw(const char* p, const char* end) override;

  // Reached the end of the target table (or the sheet's last row).
  bool finished = false;
  // Tables met before the parse ended, and whether the target was one; for
  // a chosen target, their names as a message lists them.
  uint32_t tables = 0;
  bool found = false;
  SheetList sheets;
  bool sawSpreadsheet() const { return spreadsheet_; }
  // The active sheet's name from a flat file's settings, when it had one.
  const Target& target() const { return target_; }

 private:
  // ---- the structure, event by event (content.cpp) ----
  void Skip() {
    skip_ = 1;
    --depth_;
  }
  void BeginTable(const char** attrs);
  void BeginRow(const char** attrs);
  // The target column's cell begins: its value comes from its attributes, or
  // from its paragraphs, which are then gathered.
  void BeginCell(const char** attrs);
  // A paragraph's text is the cell's as it is written: LibreOffice writes the
  // spaces of a cell of several lines literally (and those of one line as
  // text:s), a space at the end of a line too, and reads every space, TAB and
  // line end of a paragraph back as it stands.
  void CellContentStart(std::string_view local, const char** attrs);
  void CellContentEnd(std::string_view local);

  // ---- rows and the target column's value (rows.cpp) ----
  // A row (and its repeats) begins at nextRow_; false when it lies past what
  // is kept or past the sheet.
  bool RowBegins(uint64_t repeat);
  // A cell (covered or not) of `repeat` columns begins at nextColumn_;
  // true when it covers the target column.
  bool CellCoversColumn(uint64_t repeat) {
    const uint64_t first = nextColumn_;
    nextColumn_ = repeat > UINT64_MAX - first ? UINT64_MAX : first + repeat;
    return first <= static_cast<uint64_t>(target_.column) && static_cast<uint64_t>(target_.column) - first < repeat;
  }
  void EndRow();
  // Sets a_ from the attributes and returns true, or readies the gathering
  // of the paragraphs and returns false.
  bool Decide(const CellAttrs& cell);
  void EndA();
  // The text of an attribute as the cell's text (or an error's name).
  Cell KeptText(std::string_view s, bool error = false);
  // The cell's text from start_: within the budgets, then kept.
  Cell Finish(size_t bytes);
  [[noreturn]] void TooLong() const;
  void CheckLength() {
    if (text_.size() - start_ > kMaxCellBytes) TooLong();
  }
  void Append(const char* s, size_t n) {
    text_.append(s, n);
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
  bool inBody_ = false, spreadsheet_ = false, inTable_ = false, inRow_ = false, inCell_ = false;
  int tableDepth_ = 0, rowDepth_ = 0, aDepth_ = 0;
  int64_t nextRow_ = 1;
  uint64_t repeat_ = 1;
  uint64_t nextColumn_ = 1;
  Cell a_;  // the target column's cell of the current row

  // The target column's cell while its content is read.
  Kind kind_ = Kind::None;
  bool formula_ = false, collect_ = false, emptyStringValue_ = false;
  size_t start_ = 0;
  int paragraphs_ = 0, paragraphDepth_ = 0;
};

// Readers of the target column of the target table: in content.xml of a
// package, or in a flat file.
std::unique_ptr<SheetReader> MakePackageReader(std::shared_ptr<ZipPackage> zip, Target target);
std::unique_ptr<SheetReader> MakeFlatReader(std::string path, Target target);

// Whether a media type is that of a spreadsheet or its template.
bool IsSpreadsheetMime(std::string_view mime);

}  // namespace tabulon::sheets::ods
