// The parts of a zip workbook that one column of it needs, in their XML
// (SpreadsheetML) and binary (BIFF12) forms.
#pragma once

#include "sheets/column_store.h"
#include "sheets/date_format.h"
#include "sheets/package/zip_package.h"

#include <memory>
#include <string>
#include <vector>

namespace tabulon::sheets {

struct WorkbookInfo {
  bool date1904 = false;
  uint32_t active = 0;                 // position in `sheets`
  std::vector<std::string> sheets;     // relationship ids in tab order
  std::vector<std::string> names;      // their names, when asked for
};

// The readers of the parts. Shared strings are appended to `text`, and the
// table tells where each one lies. `names`: keep the sheets' names too.
// `column`: the column a sheet reader reads, from 1.
WorkbookInfo ReadXmlWorkbook(ZipPackage& zip, const std::string& part, bool names = false);
void ReadXmlStyles(ZipPackage& zip, const std::string& part, DateStyles& styles);
// `shortcut`, `rowShortcut`: plain strings and rows are taken whole (see the
// handlers' Raw); off only to check that both ways read alike.
StringTable ReadXmlSharedStrings(ZipPackage& zip, const std::string& part, std::string& text,
                                 bool shortcut = true);
std::unique_ptr<SheetReader> MakeXmlSheetReader(std::shared_ptr<ZipPackage> zip, std::string part,
                                                StringTable strings, DateStyles styles, bool date1904,
                                                bool rowShortcut = true, int32_t column = 1);

WorkbookInfo ReadBinWorkbook(ZipPackage& zip, const std::string& part, bool names = false);
void ReadBinStyles(ZipPackage& zip, const std::string& part, DateStyles& styles);
StringTable ReadBinSharedStrings(ZipPackage& zip, const std::string& part, std::string& text);
std::unique_ptr<SheetReader> MakeBinSheetReader(std::shared_ptr<ZipPackage> zip, std::string part,
                                                StringTable strings, DateStyles styles, int32_t column = 1);

}  // namespace tabulon::sheets
