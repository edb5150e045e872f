// office:document-content (or a flat office:document) event by event: the
// body down to the target table, its rows, and the target column's cell with
// its paragraphs gathered as white-space collapsing leaves them.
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
  if (inA_) {
    CellContentStart(local, attrs);
    return;
  }
  if (inTable_) {
    if (local == "table-row") {
      BeginRow(attrs);
    } else if (local == "table-cell" || local == "covered-table-cell") {
      const bool a = inRow_ && CellCoversA(RepeatOf(Attribute(attrs, "number-columns-repeated")));
      if (a && local == "table-cell") BeginA(attrs);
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

void ContentHandler::Text(const char* s, int len) {
  if (skip_) return;
  if (settings_) {
    settingsReader_.Text(s, len);
    return;
  }
  if (inA_ && collect_ && paragraphDepth_ > 0) AppendCollapsed(s, static_cast<size_t>(len));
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

void ContentHandler::BeginA(const char** attrs) {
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

void ContentHandler::AppendCollapsed(const char* s, size_t n) {
  const char* end = s + n;
  while (s < end) {
    const char* run = s;
    while (s < end && !IsXmlSpace(*s)) ++s;
    if (s > run) {
      FlushSpace();
      text_.append(run, static_cast<size_t>(s - run));
      lineStarted_ = true;
    }
    if (s < end) {
      while (s < end && IsXmlSpace(*s)) ++s;
      if (lineStarted_) pendingSpace_ = true;
    }
  }
  CheckLength();
}

void ContentHandler::CellContentStart(std::string_view local, const char** attrs) {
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

void ContentHandler::CellContentEnd(std::string_view local) {
  if ((local == "p" || local == "h") && paragraphDepth_ > 0) {
    --paragraphDepth_;
    pendingSpace_ = false;  // white space at a paragraph's end is dropped
  }
}

}  // namespace tabulon::sheets::ods
