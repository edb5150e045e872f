// .xlsx packages put together at test time from the XML of their parts, for
// what no writer at hand produces: each part is what the test gives or the
// least a workbook needs (one sheet, its relationships, no styles).
#pragma once

#include "sheets/ods_builder.h"

#include <string>
#include <string_view>
#include <vector>

namespace tabulon::support {

inline constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A worksheet part whose sheetData holds `rows`.
inline std::string SheetXml(std::string_view rows) {
  return std::string(kXmlHead) + "<worksheet xmlns=\"" + std::string(kMainNamespace) + "\"><sheetData>" +
         std::string(rows) + "</sheetData></worksheet>";
}

// A workbook part whose <sheets> holds `sheets`.
inline std::string WorkbookXml(std::string_view sheets) {
  return std::string(kXmlHead) + "<workbook xmlns=\"" + std::string(kMainNamespace) + "\" xmlns:r=\"" +
         std::string(kRelationshipTypes) + "\"><sheets>" + std::string(sheets) + "</sheets></workbook>";
}

// One relationship of the workbook part.
inline std::string WorkbookRelationship(std::string_view id, std::string_view type, std::string_view target) {
  return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(kRelationshipTypes) + "/" +
         std::string(type) + "\" Target=\"" + std::string(target) + "\"/>";
}

inline std::string RelationshipsXml(std::string_view relationships) {
  return std::string(kXmlHead) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         std::string(relationships) + "</Relationships>";
}

struct XlsxParts {
  std::string sheet;          // xl/worksheets/sheet1.xml, whole
  std::string workbook;       // xl/workbook.xml; empty: one sheet, rId1
  std::string relationships;  // the workbook's; empty: sheet1 (rId1), shared strings (rId2), styles (rId3)
  std::string sharedStrings;  // xl/sharedStrings.xml; empty: none
  std::string styles;         // xl/styles.xml; empty: none
};

inline std::vector<ZipEntry> XlsxPackage(const XlsxParts& parts) {
  std::vector<ZipEntry> entries;
  entries.push_back({"_rels/.rels", RelationshipsXml("<Relationship Id=\"rId1\" Type=\"" +
                                                     std::string(kRelationshipTypes) +
                                                     "/officeDocument\" Target=\"xl/workbook.xml\"/>")});
  entries.push_back({"xl/workbook.xml",
                     parts.workbook.empty() ? WorkbookXml("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>")
                                            : parts.workbook});
  std::string relationships = parts.relationships;
  if (relationships.empty()) {
    relationships = RelationshipsXml(WorkbookRelationship("rId1", "worksheet", "worksheets/sheet1.xml") +
                                     WorkbookRelationship("rId2", "sharedStrings", "sharedStrings.xml") +
                                     WorkbookRelationship("rId3", "styles", "styles.xml"));
  }
  entries.push_back({"xl/_rels/workbook.xml.rels", relationships});
  entries.push_back({"xl/worksheets/sheet1.xml", parts.sheet});
  if (!parts.sharedStrings.empty()) entries.push_back({"xl/sharedStrings.xml", parts.sharedStrings});
  if (!parts.styles.empty()) entries.push_back({"xl/styles.xml", parts.styles});
  return entries;
}

inline std::vector<ZipEntry> XlsxPackage(std::string sheet) {
  XlsxParts parts;
  parts.sheet = std::move(sheet);
  return XlsxPackage(parts);
}

}  // namespace tabulon::support
