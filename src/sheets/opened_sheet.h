// What opening a workbook yields: the kind of its active sheet, its date
// system and a reader of that sheet's column A; and the readers' openers,
// which workbook_formats.h tells apart.
#pragma once

#include "sheets/column_store.h"

#include <memory>
#include <string>
#include <string_view>

namespace tabulon::sheets {

class ZipPackage;

enum class SheetKind { Worksheet, Chart, Dialog, Macro, Module };

struct OpenedSheet {
  SheetKind kind = SheetKind::Worksheet;
  bool date1904 = false;
  std::unique_ptr<SheetReader> reader;  // set for a worksheet
};

// .xls (BIFF8/BIFF5 in an OLE2 file). Shared strings go into store.text().
// An encrypted workbook is opened with `password` (Excel's built-in one).
OpenedSheet OpenBiffWorkbook(const std::string& path, ColumnStore& store,
                             std::u16string_view password = u"VelvetSweatshop");
// .xlsx/.xlsm/.xltx/.xltm and .xlsb (a zip package): the workbook part the
// package's relationships name (workbook.xml or workbook.bin; empty when
// there is none), and reading the workbook from it. `xmlRowShortcut` off
// reads XML sheets and shared strings event by event only (to check the
// shortcuts against).
std::string OoxmlWorkbookPart(ZipPackage& zip);
OpenedSheet OpenOoxmlWorkbook(std::shared_ptr<ZipPackage> zip, const std::string& workbookPart, ColumnStore& store,
                              bool xmlRowShortcut = true);

// .ods/.ots: whether a zip is an OpenDocument spreadsheet (its mimetype part,
// else its manifest's media type, else a content.xml whose body will tell),
// and reading it. An encrypted package fails as password-protected.
bool IsOdsPackage(ZipPackage& zip);
OpenedSheet OpenOdsWorkbook(std::shared_ptr<ZipPackage> zip, ColumnStore& store);
// Flat .fods: whether the start of a file is an office:document root, and
// reading the file.
bool LooksLikeFlatOds(std::string_view head);
OpenedSheet OpenFlatOdsWorkbook(const std::string& path, ColumnStore& store);

}  // namespace tabulon::sheets
