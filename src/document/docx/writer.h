// The Office Open XML word-processing document (.docx, and the same package
// under a macro-enabled name, .docm) of a DocumentModel: one table, the page
// and the default formats, in a zip package made by ZipWriter.
#pragma once

#include "document/document_model.h"
#include "document/kit/table_rows.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace tabulon::document {

// The package in memory. `macroEnabled` gives the main part the content type
// of a macro-enabled document (which a `.docm` name needs to open); the
// package holds no macros either way. Raises Fault(err::OutOfMemory) or
// Fault(err::PathFileAccess) when the package cannot be made.
QByteArray EncodeDocx(const DocumentModel& model, bool macroEnabled);

// The package written to `path` in one piece (an older file is replaced only
// by a complete new one). Raises Fault like SaveFileAtomically: err::PathNotFound,
// err::PermissionDenied or err::PathFileAccess, with a Russian description
// naming the path.
void SaveAsDocx(const DocumentModel& model, const QString& path, bool macroEnabled);

// The same file written from rows as they come (kit/table_rows.h), with the
// settings of `model`: opened at once beside `path` (failing as
// SaveFileAtomically does), it takes the target's place at Finish.
std::unique_ptr<RowWriter> OpenDocx(const DocumentModel& model, const QString& path, bool macroEnabled);

}  // namespace tabulon::document
