// The openers of OpenDocument spreadsheets: .ods/.ots (a zip package) and
// flat .fods (one XML file).
#pragma once

#include "sheets/opened_sheet.h"
#include "sheets/selection.h"

#include <memory>
#include <string>
#include <string_view>

namespace tabulon::sheets {

class ZipPackage;

// Whether a zip is an OpenDocument spreadsheet (its mimetype part, else its
// manifest's media type, else a content.xml whose body will tell), and
// reading it. An encrypted package fails as password-protected. The sheet
// the selection names is only known to be there, or not, at the first fill.
bool IsOdsPackage(ZipPackage& zip);
OpenedSheet OpenOdsWorkbook(std::shared_ptr<ZipPackage> zip, ColumnStore& store, const Selection& selection = {});
// Flat .fods: whether the start of a file is an office:document root (or XML
// whose root lies past it, which the reading then tells), and reading the
// file.
bool LooksLikeFlatOds(std::string_view head);
OpenedSheet OpenFlatOdsWorkbook(const std::string& path, ColumnStore& store, const Selection& selection = {});

}  // namespace tabulon::sheets
