// The main XML part of a zip-packaged document (document.xml of a .docx,
// content.xml of an .odt) handed to ZipWriter a piece at a time: its head,
// the table's rows, its tail. A piece ends after the row that brings it to
// kXmlPiece bytes, so that neither the part nor its deflated form has to
// exist whole.
#pragma once

#include "document/kit/byte_writer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace tabulon::document {

inline constexpr qsizetype kXmlPiece = qsizetype{256} << 10;

// Appends the next piece to `out`, as a PartProducer does: the head when
// `row` is 0, then rows `row`, `row` + 1, … (writeRow(ByteWriter&) writes row
// `row`), and the tail after the last of `rows`. Returns true while rows
// remain.
template <class WriteRow>
bool NextXmlPiece(QByteArray& out, int32_t& row, int32_t rows, const QByteArray& head, const QByteArray& tail,
                  WriteRow&& writeRow) {
  if (out.capacity() < kXmlPiece + (kXmlPiece >> 2)) out.reserve(kXmlPiece + (kXmlPiece >> 2));
  ByteWriter w(out);
  if (row == 0) {
    w.Room(static_cast<size_t>(head.size()));
    w.append(head);
    row = 1;
  }
  while (row <= rows && w.size() < kXmlPiece) {
    writeRow(w);
    ++row;
  }
  if (row <= rows) return true;
  w.Room(static_cast<size_t>(tail.size()));
  w.append(tail);
  return false;
}

}  // namespace tabulon::document
