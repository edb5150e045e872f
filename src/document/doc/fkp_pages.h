// The formatted-disk-page (FKP) tables of a Word 97–2003 document: 512-byte
// pages that map runs of text to their character properties (CHPX) and every
// paragraph to its paragraph properties (PAPX).
//
// The builders work with byte offsets counted from the start of the text;
// Rebase() then moves every offset by the position of the text in the stream.
// Packing does not depend on that position (each offset takes four bytes
// whatever its value).
#pragma once

#include "document/doc/little_endian_buffer.h"

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <vector>

namespace tabulon::document {

inline constexpr size_t kPageSize = 512;

// Pages of one kind, and the first offset of each page (for the bin table).
struct FkpPages {
  std::vector<uint8_t> bytes;       // pageCount() × 512, or none when only counted
  std::vector<uint32_t> firstFc;    // per page
  uint32_t endFc = 0;               // end of the last page's last run
  size_t pageCount() const { return firstFc.size(); }
  // Adds `base` to every offset in the pages (when kept) and in firstFc / endFc.
  void Rebase(uint32_t base);
  // The bin table (PlcBteChpx / PlcBtePapx) for pages starting at page
  // number `firstPage` of the stream.
  void AppendBinTable(LittleEndianBuffer& out, uint32_t firstPage) const;
};

// The packing both page kinds share: the offsets at the front, then one
// entry per run or paragraph (its first byte is the word offset of its
// property blob), and the blobs from the end of the page downwards, each
// stored once per page.
class FkpPageBuilder {
 public:
  struct Layout {
    size_t maxEntries;  // entries per page
    size_t entryBytes;  // bytes each entry takes after the offsets
    bool sizeInWords;   // the blob's size byte counts words (PAPX), not bytes (CHPX)
  };
  // What becomes of a finished page: kept in FkpPages::bytes, only counted
  // (its first offset kept, as for every page), or handed to a sink as soon
  // as it is full, so that the pages of a long text never exist all at once.
  enum class Output { Keep, Count, Send };
  using PageSink = std::function<void(const uint8_t* page)>;

  explicit FkpPageBuilder(Layout layout) : layout_(layout) {}

  // Before the first entry: offsets count from `fc` instead of 0, and pages
  // go as `output` says (Send: to `sink`).
  void Configure(Output output, uint32_t fc, PageSink sink = {});

  int AddPropertySet(std::vector<uint8_t> blob);
  // Starts a new entry of `bytes` bytes with property set `set`.
  void Start(int set, uint32_t bytes);
  // Lengthens the last entry by `bytes` bytes.
  void Extend(uint32_t bytes) { fc_ += bytes; }
  // Whether the last entry carries property set `set`.
  bool LastIs(int set) const { return entries_ > 0 && set_[entries_ - 1] == set; }
  FkpPages Finish();

  // Property sets (a bit each in a mask).
  static constexpr size_t kMaxSets = 16;
  // All that decides where the coming pages end: the same pieces added to
  // the same state end the same pages, whatever their lengths.
  struct State {
    size_t entries = 0;
    size_t top = 0;
    int lastSet = -1;
    size_t usedCount = 0;
    std::array<uint8_t, kMaxSets> used{};
    auto operator<=>(const State&) const = default;
  };
  State state() const;
  // Pages counted so far.
  size_t pages() const { return pages_.pageCount(); }
  // For pages only counted: the state `to`, reached with `pages` more pages
  // ended on the way.
  void Skip(const State& to, size_t pages);

 private:
  // Entries of one page (the larger of the two kinds' limits).
  static constexpr size_t kMaxEntries = 0x65;

  bool Fits(size_t entries, int newSet) const;
  void EmitPage(uint32_t endFc);
  void WritePage(uint32_t endFc);

  Layout layout_;
  Output output_ = Output::Keep;
  PageSink sink_;
  std::vector<std::vector<uint8_t>> sets_;
  // Per set: the bytes its blob takes below the previous one's top (size
  // byte included, before the even alignment).
  std::array<size_t, kMaxSets> blobBytes_{};
  // The current page's entries.
  std::array<uint32_t, kMaxEntries> start_{};
  std::array<uint8_t, kMaxEntries> set_{};
  size_t entries_ = 0;
  // Property sets stored in the current page, in the order first used.
  std::array<uint8_t, kMaxSets> used_{};
  size_t usedCount_ = 0;
  uint32_t usedMask_ = 0;
  size_t top_ = kPageSize - 1;
  uint32_t fc_ = 0;
  FkpPages pages_;
};

// Character runs. Each property set is registered once and referred to by
// its index; adjacent text with the same index forms one run.
class ChpxPageBuilder {
 public:
  // `grpprl`: the character sprms of one property set.
  // At most 16 sets.
  int AddPropertySet(std::vector<uint8_t> grpprl) { return pages_.AddPropertySet(std::move(grpprl)); }
  // The next `bytes` bytes of text carry property set `set`.
  void Add(int set, uint32_t bytes);
  void Configure(FkpPageBuilder::Output output, uint32_t fc, FkpPageBuilder::PageSink sink = {}) {
    pages_.Configure(output, fc, std::move(sink));
  }
  FkpPages Finish() { return pages_.Finish(); }
  FkpPageBuilder& pages() { return pages_; }
  const FkpPageBuilder& pages() const { return pages_; }

 private:
  FkpPageBuilder pages_{{.maxEntries = 0x65, .entryBytes = 1, .sizeInWords = false}};
};

// Paragraphs. Each paragraph property set (istd + sprms, odd length) is
// registered once; every paragraph is an entry of its own.
class PapxPageBuilder {
 public:
  // `grpprlAndIstd` must have an odd length (the short form of PapxInFkp).
  // At most 16 sets.
  int AddPropertySet(std::vector<uint8_t> grpprlAndIstd) { return pages_.AddPropertySet(std::move(grpprlAndIstd)); }
  // The next paragraph is `bytes` bytes long (its mark included).
  void Add(int set, uint32_t bytes) { pages_.Start(set, bytes); }
  void Configure(FkpPageBuilder::Output output, uint32_t fc, FkpPageBuilder::PageSink sink = {}) {
    pages_.Configure(output, fc, std::move(sink));
  }
  FkpPages Finish() { return pages_.Finish(); }
  FkpPageBuilder& pages() { return pages_; }
  const FkpPageBuilder& pages() const { return pages_; }

 private:
  FkpPageBuilder pages_{{.maxEntries = 0x1D, .entryBytes = 13 /* bOffset + PHE */, .sizeInWords = true}};
};

}  // namespace tabulon::document
