// The LaTeX document (.tex) of a DocumentModel: one file that pdflatex,
// xelatex and lualatex compile as it stands, in one run, on the model's
// page. Its preamble picks the engine's way to Times with Cyrillic; the
// table itself is one `longtable` inside \begingroup … \endgroup that needs
// nothing but the longtable and array packages, so that it can be copied
// into a thesis (the file's opening comment says what that thesis needs).
//
// The columns are p{} columns of exactly the model's cell edges: a column
// of t twips is the rule (0.5 bp), the left padding, the text width and the
// right padding, all in bp (the word processors' point; TeX's pt is
// 1/72.27 in). The caption is a plain paragraph before the table, not a
// \caption, whose own numbering would fight the thesis's.
#pragma once

#include "document/document_model.h"
#include "document/kit/byte_writer.h"
#include "document/kit/table_rows.h"

#include <QByteArray>

#include <memory>

namespace tabulon::document {

// The whole file, UTF-8. Every cell text and the caption are escaped for
// TeX: its special characters, the quotes and ligatures that T1, T2A and
// fontspec would change, blanks TeX would drop, characters some engine
// stops on; lines stay short and no word grows past what XeTeX takes.
QByteArray WriteTex(const DocumentModel& model);

// The same from rows as they come (kit/table_rows.h), with the settings of
// `model`, into `out`, which with a `drain` is only a window onto the file.
std::unique_ptr<RowWriter> MakeTexRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain);

}  // namespace tabulon::document
