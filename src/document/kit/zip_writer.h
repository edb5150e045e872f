// A zip package built in memory for the document formats that are zip
// packages (.docx, .odt). libzip lays out the container (local headers,
// central directory, Zip64 where a size needs it); the parts come to it
// deflated already by ISA-L, the big XML parts piece by piece as their rows
// are made, so that the XML of a part never exists whole.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace tabulon::document {

// A part deflated with ISA-L as its pieces come (its CRC and size kept on
// the way), before the package is written: neither the part nor its
// deflated form has to exist whole in another form.
class DeflatedPart {
 public:
  DeflatedPart();
  ~DeflatedPart();
  DeflatedPart(const DeflatedPart&) = delete;
  DeflatedPart& operator=(const DeflatedPart&) = delete;

  // The next piece; `last` with the part's last one (which may be empty).
  // Raises Fault(err::PathFileAccess) when ISA-L fails.
  void Add(const char* data, size_t size, bool last);
  // The same for a part made of many pieces: `piece` is deflated on a
  // thread of its own while the next one is made, and comes back as a spare
  // buffer for it (empty). The last one waits for the whole part. A part
  // takes its pieces one way or the other, not both.
  void Hand(QByteArray& piece, bool last);
  bool finished() const;
  // The deflated bytes so far, and the CRC-32 and size of what they hold.
  const std::vector<uint8_t>& bytes() const;
  uint32_t crc() const;
  uint64_t size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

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
  // A part deflated already, whole (`part` finished). `sizeBound` is at
  // least the part's size: libzip decides from it whether the entry needs
  // Zip64 fields.
  void AddDeflated(const char* name, uint64_t sizeBound, std::unique_ptr<DeflatedPart> part);

  // Writes the package and returns its bytes. Raises Fault
  // (err::OutOfMemory, or err::PathFileAccess with the packer's reason).
  QByteArray Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabulon::document
