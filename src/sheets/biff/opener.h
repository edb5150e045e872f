// The opener of .xls workbooks: BIFF8 or BIFF5 in an OLE2 file.
#pragma once

#include "sheets/opened_sheet.h"
#include "sheets/selection.h"

#include <string>
#include <string_view>

namespace tabulon::sheets {

// Shared strings go into store.text(). An encrypted workbook is opened with
// `password` (Excel's built-in one).
OpenedSheet OpenBiffWorkbook(const std::string& path, ColumnStore& store, const Selection& selection = {},
                             std::u16string_view password = u"VelvetSweatshop");

}  // namespace tabulon::sheets
