// A table's rows as every writer takes them: one at a time, in order, each
// with its cells' texts and bold. They come from a finished model (a save,
// a copy, a document in memory) or straight from the conversion as it makes
// them (the batch command's document, written while its rows come, the
// table never held whole); a writer is the same either way, so both give
// the same bytes.
#pragma once

#include "document/document_model.h"

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabulon::document {

// One row: `texts` and `bold` hold a value for each of the table's columns.
struct TableRow {
  int32_t row = 0;  // from 1
  const QStringView* texts = nullptr;
  const uint8_t* bold = nullptr;  // 0 or 1
  QStringView text(int32_t column) const { return texts[column - 1]; }
  bool isBold(int32_t column) const { return bold[column - 1] != 0; }
};

// A document written from its rows. It is made with the settings of a model
// (page, font, caption, header setting, the table's shape and widths), takes
// rows 1 … rows() in order and is complete after Finish; failures raise
// common::Fault. Dropped before Finish, it leaves nothing behind.
class RowWriter {
 public:
  virtual ~RowWriter() = default;
  virtual void Row(const TableRow& row) = 0;
  virtual void Finish() = 0;
};

// Every row of `model` to `writer`, then its Finish.
void WriteRows(const DocumentModel& model, RowWriter& writer);

// The whole document of `model` in memory, through a row writer `Rows` made
// on (model, the bytes, no drain).
template <class Rows>
QByteArray WriteAllRows(const DocumentModel& model) {
  QByteArray out;
  Rows rows(model, out, nullptr);
  WriteRows(model, rows);
  return out;
}

// `writer` on a thread of its own: the rows of a table of `columns` columns
// are copied and handed over a batch at a time, so that the caller makes the
// next rows while the writer formats and writes the last ones. A failure of
// the writer is raised by a later Row or by Finish; Finish waits for every
// row, then completes the writer on the caller's thread. Dropped before
// Finish, it stops the thread and drops the writer (which leaves nothing
// behind). Nothing the writer reads may change while rows are on their way.
std::unique_ptr<RowWriter> OnItsOwnThread(std::unique_ptr<RowWriter> writer, int32_t columns);

// The bold cells of the tables the conversion makes: the header row and the
// label column, but not the cell they share. A table whose rows are written
// as they are made has these and no others (a .doc plans its formatting
// pages before the first row).
inline bool IsLabelledTableBold(int32_t row, int32_t column) { return (row == 1) != (column == 1); }

// A copy of a row that outlives the one it was made from: the header row,
// which a long table split in several writes again at the top of each.
class KeptRow {
 public:
  void Keep(const TableRow& row, int32_t columns);
  bool empty() const { return views_.empty(); }
  TableRow view() const { return {row_, views_.data(), bold_.data()}; }

 private:
  int32_t row_ = 0;
  std::u16string text_;
  std::vector<QStringView> views_;
  std::vector<uint8_t> bold_;
};

}  // namespace tabulon::document
