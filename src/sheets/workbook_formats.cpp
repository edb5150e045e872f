/*
 * Picks the reader for a workbook by its content and hands the opening to it. A head that begins
 * like a zip package is tested by the parts inside, other heads by their bytes alone, both against
 * the rows of kFormats in order, and the first row that accepts opens the file into the caller's
 * store. When no row accepts, a WorkbookError is thrown; for a head that is no zip, WhatElse
 * chooses its problem. WorkbookFormats hands out the same table, with its extensions and document
 * rules.
 */
#include "sheets/workbook_formats.h"

#include "sheets/biff/opener.h"
#include "sheets/ods/opener.h"
#include "sheets/ooxml/opener.h"
#include "sheets/package/zip_package.h"
#include "sheets/workbook_error.h"

#include <array>
#include <fstream>
#include <utility>

namespace tabulon::sheets {

namespace {

// substr clips at the end of a short text, so a head shorter than the prefix compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsOle2(std::string_view head) { return StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }
bool IsZip(std::string_view head) { return StartsWith(head, "PK\x03\x04") || StartsWith(head, "PK\x05\x06"); }

// Returning empty text is how a fromParts function declines a package.
std::string OdsContent(ZipPackage& zip) { return IsOdsPackage(zip) ? std::string("content.xml") : std::string(); }

OpenedSheet OpenXls(const WorkbookToOpen& r) { return OpenBiffWorkbook(r.path, r.store, r.selection); }
OpenedSheet OpenOoxml(const WorkbookToOpen& r) {
  return OpenOoxmlWorkbook(r.zip, r.part, r.store, r.selection, r.xmlRowShortcut);
}
OpenedSheet OpenOds(const WorkbookToOpen& r) { return OpenOdsWorkbook(r.zip, r.store, r.selection); }
OpenedSheet OpenFods(const WorkbookToOpen& r) { return OpenFlatOdsWorkbook(r.path, r.store, r.selection); }

// The extensions of each format, with their MIME types.
constexpr WorkbookExtension kXls[] = {
    {u".xls", u"application/vnd.ms-excel"},
};
constexpr WorkbookExtension kOoxml[] = {
    {u".xlsx", u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {u".xlsm", u"application/vnd.ms-excel.sheet.macroEnabled.12"},
    {u".xltx", u"application/vnd.openxmlformats-officedocument.spreadsheetml.template"},
    {u".xltm", u"application/vnd.ms-excel.template.macroEnabled.12"},
    {u".xlsb", u"application/vnd.ms-excel.sheet.binary.macroEnabled.12"},
};
constexpr WorkbookExtension kOds[] = {
    {u".ods", u"application/vnd.oasis.opendocument.spreadsheet"},
    {u".ots", u"application/vnd.oasis.opendocument.spreadsheet-template"},
};
constexpr WorkbookExtension kFods[] = {
    {u".fods", u"application/vnd.oasis.opendocument.spreadsheet-flat-xml"},
};

// Excel's workbooks: every ".xls" of the name becomes ".doc", the original
// program's rule (so .xltx and .xltm, which hold no ".xls", get ".doc"
// appended); an asked format replaces any .xls… or .xlt… extension.
constexpr QStringView kExcelStems[] = {u".xls", u".xlt"};
constexpr DocumentRule kExcelDocument = {u".xls", u".doc", kExcelStems};
// OpenDocument's: the last extension becomes .odt.
constexpr DocumentRule kOpenDocumentDocument = {{}, u".odt", {}};

constexpr int kExcelEntry = 1;
constexpr int kOpenDocumentEntry = 2;

// Each row sets either a test on the first bytes or a test on the package's parts and leaves the
// other null; OpenWorkbookFile skips the null ones. Rows are tried from the top, so a new row's
// place matters when two could accept the same file.
const std::array<WorkbookFormat, 4> kFormats = {{
    {"xls", IsOle2, nullptr, OpenXls, kXls, kExcelEntry, kExcelDocument},  // Excel 97–2003, Excel 5.0/95
    {"xlsx/xlsb", nullptr, OoxmlWorkbookPart, OpenOoxml, kOoxml, kExcelEntry, kExcelDocument},
    {"ods", nullptr, OdsContent, OpenOds, kOds, kOpenDocumentEntry, kOpenDocumentDocument},
    {"fods", LooksLikeFlatOds, nullptr, OpenFods, kFods, kOpenDocumentEntry, kOpenDocumentDocument},  // flat XML
}};

// Only text is folded to lower case, and only A to Z, so word must be given in lower case.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (text.size() < at + word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
  for (size_t at = 0; at + word.size() <= text.size(); ++at)
    if (StartsWithNoCase(text, at, word)) return true;
  return false;
}

// Bytes that no format takes: tell the user what they seem to be.
Problem WhatElse(std::string_view head) {
  if (head.size() >= 2 && static_cast<uint8_t>(head[0]) == 0x09 &&
      (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04))
    return Problem::OldBiff;
  size_t at = StartsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
  while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n')) ++at;
  if (at < head.size() && head[at] == '<') {
    // The order decides for mixed pages: a head that begins with "<?xml" but holds "<html" is
    // Html, because the general XML test comes last. The searches see only head, so a tag further
    // into the file does not count.
    if (ContainsNoCase(head, "urn:schemas-microsoft-com:office:spreadsheet") && !ContainsNoCase(head, "<html"))
      return Problem::XmlSpreadsheet;
    if (ContainsNoCase(head, "<html") || ContainsNoCase(head, "<table") || StartsWithNoCase(head, at, "<!doctype html"))
      return Problem::Html;
    if (StartsWithNoCase(head, at, "<?xml")) return Problem::XmlSpreadsheet;
  }
  return Problem::NotWorkbook;
}

}  // namespace

// The span views a constant with static storage, so it may be kept for the rest of the program.
std::span<const WorkbookFormat> WorkbookFormats() { return kFormats; }

OpenedSheet OpenWorkbookFile(const std::string& path, std::string_view head, ColumnStore& store,
                             bool xmlRowShortcut, const Selection& selection) {
  // One ZipPackage serves the tests and then the reader. A zip that no row accepts ends in the
  // throw below and never reaches the byte tests.
  if (IsZip(head)) {
    auto zip = std::make_shared<ZipPackage>(path);
    for (const WorkbookFormat& format : kFormats) {
      if (format.fromParts == nullptr) continue;
      std::string part = format.fromParts(*zip);
      if (!part.empty()) return format.open(WorkbookToOpen{path, zip, std::move(part), store, selection, xmlRowShortcut});
    }
    throw WorkbookError(Problem::NotWorkbook, "a zip package of no workbook format");
  }
  for (const WorkbookFormat& format : kFormats)
    if (format.fromHead != nullptr && format.fromHead(head))
      return format.open(WorkbookToOpen{path, nullptr, std::string(), store, selection, xmlRowShortcut});
  throw WorkbookError(WhatElse(head), "no workbook format recognises the first bytes");
}

OpenedSheet OpenWorkbookFile(const std::string& path, ColumnStore& store, bool xmlRowShortcut,
                             const Selection& selection) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw WorkbookError(Problem::NotWorkbook, "cannot be read");
  std::string head(4096, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than 4096 bytes leaves the rest of the buffer zero; cutting head to what was
  // read keeps that padding out of the tests.
  head.resize(static_cast<size_t>(file.gcount()));
  return OpenWorkbookFile(path, head, store, xmlRowShortcut, selection);
}

}  // namespace tabulon::sheets
