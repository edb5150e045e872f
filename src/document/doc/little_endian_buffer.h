// The .doc's binary structures (the FIB, the table stream, the section and
// bin tables, CompObj) built field by field: a growing buffer of
// little-endian integers that can also be written back into at an offset
// once a later size or position is known. Not ByteWriter (kit/), which
// appends ready bytes to a large QByteArray as fast as it can.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace tabulon::document {

class LittleEndianBuffer {
 public:
  void u8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void i16(int32_t v) { u16(static_cast<uint32_t>(v) & 0xFFFF); }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  void append(const LittleEndianBuffer& other) { bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end()); }
  void zeros(size_t n) { bytes_.resize(bytes_.size() + n, 0); }
  void padTo(size_t n) {
    if (bytes_.size() < n) bytes_.resize(n, 0);
  }
  void alignTo(size_t unit) { padTo((bytes_.size() + unit - 1) / unit * unit); }
  // Overwrites at `at` (inside the buffer).
  void put16(size_t at, uint32_t v) {
    bytes_[at] = static_cast<uint8_t>(v);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put32(size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  }
  size_t size() const { return bytes_.size(); }
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  std::vector<uint8_t>& raw() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace tabulon::document
