// What opening a workbook yields: the kind of its active sheet, its date
// system and a reader of that sheet's column A. Each family's opener
// (biff/opener.h, ooxml/opener.h, ods/opener.h) makes one; workbook_formats.h
// tells the families apart.
#pragma once

#include "sheets/column_store.h"

#include <memory>

namespace tabulon::sheets {

enum class SheetKind { Worksheet, Chart, Dialog, Macro, Module };

struct OpenedSheet {
  SheetKind kind = SheetKind::Worksheet;
  bool date1904 = false;
  std::unique_ptr<SheetReader> reader;  // set for a worksheet
};

}  // namespace tabulon::sheets
