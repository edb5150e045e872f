// The formatted-disk-page (FKP) tables of a Word 97–2003 document: 512-byte
// pages that map runs of text to their character properties (CHPX) and every
// paragraph to its paragraph properties (PAPX).
//
// The builders work with byte offsets counted from the start of the text;
// Rebase() then moves every offset by the position of the text in the stream.
// Packing does not depend on that position (each offset takes four bytes
// whatever its value).
#pragma once

#include "conversion/document/byte_buffer.h"

#include <cstdint>
#include <vector>

namespace tabulon::doc {

inline constexpr size_t kPageSize = 512;

// Pages of one kind, and the first offset of each page (for the bin table).
struct FkpPages {
  std::vector<uint8_t> bytes;       // pageCount() × 512
  std::vector<uint32_t> firstFc;    // per page
  uint32_t endFc = 0;               // end of the last page's last run
  size_t pageCount() const { return firstFc.size(); }
  // Adds `base` to every offset in the pages and in firstFc / endFc.
  void Rebase(uint32_t base);
  // The bin table (PlcBteChpx / PlcBtePapx) for pages starting at page
  // number `firstPage` of the stream.
  void AppendBinTable(ByteBuffer& out, uint32_t firstPage) const;
};

// Character runs. Each property set is registered once and referred to by
// its index; adjacent text with the same index forms one run.
class ChpxPageBuilder {
 public:
  // `grpprl`: the character sprms of one property set.
  // At most 16 sets.
  int AddPropertySet(std::vector<uint8_t> grpprl);
  // The next `bytes` bytes of text carry property set `set`.
  void Add(int set, uint32_t bytes);
  FkpPages Finish();

 private:
  bool Fits(size_t runs, int newSet) const;
  void EmitPage(uint32_t endFc);

  std::vector<std::vector<uint8_t>> sets_;
  std::vector<uint32_t> runStart_;
  std::vector<int> runSet_;
  std::vector<int> used_;  // property sets stored in the current page
  size_t top_ = kPageSize - 1;
  uint32_t fc_ = 0;
  FkpPages pages_;
};

// Paragraphs. Each paragraph property set (istd + sprms, odd length) is
// registered once; every paragraph is an entry of its own.
class PapxPageBuilder {
 public:
  // `grpprlAndIstd` must have an odd length (the short form of PapxInFkp).
  // At most 16 sets.
  int AddPropertySet(std::vector<uint8_t> grpprlAndIstd);
  // The next paragraph is `bytes` bytes long (its mark included).
  void Add(int set, uint32_t bytes);
  FkpPages Finish();

 private:
  bool Fits(size_t paragraphs, int newSet) const;
  void EmitPage(uint32_t endFc);

  std::vector<std::vector<uint8_t>> sets_;
  std::vector<uint32_t> start_;
  std::vector<int> set_;
  std::vector<int> used_;
  size_t top_ = kPageSize - 1;
  uint32_t fc_ = 0;
  FkpPages pages_;
};

}  // namespace tabulon::doc
