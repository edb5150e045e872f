// The workbook formats the program reads, in one table, and the one open
// function that tells them apart. A format is recognised from the file's
// first bytes or, for a zip package, from its parts; never from the name.
// The file dialog's filter comes from here too.
#pragma once

#include "sheets/opened_sheet.h"

#include <QString>

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tabulon::sheets {

class ColumnStore;
class ZipPackage;

// What an opener is handed: the file, its opened zip package and the part
// that told the format (for the zip formats), the store to fill.
struct WorkbookToOpen {
  const std::string& path;
  std::shared_ptr<ZipPackage> zip;  // null for the other formats
  std::string part;
  ColumnStore& store;
  // Off: .xlsx sheets and shared strings are read event by event only (to
  // check the shortcuts against).
  bool xmlRowShortcut = true;
};

struct WorkbookFormat {
  const char* name;  // for the reader's detail texts: "xls", "xlsx", …
  // Recognised from the first bytes of the file; null for a zip format.
  bool (*fromHead)(std::string_view head);
  // Recognised from the parts of a zip package: the part that makes it this
  // format (its workbook or content part), empty when it is not; null for
  // the other formats.
  std::string (*fromParts)(ZipPackage& zip);
  OpenedSheet (*open)(const WorkbookToOpen& request);
};

// Every format, in the order they are tried.
std::span<const WorkbookFormat> WorkbookFormats();

// The workbook at `path`, whose first bytes (up to 4 KB) are `head`, opened
// by the format that recognises it. A file no format takes fails with a
// WorkbookError that says what it seems to be (an older Excel, a web page,
// XML, anything else).
OpenedSheet OpenWorkbookFile(const std::string& path, std::string_view head, ColumnStore& store,
                             bool xmlRowShortcut = true);
// The same, reading the first bytes itself.
OpenedSheet OpenWorkbookFile(const std::string& path, ColumnStore& store, bool xmlRowShortcut = true);

// The file dialog's filter: "description|patterns" pairs joined by "|",
// Excel's first. `FilterIndexOf` gives the 1-based entry a chosen file's name
// belongs to (1 when none fits), so that the next dialog can start there.
QString WorkbookDialogFilter();
int FilterIndexOf(const QString& fileName);

}  // namespace tabulon::sheets
