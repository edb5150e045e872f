// The OpenDocument text (.odt, ODF 1.3) of a DocumentModel: one table, the
// page and the default formats, in a zip package made by ZipWriter.
#pragma once

#include "document/document_model.h"
#include "document/kit/table_rows.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace tabulon::document {

// Rows of one table in the written file. LibreOffice Writer (7.4) keeps no
// more than 65,535 rows of a table and silently drops the rest, so a longer
// table is written as consecutive tables; the first row of each continuing
// table has no top border, so that the join shows the one line of the row
// above, as in the .doc. With the header repeated, each of them begins with
// the header row in its table:table-header-rows (TableParts).
inline constexpr int32_t kMaxOdtRowsPerTable = 65535;

// What a package is made for.
enum class OdtUse {
  File,  // the .odt document
  // LibreOffice's own clipboard flavour, which Writer pastes as text and a
  // table at the cursor. A paste reads only content.xml's styles (styles.xml
  // is not taken over), so the font, size and alignment of every paragraph
  // are automatic paragraph styles there, the font declared there too; and
  // two empty paragraphs follow the table, as the last one merges with the
  // text after the cursor and the first stays as the paragraph after the
  // table.
  Clipboard,
};

// The package in memory. `rowsPerTable` (1 … kMaxOdtRowsPerTable) is where
// long tables are split. Raises Fault(err::OutOfMemory) or
// Fault(err::PathFileAccess) when the package cannot be made.
QByteArray EncodeOdt(const DocumentModel& model, int32_t rowsPerTable = kMaxOdtRowsPerTable, OdtUse use = OdtUse::File);

// The package written to `path` in one piece (an older file is replaced only
// by a complete new one). Raises Fault like SaveFileAtomically: err::PathNotFound,
// err::PermissionDenied or err::PathFileAccess, with a Russian description
// naming the path.
void SaveAsOdt(const DocumentModel& model, const QString& path);

// The same file written from rows as they come (kit/table_rows.h), with the
// settings of `model`: opened at once beside `path` (failing as
// SaveFileAtomically does), it takes the target's place at Finish.
std::unique_ptr<RowWriter> OpenOdt(const DocumentModel& model, const QString& path);

}  // namespace tabulon::document
