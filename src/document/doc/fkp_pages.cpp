/*
 * Packs runs and paragraphs into 512-byte pages, closing a page when the next entry, plus its
 * property blob if the page lacks it, would not fit. Start appends an entry at the running offset;
 * EmitPage records the finished page's first offset, writes its bytes unless pages are only
 * counted, and resets the page state. WritePage repeats the downward blob placement Start
 * accounted for, so counted and written pages break at the same entries. Property sets must be
 * registered before an entry names them.
 */
#include "document/doc/fkp_pages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace tabulon::document {

namespace {

void Put32(uint8_t* page, size_t at, uint32_t v) {
  page[at] = static_cast<uint8_t>(v);
  page[at + 1] = static_cast<uint8_t>(v >> 8);
  page[at + 2] = static_cast<uint8_t>(v >> 16);
  page[at + 3] = static_cast<uint8_t>(v >> 24);
}

uint32_t Get32(const uint8_t* page, size_t at) {
  return uint32_t(page[at]) | uint32_t(page[at + 1]) << 8 | uint32_t(page[at + 2]) << 16 |
         uint32_t(page[at + 3]) << 24;
}

// Blobs are stored from the end of the page downwards, each at an even
// offset; byte 511 holds the entry count.
size_t Below(size_t top, size_t blobSize) { return (top - blobSize) & ~size_t{1}; }

}  // namespace

void FkpPages::Rebase(uint32_t base) {
  for (size_t p = 0; p < pageCount(); ++p) {
    if (!bytes.empty()) {
      uint8_t* page = bytes.data() + p * kPageSize;
      const size_t n = page[kPageSize - 1];
      // A page of n entries holds n + 1 offsets, the last being its end, hence the inclusive
      // bound.
      for (size_t i = 0; i <= n; ++i) Put32(page, i * 4, Get32(page, i * 4) + base);
    }
    firstFc[p] += base;
  }
  endFc += base;
}

void FkpPageBuilder::Configure(Output output, uint32_t fc, PageSink sink) {
  output_ = output;
  fc_ = fc;
  sink_ = std::move(sink);
}

// For three pages this gives four offsets, then three page numbers: 28 bytes.
void FkpPages::AppendBinTable(LittleEndianBuffer& out, uint32_t firstPage) const {
  for (uint32_t fc : firstFc) out.u32(fc);
  out.u32(endFc);
  for (size_t p = 0; p < pageCount(); ++p) out.u32(firstPage + static_cast<uint32_t>(p));
}

int FkpPageBuilder::AddPropertySet(std::vector<uint8_t> blob) {
  const size_t index = sets_.size();
  if (index >= kMaxSets) throw std::length_error("FKP property sets");
  blobBytes_[index] = 1 + blob.size();
  sets_.push_back(std::move(blob));
  return static_cast<int>(index);
}

// The offsets and entries growing up may touch the lowest blob but not overlap it. A set already
// on the page costs no blob space; a new 11-byte blob takes 12 with its size byte, moving top from
// 511 to 499, rounded down to 498.
bool FkpPageBuilder::Fits(size_t entries, int newSet) const {
  if (entries > layout_.maxEntries) return false;
  const size_t top = (usedMask_ >> newSet & 1) ? top_ : Below(top_, blobBytes_[static_cast<size_t>(newSet)]);
  return 4 * (entries + 1) + layout_.entryBytes * entries <= top;
}

void FkpPageBuilder::Start(int set, uint32_t bytes) {
  // Must precede the mask test: closing the page clears the mask, so the set's blob is placed
  // again on the new page.
  if (!Fits(entries_ + 1, set)) EmitPage(fc_);
  if (!(usedMask_ >> set & 1)) {
    usedMask_ |= uint32_t{1} << set;
    used_[usedCount_++] = static_cast<uint8_t>(set);
    top_ = Below(top_, blobBytes_[static_cast<size_t>(set)]);
  }
  start_[entries_] = fc_;
  set_[entries_] = static_cast<uint8_t>(set);
  ++entries_;
  fc_ += bytes;
}

void FkpPageBuilder::EmitPage(uint32_t endFc) {
  if (entries_ == 0) return;
  pages_.firstFc.push_back(start_[0]);
  pages_.endFc = endFc;
  if (output_ != Output::Count) WritePage(endFc);
  entries_ = 0;
  usedCount_ = 0;
  usedMask_ = 0;
  top_ = kPageSize - 1;
}

void FkpPageBuilder::WritePage(uint32_t endFc) {
  const size_t n = entries_;
  std::array<uint8_t, kPageSize> sent{};
  uint8_t* page = sent.data();
  if (output_ == Output::Keep) {
    const size_t at = pages_.bytes.size();
    // Resizing can move the buffer, so the page pointer is taken only afterwards.
    pages_.bytes.resize(at + kPageSize, 0);
    page = pages_.bytes.data() + at;
  }
  for (size_t i = 0; i < n; ++i) Put32(page, i * 4, start_[i]);
  Put32(page, n * 4, endFc);
  std::array<uint8_t, kMaxSets> wordOffset{};
  size_t top = kPageSize - 1;
  for (size_t u = 0; u < usedCount_; ++u) {
    const size_t s = used_[u];
    const std::vector<uint8_t>& blob = sets_[s];
    top = Below(top, 1 + blob.size());
    // In words, 2·cb − 1 bytes follow (the blob has an odd length).
    page[top] = static_cast<uint8_t>(layout_.sizeInWords ? (blob.size() + 1) / 2 : blob.size());
    std::memcpy(page + top + 1, blob.data(), blob.size());
    // Even offsets up to 510 halve to at most 255, so they fit one byte: 498 is stored as 249.
    wordOffset[s] = static_cast<uint8_t>(top / 2);
  }
  for (size_t i = 0; i < n; ++i) page[4 * (n + 1) + layout_.entryBytes * i] = wordOffset[set_[i]];
  page[kPageSize - 1] = static_cast<uint8_t>(n);
  if (output_ == Output::Send) sink_(page);
}

FkpPageBuilder::State FkpPageBuilder::state() const {
  State s;
  s.entries = entries_;
  s.top = top_;
  s.lastSet = entries_ > 0 ? set_[entries_ - 1] : -1;
  s.usedCount = usedCount_;
  s.used = used_;
  // Clears leftovers of earlier pages, which would make equal states compare as different.
  for (size_t u = usedCount_; u < kMaxSets; ++u) s.used[u] = 0;
  return s;
}

void FkpPageBuilder::Skip(const State& to, size_t pages) {
  if (output_ != Output::Count) throw std::logic_error("FKP pages skipped that are made");
  // The skipped pages all get the current offset as a placeholder; only their number counts.
  pages_.firstFc.resize(pages_.firstFc.size() + pages, fc_);
  entries_ = to.entries;
  // Only the last entry's set is restored, because LastIs reads no other and counted pages are
  // never written.
  if (entries_ > 0) set_[entries_ - 1] = static_cast<uint8_t>(to.lastSet);
  top_ = to.top;
  usedCount_ = to.usedCount;
  used_ = to.used;
  usedMask_ = 0;
  for (size_t u = 0; u < usedCount_; ++u) usedMask_ |= uint32_t{1} << used_[u];
}

FkpPages FkpPageBuilder::Finish() {
  EmitPage(fc_);
  return std::move(pages_);
}

void ChpxPageBuilder::Add(int set, uint32_t bytes) {
  if (bytes == 0) return;
  if (pages_.LastIs(set)) {
    pages_.Extend(bytes);
    return;
  }
  pages_.Start(set, bytes);
}

}  // namespace tabulon::document
