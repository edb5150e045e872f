// The clipboard forms of a DocumentModel: RTF (what word processors paste
// first), HTML (what browser editors take) and tab-separated text.
#pragma once

#include "document/doc/writer.h"
#include "document/document_model.h"
#include "document/kit/byte_writer.h"
#include "document/kit/table_rows.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace tabulon::document {

// What an RTF is made for.
enum class RtfUse {
  File,  // the .rtf document
  // The clipboard's text/rtf. AbiWord inserts pasted RTF without its table
  // words (\trowd, \cell, \row): it makes a table there only from marks of
  // its own, so each table also carries them, in destinations every other
  // reader skips ({\*\abitableprops} with the column widths and borders,
  // {\*\abicellprops} with a cell's place, {\*\abiendcell},
  // {\*\abiendtable}). AbiWord opening a file ignores them, and a file
  // has no use for them.
  Clipboard,
};

// RTF 1.x, 8-bit clean: every character outside ASCII as \uN?. A table longer
// than kMaxRowsPerTable rows is split like in the .doc. The caption is a
// paragraph before the table, a repeated header row \trhdr.
QByteArray WriteRtf(const DocumentModel& model, int32_t rowsPerTable = kMaxRowsPerTable,
                    RtfUse use = RtfUse::Clipboard);

// One HTML page in UTF-8 holding the table, with every format given inline
// (attributes as well as CSS) so that editors that drop style sheets keep it:
// borders, widths (on <col> and every cell), font, size and alignment on every
// cell, <b> in bold cells, line breaks as <br>. The caption is a paragraph
// before the table, a repeated header row the table's <thead>.
QByteArray WriteHtml(const DocumentModel& model);

// One line per row, each ended by "\n", cells separated by tabs, after a
// line of the caption when there is one. A cell (or caption) whose text
// holds a tab, a line break or starts with a quotation mark is quoted ("…",
// inner quotation marks doubled), as spreadsheet programs do, so that it
// stays one cell.
QString WriteText(const DocumentModel& model);
// The same text in UTF-8, as a document holds it.
QByteArray WriteTextBytes(const DocumentModel& model);

// The writers of these forms from rows as they come (kit/table_rows.h),
// with the settings of `model`: the bytes go to `out`, which with a `drain`
// is only a window onto the file being written.
std::unique_ptr<RowWriter> MakeRtfRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain,
                                       RtfUse use, int32_t rowsPerTable = kMaxRowsPerTable);
std::unique_ptr<RowWriter> MakeHtmlRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain);
// The text in UTF-8.
std::unique_ptr<RowWriter> MakeTextRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain);

}  // namespace tabulon::document
