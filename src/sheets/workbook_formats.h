// The workbook formats the program reads, in one table, and everything made
// from it: the one open function that tells the formats apart (from the
// file's first bytes or, for a zip package, from its parts; never from the
// name), the open dialog's entries and patterns, the name of the document
// beside a workbook, the MIME types of the desktop entry and the extension
// lists of the fronts' --help.
#pragma once

#include "sheets/opened_sheet.h"
#include "sheets/selection.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tabulon::sheets {

class ColumnStore;
class ZipPackage;

// What an opener is handed: the file, its opened zip package and the part
// that told the format (for the zip formats), the store to fill, the sheet
// and column to read.
struct WorkbookToOpen {
  const std::string& path;
  std::shared_ptr<ZipPackage> zip;  // null for the other formats
  std::string part;
  ColumnStore& store;
  const Selection& selection;
  // Off: .xlsx sheets and shared strings are read event by event only (to
  // check the shortcuts against).
  bool xmlRowShortcut = true;
};

// One extension a format's files go by, with its MIME type (as
// shared-mime-info names it).
struct WorkbookExtension {
  QStringView extension;  // lower case, with its dot: ".xlsx"
  QStringView mimeType;
};

// How the document beside a workbook of a format is named (DocumentName).
struct DocumentRule {
  // Without an asked format: when `every` is set, each `every` in the name,
  // in any letter case, becomes `into` and the rest keeps its case (Excel's
  // ".xls" -> ".doc", which also makes .xlsx .docx and .xlsm .docm); when it
  // is empty, a last extension of the format's own becomes `into`.
  QStringView every;
  QStringView into;
  // With an asked format: a last extension that begins with one of these, in
  // any letter case, is the workbook's and gives way to the format's; when
  // there are none, the format's own extensions exactly.
  std::span<const QStringView> stems;
};

struct WorkbookFormat {
  const char* name;  // for the reader's detail texts: "xls", "xlsx", …
  // The signature. Recognised from the first bytes of the file; null for a
  // zip format.
  bool (*fromHead)(std::string_view head);
  // Recognised from the parts of a zip package: the part that makes it this
  // format (its workbook or content part), empty when it is not; null for
  // the other formats.
  std::string (*fromParts)(ZipPackage& zip);
  OpenedSheet (*open)(const WorkbookToOpen& request);
  // The extensions, in the order every list shows them.
  std::span<const WorkbookExtension> extensions;
  // The open dialog's entry that lists the format, counted from 1.
  int dialogEntry;
  DocumentRule documentRule;
};

// Every format, in the order they are tried (and listed).
std::span<const WorkbookFormat> WorkbookFormats();

// The workbook at `path`, whose first bytes (up to 4 KB) are `head`, opened
// by the format that recognises it, for the sheet and column of
// `selection`. A file no format takes fails with a WorkbookError that says
// what it seems to be (an older Excel, a web page, XML, anything else); a
// sheet the workbook does not have, with MissingSheet.
OpenedSheet OpenWorkbookFile(const std::string& path, std::string_view head, ColumnStore& store,
                             bool xmlRowShortcut = true, const Selection& selection = {});
// The same, reading the first bytes itself.
OpenedSheet OpenWorkbookFile(const std::string& path, ColumnStore& store, bool xmlRowShortcut = true,
                             const Selection& selection = {});

// ---- made from the table (workbook_lists.cpp) ----

// The extensions of the formats the dialog's entry `dialogEntry` lists, or
// of every format for 0, in the table's order.
QStringList WorkbookExtensions(int dialogEntry = 0);
// The MIME types of every extension, in the table's order.
QStringList WorkbookMimeTypes();
// The --help lines that list the extensions, one line per dialog entry:
// "  Excel         .xls, .xlsx, …\n".
QString WorkbookExtensionLines();

// The file dialog's filter: "description|patterns" pairs joined by "|",
// several patterns of an entry joined by ";" ("*.ods;*.ots;*.fods").
// `FilterIndexOf` gives the 1-based entry a chosen file's name belongs to
// (1 when none fits), so that the next dialog can start there.
QString WorkbookDialogFilter();
int FilterIndexOf(const QString& fileName);

// A file name pattern that matches in any letter case wherever patterns
// match as written (the GTK chooser, the desktop portal, bash): each letter
// as a bracket of both cases ("*.xls*" -> "*.[xX][lL][sS]*"), a bracket the
// pattern has of its own left as it is. Книга1.XLSX is a workbook too.
QString AnyCasePattern(QStringView pattern);

// The name of the document beside a workbook whose bare name is `fileTitle`,
// when no format was asked for: the first format whose document rule takes
// the name decides (every ".xls" in any letter case becomes ".doc", the
// characters after it keep their case: Книга1.XLSX -> Книга1.docX, Опыт.xlsm
// -> Опыт.docm; else a last .ods, .ots or .fods becomes .odt); any other
// name gets ".doc" appended, so that the document never replaces the
// workbook. An empty title stays empty (the save then fails on the folder's
// path).
QString DocumentName(const QString& fileTitle);
// The same for an asked format whose extension is `extension` (".rtf"): a
// last extension that is a workbook's (.xls…, .xlt…, .ods, .ots, .fods, in
// any letter case) is replaced by it, any other name gets it appended
// (Опыт.xlsx -> Опыт.doc for ".doc").
QString DocumentName(const QString& fileTitle, QStringView extension);

}  // namespace tabulon::sheets
