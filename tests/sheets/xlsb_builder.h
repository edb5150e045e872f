// .xlsb packages put together at test time: BIFF12 records (a type and a
// size of 7 bits a byte, then the data) for the workbook and its sheets, in
// the zip and relationship parts the .xlsx builder makes.
#pragma once

#include "sheets/biff_builder.h"
#include "sheets/xlsx_builder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon::support {

// A record stream of a .xlsb part.
class Biff12Stream {
 public:
  void Record(uint32_t type, const Bytes& data = {}) {
    Number(type, 2);
    Number(static_cast<uint32_t>(data.size()), 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  std::string str() const { return std::string(bytes.begin(), bytes.end()); }
  Bytes bytes;

 private:
  // 7 bits a byte, lowest first, the top bit set on every byte but the last.
  void Number(uint32_t v, int most) {
    for (int i = 0; i < most; ++i) {
      const uint8_t low = v & 0x7F;
      v >>= 7;
      bytes.push_back(v != 0 && i + 1 < most ? low | 0x80 : low);
      if (v == 0) return;
    }
  }
};

// An XLWideString: a count of UTF-16 units, then the units.
inline void PutWide(Bytes& b, const std::u16string& s) {
  Put32(b, static_cast<uint32_t>(s.size()));
  PutUtf16(b, s);
}

// A BIFF12 cell's header: its column (from 0) and cell format.
inline Bytes Biff12Cell(uint32_t col) {
  Bytes b;
  Put32(b, col);
  Put32(b, 0);
  return b;
}

// The workbook part: BrtBookView naming the active tab, then one
// BrtBundleSh per sheet (relationship rId1, rId2, … in order).
inline std::string XlsbWorkbook(const std::vector<std::u16string>& names, uint32_t active) {
  Biff12Stream s;
  s.Record(131);  // BrtBeginBook
  s.Record(135);  // BrtBeginBookViews
  Bytes view;
  for (int i = 0; i < 6; ++i) Put32(view, 0);
  Put32(view, active);  // itabCur
  view.push_back(0);
  s.Record(158, view);
  s.Record(136);  // BrtEndBookViews
  s.Record(143);  // BrtBeginBundleShs
  for (size_t i = 0; i < names.size(); ++i) {
    Bytes sheet;
    Put32(sheet, 0);  // visible
    Put32(sheet, static_cast<uint32_t>(i + 1));
    const std::string id = "rId" + std::to_string(i + 1);
    PutWide(sheet, std::u16string(id.begin(), id.end()));
    PutWide(sheet, names[i]);
    s.Record(156, sheet);
  }
  s.Record(144);  // BrtEndBundleShs
  s.Record(132);  // BrtEndBook
  return s.str();
}

// The parts of a .xlsb whose workbook part is `workbook` and whose sheets
// (relationships rId1, rId2, … ) are `sheets`: a worksheet's part, or an
// empty text for a chart sheet.
inline std::vector<ZipEntry> XlsbPackage(const std::string& workbook, const std::vector<std::string>& sheets) {
  std::vector<ZipEntry> entries;
  entries.push_back({"_rels/.rels", RelationshipsXml("<Relationship Id=\"rId1\" Type=\"" +
                                                     std::string(kRelationshipTypes) +
                                                     "/officeDocument\" Target=\"xl/workbook.bin\"/>")});
  entries.push_back({"xl/workbook.bin", workbook});
  std::string relationships;
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const bool chart = sheets[i].empty();
    const std::string part = chart ? "chartsheets/sheet" + n + ".bin" : "worksheets/sheet" + n + ".bin";
    relationships += WorkbookRelationship("rId" + n, chart ? "chartsheet" : "worksheet", part);
    if (!chart) entries.push_back({"xl/" + part, sheets[i]});
  }
  entries.push_back({"xl/_rels/workbook.bin.rels", RelationshipsXml(relationships)});
  return entries;
}

}  // namespace tabulon::support
