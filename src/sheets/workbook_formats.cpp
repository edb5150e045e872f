#include "sheets/workbook_formats.h"

#include "sheets/biff/opener.h"
#include "sheets/ods/opener.h"
#include "sheets/ooxml/opener.h"
#include "sheets/workbook_error.h"
#include "sheets/package/zip_package.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <fstream>
#include <utility>

namespace tabulon::sheets {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsOle2(std::string_view head) { return StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }
bool IsZip(std::string_view head) { return StartsWith(head, "PK\x03\x04") || StartsWith(head, "PK\x05\x06"); }

std::string OdsContent(ZipPackage& zip) { return IsOdsPackage(zip) ? std::string("content.xml") : std::string(); }

OpenedSheet OpenXls(const WorkbookToOpen& r) { return OpenBiffWorkbook(r.path, r.store); }
OpenedSheet OpenOoxml(const WorkbookToOpen& r) { return OpenOoxmlWorkbook(r.zip, r.part, r.store, r.xmlRowShortcut); }
OpenedSheet OpenOds(const WorkbookToOpen& r) { return OpenOdsWorkbook(r.zip, r.store); }
OpenedSheet OpenFods(const WorkbookToOpen& r) { return OpenFlatOdsWorkbook(r.path, r.store); }

const std::array<WorkbookFormat, 4> kFormats = {{
    {"xls", IsOle2, nullptr, OpenXls},                // Excel 97–2003, Excel 5.0/95
    {"xlsx/xlsb", nullptr, OoxmlWorkbookPart, OpenOoxml},  // .xlsx, .xlsm, .xltx, .xltm; .xlsb
    {"ods", nullptr, OdsContent, OpenOds},            // .ods, .ots
    {"fods", LooksLikeFlatOds, nullptr, OpenFods},    // flat OpenDocument XML
}};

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
    if (ContainsNoCase(head, "urn:schemas-microsoft-com:office:spreadsheet") && !ContainsNoCase(head, "<html"))
      return Problem::XmlSpreadsheet;
    if (ContainsNoCase(head, "<html") || ContainsNoCase(head, "<table") || StartsWithNoCase(head, at, "<!doctype html"))
      return Problem::Html;
    if (StartsWithNoCase(head, at, "<?xml")) return Problem::XmlSpreadsheet;
  }
  return Problem::NotWorkbook;
}

// The file dialog's entries: description and patterns.
struct FilterEntry {
  const char16_t* description;
  const char16_t* patterns;
};
const std::array<FilterEntry, 2> kFilter = {{
    {u"Файлы Microsoft Excel", u"*.xls*"},
    {u"Таблицы OpenDocument", u"*.ods"},
}};

}  // namespace

std::span<const WorkbookFormat> WorkbookFormats() { return kFormats; }

OpenedSheet OpenWorkbookFile(const std::string& path, std::string_view head, ColumnStore& store,
                             bool xmlRowShortcut) {
  if (IsZip(head)) {
    auto zip = std::make_shared<ZipPackage>(path);
    for (const WorkbookFormat& format : kFormats) {
      if (format.fromParts == nullptr) continue;
      std::string part = format.fromParts(*zip);
      if (!part.empty()) return format.open(WorkbookToOpen{path, zip, std::move(part), store, xmlRowShortcut});
    }
    throw WorkbookError(Problem::NotWorkbook, "a zip package of no workbook format");
  }
  for (const WorkbookFormat& format : kFormats)
    if (format.fromHead != nullptr && format.fromHead(head))
      return format.open(WorkbookToOpen{path, nullptr, std::string(), store, xmlRowShortcut});
  throw WorkbookError(WhatElse(head), "no workbook format recognises the first bytes");
}

OpenedSheet OpenWorkbookFile(const std::string& path, ColumnStore& store, bool xmlRowShortcut) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw WorkbookError(Problem::NotWorkbook, "cannot be read");
  std::string head(4096, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(file.gcount()));
  return OpenWorkbookFile(path, head, store, xmlRowShortcut);
}

QString WorkbookDialogFilter() {
  QStringList parts;
  for (const FilterEntry& e : kFilter) parts << QString::fromUtf16(e.description) << QString::fromUtf16(e.patterns);
  return parts.join(u'|');
}

int FilterIndexOf(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  for (size_t i = 0; i < kFilter.size(); ++i) {
    for (const QString& pattern : QString::fromUtf16(kFilter[i].patterns).split(u';')) {
      const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                     QRegularExpression::CaseInsensitiveOption);
      if (match.match(name).hasMatch()) return static_cast<int>(i) + 1;
    }
  }
  return 1;
}

}  // namespace tabulon::sheets
