// The opener of Office Open XML workbooks: .xlsx/.xlsm/.xltx/.xltm and .xlsb,
// in a zip package.
#pragma once

#include "sheets/opened_sheet.h"
#include "sheets/selection.h"

#include <memory>
#include <string>

namespace tabulon::sheets {

class ZipPackage;

// The workbook part the package's relationships name (workbook.xml or
// workbook.bin; empty when there is none), and reading the workbook from it.
// `xmlRowShortcut` off reads XML sheets and shared strings event by event
// only (to check the shortcuts against).
std::string OoxmlWorkbookPart(ZipPackage& zip);
OpenedSheet OpenOoxmlWorkbook(std::shared_ptr<ZipPackage> zip, const std::string& workbookPart, ColumnStore& store,
                              const Selection& selection = {}, bool xmlRowShortcut = true);

}  // namespace tabulon::sheets
