// office:document-content (or a flat office:document) event by event: the
// body down to the target table, its rows, and the target column's cell with
// its paragraphs gathered as they are written.
#include "sheets/ods/content.h"

#include "sheets/workbook_error.h"

namespace tabulon::sheets::ods {

void ContentHandler::Start(std::string_view local, const char** attrs) {
  if (skip_) {
    ++skip_;
    return;
  }
  if (settings_) {
    settingsReader_.Start(local, attrs);
    return;
  }
  ++depth_;
  if (inCell_) {
    CellContentStart(local, attrs);
    return;
  }
  if (inTable_) {
    if (local == "table-row") {
      BeginRow(attrs);
    } else if (local == "table-cell" || local == "covered-table-cell") {
      // A covered cell keeps what it held before the merge, and LibreOffice
      // reads that as the cell's value.
      const bool mine = inRow_ && CellCoversColumn(RepeatOf(Attribute(attrs, "number-columns-repeated")));
      if (mine) BeginCell(attrs);
      else Skip();
    } else if (!(local == "table-header-rows" || local == "table-row-group" || local == "table-rows")) {
      Skip();  // columns, shapes, forms, …
    }
    return;
  }
  switch (depth_) {
    case 1:
      if (local != (flat_ ? "document" : "document-content")) {
        // A flat file is taken for one on its first bytes, or when its root
        // lies past them: another root is XML of some other kind.
        if (!flat_) throw WorkbookError(Problem::NotWorkbook, "root");
        throw WorkbookError(local == "html" ? Problem::Html : Problem::XmlSpreadsheet, "flat root");
      }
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

void ContentHandler::End(std::string_view local) {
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
  if (inCell_) {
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

void ContentHandler::Text(const char* s, int len) {
  if (skip_) return;
  if (settings_) {
    settingsReader_.Text(s, len);
    return;
  }
  if (inCell_ && collect_ && paragraphDepth_ > 0) Append(s, static_cast<size_t>(len));
}

void ContentHandler::BeginTable(const char** attrs) {
  const uint32_t ordinal = tables++;
  if (tables > kMaxSheets) throw WorkbookError(Problem::TooManySheets, "sheets");
  const char* name = Attribute(attrs, "name");
  if (target_.chosen) sheets.Add(name ? name : "");
  bool match;
  if (target_.byName) {
    match = name && (target_.chosen ? target_.chosen->Names(name) : target_.name == name);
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

void ContentHandler::BeginRow(const char** attrs) {
  if (inRow_) {  // a row inside a row: not a table's structure
    Skip();
    return;
  }
  if (!RowBegins(RepeatOf(Attribute(attrs, "number-rows-repeated")))) return;
  inRow_ = true;
  rowDepth_ = depth_;
  nextColumn_ = 1;
}

void ContentHandler::BeginCell(const char** attrs) {
  CellAttrs cell;
  for (const char** a = attrs; *a; a += 2) cell.Add(a[0], a[1]);
  if (Decide(cell)) {
    Skip();  // the rest of the cell is only its formatted display
    return;
  }
  inCell_ = true;
  collect_ = true;
  aDepth_ = depth_;
}

void ContentHandler::CellContentStart(std::string_view local, const char** attrs) {
  if (IsForeignText(local)) {
    Skip();
    return;
  }
  if (local == "p" || local == "h") {
    if (paragraphs_++ > 0) Append("\n", 1);
    ++paragraphDepth_;
    return;
  }
  if (paragraphDepth_ == 0) return;
  if (local == "s") {
    const uint64_t n = RepeatOf(Attribute(attrs, "c"));
    if (n > kMaxCellBytes) TooLong();
    text_.append(static_cast<size_t>(n), ' ');
    CheckLength();
  } else if (local == "tab") {
    Append("\t", 1);
  } else if (local == "line-break") {
    Append("\n", 1);
  }
  // span, a, fields and the like: their text is the paragraph's
}

void ContentHandler::CellContentEnd(std::string_view local) {
  if ((local == "p" || local == "h") && paragraphDepth_ > 0) --paragraphDepth_;
}

}  // namespace tabulon::sheets::ods
