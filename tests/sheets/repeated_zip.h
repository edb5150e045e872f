// Zip packages whose parts are mostly one piece of text written over and over,
// as the hostile shapes are (a gigabyte of comments between two rows, millions
// of spans in one cell). Each part is deflated by hand: its head and the piece
// once as literals, then back-references that copy the piece on, a few bits
// for every 258 bytes, then its tail. A gigabyte part makes a package of about
// two megabytes in a fraction of a second, and no part is ever held whole
// (nor when one is written as a file of its own, a flat .fods).
#pragma once

#include <isa-l/crc.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon::support {

// head, then `unit` `count` times, then tail.
struct RepeatedPart {
  std::string name;
  std::string head;
  std::string unit = {};
  uint64_t count = 0;
  std::string tail = {};
  bool stored = false;  // kept as it is (an ODF mimetype); no repeats then

  uint64_t size() const { return head.size() + unit.size() * count + tail.size(); }
};

namespace repeated_zip {

// Bits, least significant first, as deflate packs them.
class Bits {
 public:
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      acc_ |= ((value >> i) & 1u) << filled_;
      if (++filled_ == 8) Flush();
    }
  }
  // A Huffman code, most significant bit first.
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
  }
  std::string Finish() {
    if (filled_) Flush();
    return std::move(out_);
  }

 private:
  void Flush() {
    out_.push_back(static_cast<char>(acc_));
    acc_ = 0;
    filled_ = 0;
  }
  std::string out_;
  uint32_t acc_ = 0;
  int filled_ = 0;
};

constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                      33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

inline int DistanceCode(uint32_t distance) {
  int code = 29;
  while (kDistanceBase[code] > distance) --code;
  return code;
}

// The fixed Huffman code of a literal/length symbol.
inline void FixedSymbol(Bits& bits, int symbol) {
  if (symbol < 144) bits.Code(0x30 + symbol, 8);
  else if (symbol < 256) bits.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280) bits.Code(symbol - 256, 7);
  else bits.Code(0xC0 + symbol - 280, 8);
}

inline void FixedLiterals(Bits& bits, std::string_view text) {
  for (unsigned char c : text) FixedSymbol(bits, c);
}

// A copy of 3..258 bytes from `distance` back, in a fixed block.
inline void FixedCopy(Bits& bits, uint32_t length, uint32_t distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  FixedSymbol(bits, 257 + l);
  bits.Put(length - kLengthBase[l], kLengthExtra[l]);
  const int d = DistanceCode(distance);
  bits.Code(static_cast<uint32_t>(d), 5);
  bits.Put(distance - kDistanceBase[d], kDistanceExtra[d]);
}

// `bytes` more of the period-`distance` text, in copies of 3..258 bytes.
inline void FixedCopies(Bits& bits, uint64_t bytes, uint32_t distance) {
  while (bytes > 0) {
    uint32_t n = bytes > 258 ? 258 : static_cast<uint32_t>(bytes);
    if (bytes > 258 && bytes - 258 < 3) n = 128;  // leave at least three for the last copy
    FixedCopy(bits, n, distance);
    bytes -= n;
  }
}

// A dynamic block of `copies` copies of 258 bytes from `distance` back: its
// codes hold only the length 258, the end of the block and the distance
// (with a second distance code beside it, so that the code is complete), one
// bit each.
inline void RepeatBlock(Bits& bits, uint64_t copies, uint32_t distance) {
  const int d = DistanceCode(distance), other = d ^ 1, low = d < other ? d : other;
  bits.Put(0, 1);  // not the last block
  bits.Put(2, 2);  // dynamic Huffman codes
  bits.Put(29, 5);  // 286 literal/length codes
  bits.Put(static_cast<uint32_t>(low + 1), 5);  // low + 2 distance codes
  bits.Put(14, 4);  // 18 code length codes
  // Code lengths of the code length alphabet, in its order 16, 17, 18, 0, 8,
  // 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1: 0, 1, 17 and 18 take two bits.
  constexpr int kOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  for (int symbol : kOrder) bits.Put(symbol == 0 || symbol == 1 || symbol == 17 || symbol == 18 ? 2 : 0, 3);
  // Their codes, by symbol: 0 → 00, 1 → 01, 17 → 10, 18 → 11.
  auto zeros = [&](int n) {
    while (n >= 11) {
      const int run = n > 138 ? 138 : n;
      bits.Code(3, 2);
      bits.Put(static_cast<uint32_t>(run - 11), 7);
      n -= run;
    }
    if (n >= 3) {
      bits.Code(2, 2);
      bits.Put(static_cast<uint32_t>(n - 3), 3);
      n = 0;
    }
    for (; n > 0; --n) bits.Code(0, 2);
  };
  auto one = [&] { bits.Code(1, 2); };
  zeros(256);
  one();  // 256, the end of the block: code 0
  zeros(28);
  one();  // 285, a length of 258: code 1
  zeros(low);
  one();
  one();  // low: code 0, low + 1: code 1
  const uint32_t distanceCode = d == low ? 0 : 1;
  for (uint64_t i = 0; i < copies; ++i) {
    bits.Code(1, 1);
    bits.Code(distanceCode, 1);
    bits.Put(distance - kDistanceBase[d], kDistanceExtra[d]);
  }
  bits.Code(0, 1);
}

inline std::string Deflate(const RepeatedPart& part) {
  Bits bits;
  const uint64_t repeated = part.count > 1 ? (part.count - 1) * part.unit.size() : 0;
  const uint32_t distance = static_cast<uint32_t>(part.unit.size());
  bits.Put(0, 1);
  bits.Put(1, 2);
  FixedLiterals(bits, part.head);
  if (part.count > 0) FixedLiterals(bits, part.unit);
  uint64_t rest = repeated;
  if (rest < 3) {  // too few for a copy
    for (uint64_t i = 1; i < part.count; ++i) FixedLiterals(bits, part.unit);
    rest = 0;
  }
  FixedSymbol(bits, 256);
  if (rest >= 258 * 2) {
    const uint64_t copies = rest / 258 - 1;  // the last ones go in the final block
    RepeatBlock(bits, copies, distance);
    rest -= copies * 258;
  }
  bits.Put(1, 1);
  bits.Put(1, 2);
  FixedCopies(bits, rest, distance);
  FixedLiterals(bits, part.tail);
  FixedSymbol(bits, 256);
  return bits.Finish();
}

// Hands `take(data, size)` the bytes of the part in order: its head, its
// repeats a megabyte at a time, its tail.
template <class Take>
void ForEachPiece(const RepeatedPart& part, Take take) {
  take(part.head.data(), part.head.size());
  if (!part.unit.empty() && part.count > 0) {
    const uint64_t perBlock = (uint64_t{1} << 20) / part.unit.size() + 1;
    std::string block;
    for (uint64_t i = 0; i < perBlock && i < part.count; ++i) block += part.unit;
    for (uint64_t done = 0; done < part.count;) {
      const uint64_t n = part.count - done < perBlock ? part.count - done : perBlock;
      take(block.data(), static_cast<size_t>(n * part.unit.size()));
      done += n;
    }
  }
  take(part.tail.data(), part.tail.size());
}

// The CRC-32 of the part.
inline uint32_t Crc(const RepeatedPart& part) {
  uint32_t crc = 0;
  ForEachPiece(part, [&](const char* data, size_t size) {
    crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(data), size);
  });
  return crc;
}

inline void Le(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace repeated_zip

// Writes the part's bytes as a file of their own (a flat .fods), never whole
// in memory.
inline bool WriteRepeatedFile(const std::string& path, const RepeatedPart& part) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  bool written = true;
  repeated_zip::ForEachPiece(part, [&](const char* data, size_t size) {
    written = written && std::fwrite(data, 1, size, file.get()) == size;
  });
  return written;
}

// Writes the parts as a zip package (each part under 4 GB, its unit at most
// 32 KB).
inline bool WriteRepeatedZip(const std::string& path, const std::vector<RepeatedPart>& parts) {
  using repeated_zip::Le;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  std::string central;
  uint64_t offset = 0;
  for (const RepeatedPart& part : parts) {
    if (part.unit.size() > 32768 || part.size() >= (uint64_t{1} << 32)) return false;
    const std::string data = part.stored ? part.head : repeated_zip::Deflate(part);
    const uint32_t crc = repeated_zip::Crc(part);
    const int method = part.stored ? 0 : 8;
    auto fields = [&](std::string& out) {
      Le(out, 20, 2);  // version needed
      Le(out, 0, 2);   // flags
      Le(out, static_cast<uint64_t>(method), 2);
      Le(out, 0, 4);  // time and date
      Le(out, crc, 4);
      Le(out, data.size(), 4);
      Le(out, part.size(), 4);
      Le(out, part.name.size(), 2);
      Le(out, 0, 2);  // extra field
    };
    std::string local;
    Le(local, 0x04034b50, 4);
    fields(local);
    local += part.name;
    Le(central, 0x02014b50, 4);
    Le(central, 20, 2);  // made by
    fields(central);
    Le(central, 0, 2);  // comment
    Le(central, 0, 4);  // disk, internal attributes
    Le(central, 0, 4);  // external attributes
    Le(central, offset, 4);
    central += part.name;
    if (std::fwrite(local.data(), 1, local.size(), file.get()) != local.size() ||
        std::fwrite(data.data(), 1, data.size(), file.get()) != data.size())
      return false;
    offset += local.size() + data.size();
  }
  std::string end;
  Le(end, 0x06054b50, 4);
  Le(end, 0, 4);
  Le(end, parts.size(), 2);
  Le(end, parts.size(), 2);
  Le(end, central.size(), 4);
  Le(end, offset, 4);
  Le(end, 0, 2);
  return std::fwrite(central.data(), 1, central.size(), file.get()) == central.size() &&
         std::fwrite(end.data(), 1, end.size(), file.get()) == end.size();
}

}  // namespace tabulon::support
