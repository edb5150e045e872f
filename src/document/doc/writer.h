// The Word 97–2003 binary document (.doc, nFib 0x00C1) of a DocumentModel,
// inside a compound file (CFB) written by libgsf, in memory or into a file.
#pragma once

#include "document/document_model.h"
#include "document/kit/table_rows.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace tabulon::document {

// Rows of one table in the written file; longer tables are written as
// consecutive tables joined by a hidden 1-pt paragraph, because LibreOffice
// keeps its row counters in 16 bits and fails on longer ones. With the
// header repeated, each of them begins with the header row (TableParts).
inline constexpr int32_t kMaxRowsPerTable = 32767;

// The finished file in memory.
class DocBytes {
 public:
  DocBytes();
  DocBytes(DocBytes&&) noexcept;
  DocBytes& operator=(DocBytes&&) noexcept;
  ~DocBytes();
  const char* data() const;
  int64_t size() const;
  QByteArray toByteArray() const { return QByteArray(data(), static_cast<qsizetype>(size())); }

 private:
  friend DocBytes EncodeDoc(const DocumentModel& model, int32_t rowsPerTable);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes the model. A table the format (or LibreOffice's reader of it)
// cannot hold raises Fault(err::ValueOutOfRange) before anything is written.
// `rowsPerTable` (1 … kMaxRowsPerTable) is where long tables are split.
DocBytes EncodeDoc(const DocumentModel& model, int32_t rowsPerTable = kMaxRowsPerTable);

// The same bytes written into `file` (open for writing and seeking, empty)
// as they are made, so that the document never exists whole in memory.
// Returns an empty string, or the reason the file could not be written; the
// stream is flushed and stays open. Faults as EncodeDoc, before anything is
// written.
QString WriteDocFile(const DocumentModel& model, FILE* file, int32_t rowsPerTable = kMaxRowsPerTable);

// The same file at `path`, written from the rows of a labelled table
// (IsLabelledTableBold) as they come: opened at once beside `path` (failing
// as SaveFileAtomically does), it takes the target's place at Finish. A
// table the format cannot hold fails here, before the first row.
std::unique_ptr<RowWriter> OpenDoc(const DocumentModel& model, const QString& path,
                                   int32_t rowsPerTable = kMaxRowsPerTable);

}  // namespace tabulon::document
