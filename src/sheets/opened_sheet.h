// What opening a workbook yields: the kind of the sheet it reads (the active
// one, or the one the selection names), its date system and a reader of the
// selected column of that sheet. Each family's opener
// (biff/opener.h, ooxml/opener.h, ods/opener.h) makes one; workbook_formats.h
// tells the families apart.
#pragma once

#include "sheets/column_store.h"

#include <memory>
#include <string>

namespace tabulon::sheets {

enum class SheetKind { Worksheet, Chart, Dialog, Macro, Module };

struct OpenedSheet {
  SheetKind kind = SheetKind::Worksheet;
  bool date1904 = false;
  std::unique_ptr<SheetReader> reader;  // set for a worksheet
  std::string name;  // the sheet's name (UTF-8) when the selection named one
};

}  // namespace tabulon::sheets
