// A zip package built in memory for the document formats that are zip
// packages (.docx, .odt). libzip lays out the container (local headers,
// central directory, Zip64 where a size needs it); the big XML parts are not
// handed to it whole but made piece by piece while libzip writes them, and
// deflated on the way with ISA-L, so that neither the XML of a part nor its
// deflated form has to exist in full before the package does.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

namespace tabulon::document {

// Appends the next piece of a part to `out` (which it receives empty) and
// returns true while more follows, false with the last piece.
using PartProducer = std::function<bool(QByteArray& out)>;

class ZipWriter {
 public:
  // Entries are written in the order they are added.
  ZipWriter();
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // An entry kept as it is (the ODF `mimetype`).
  void AddStored(const char* name, const QByteArray& bytes);
  // A small part, deflated.
  void AddDeflated(const char* name, const QByteArray& bytes);
  // A part made by `produce` while the package is written, deflated as it
  // comes. `sizeBound` is at least the part's size: libzip decides from it
  // whether the entry needs Zip64 fields before the part exists.
  void AddDeflated(const char* name, uint64_t sizeBound, PartProducer produce);

  // Writes the package and returns its bytes. Raises Fault
  // (err::OutOfMemory, or err::PathFileAccess with the packer's reason); an
  // exception of a producer passes through.
  QByteArray Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabulon::document
