// The main XML part of a zip-packaged document (document.xml of a .docx,
// content.xml of an .odt) made a row at a time and deflated in pieces: its
// head, the table's rows, its tail. A piece ends after the row that brings
// it to kXmlPiece bytes, so that neither the part nor its deflated form has
// to exist whole.
#pragma once

#include "document/kit/byte_writer.h"
#include "document/kit/zip_writer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace tabulon::document {

inline constexpr qsizetype kXmlPiece = qsizetype{256} << 10;

class XmlPart {
 public:
  // The part of a table of `rows` rows, beginning with `head`.
  XmlPart(const QByteArray& head, int32_t rows) : rows_(rows), part_(std::make_unique<DeflatedPart>()) {
    piece_.reserve(kXmlPiece + (kXmlPiece >> 2));
    w_.emplace(piece_);
    w_->Room(static_cast<size_t>(head.size()));
    w_->append(head);
  }

  // Where row `row` is written; EndRow after it.
  ByteWriter& writer() { return *w_; }
  void EndRow(int32_t row) {
    if (row < rows_ && w_->size() >= kXmlPiece) Deflate(false);
  }

  // The whole part, deflated, after `tail`.
  std::unique_ptr<DeflatedPart> Finish(const QByteArray& tail) {
    w_->Room(static_cast<size_t>(tail.size()));
    w_->append(tail);
    Deflate(true);
    return std::move(part_);
  }

 private:
  void Deflate(bool last) {
    w_.reset();
    part_->Hand(piece_, last);
    if (last) return;
    if (piece_.capacity() < kXmlPiece + (kXmlPiece >> 2)) piece_.reserve(kXmlPiece + (kXmlPiece >> 2));
    w_.emplace(piece_);
  }

  const int32_t rows_;
  std::unique_ptr<DeflatedPart> part_;
  QByteArray piece_;
  std::optional<ByteWriter> w_;
};

}  // namespace tabulon::document
