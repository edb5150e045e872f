/*
 * Packs runs of text into 512-byte pages, with offsets and entries growing up from the start and
 * property blobs growing down from the end. Property sets are registered first, since Add refers
 * to them by index; Add then tracks the space left and writes the page out when the next entry
 * would not fit. Finish writes the last partial page and moves the result out, ending the
 * builder's use. Rebase must come before AppendBinTable if the table is to carry the moved
 * offsets.
 */
#include "conversion/document/fkp_pages.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tabulon::doc {

namespace {

// A full page takes 4·102 + 101 = 509 bytes of offsets and entries, which still leaves byte 511
// for the count.
constexpr size_t kMaxRuns = 0x65;        // CHPX entries per page
constexpr size_t kMaxParagraphs = 0x1D;  // PAPX entries per page
constexpr size_t kPapxEntry = 13;        // bOffset + PHE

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

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

// The shift is cumulative, so it belongs in a single call once the text position is known.
void FkpPages::Rebase(uint32_t base) {
  for (size_t p = 0; p < pageCount(); ++p) {
    uint8_t* page = bytes.data() + p * kPageSize;
    const size_t n = page[kPageSize - 1];
    // A page with n entries holds n + 1 offsets, the last being the end of its final run, hence
    // the inclusive bound.
    for (size_t i = 0; i <= n; ++i) Put32(page, i * 4, Get32(page, i * 4) + base);
    firstFc[p] += base;
  }
  endFc += base;
}

// Writes n + 1 offsets and then n page numbers, so two pages give 12 + 8 = 20 bytes.
void FkpPages::AppendBinTable(ByteBuffer& out, uint32_t firstPage) const {
  for (uint32_t fc : firstFc) out.u32(fc);
  out.u32(endFc);
  for (size_t p = 0; p < pageCount(); ++p) out.u32(firstPage + static_cast<uint32_t>(p));
}

// ---- CHPX ----

int ChpxPageBuilder::AddPropertySet(std::vector<uint8_t> grpprl) {
  sets_.push_back(std::move(grpprl));
  return static_cast<int>(sets_.size() - 1);
}

bool ChpxPageBuilder::Fits(size_t runs, int newSet) const {
  if (runs > kMaxRuns) return false;
  // A set already on the page takes no new space. A new one needs a length byte plus its data: 4
  // bytes of data on an empty page move the top from 511 to (511 − 5) & ~1 = 506.
  const size_t top = Contains(used_, newSet) ? top_ : Below(top_, 1 + sets_[static_cast<size_t>(newSet)].size());
  return 4 * (runs + 1) + runs <= top;
}

void ChpxPageBuilder::Add(int set, uint32_t bytes) {
  if (bytes == 0) return;
  // Extending the open run needs no room on the page, so this comes before the Fits check.
  if (!runSet_.empty() && runSet_.back() == set) {
    fc_ += bytes;
    return;
  }
  // The new run starts where the emitted page ends, so consecutive pages leave no gap. Emitting
  // also clears used_, so the set is stored again on the next page.
  if (!Fits(runSet_.size() + 1, set)) EmitPage(fc_);
  if (!Contains(used_, set)) {
    used_.push_back(set);
    top_ = Below(top_, 1 + sets_[static_cast<size_t>(set)].size());
  }
  runStart_.push_back(fc_);
  runSet_.push_back(set);
  fc_ += bytes;
}

void ChpxPageBuilder::EmitPage(uint32_t endFc) {
  if (runSet_.empty()) return;
  const size_t n = runSet_.size();
  const size_t at = pages_.bytes.size();
  pages_.bytes.resize(at + kPageSize, 0);
  uint8_t* page = pages_.bytes.data() + at;
  for (size_t i = 0; i < n; ++i) Put32(page, i * 4, runStart_[i]);
  Put32(page, n * 4, endFc);
  std::array<uint8_t, 16> wordOffset{};
  // Repeats the placement Add reserved: the same sets in the same order give the same tops, so the
  // blobs stay clear of the entries.
  size_t top = kPageSize - 1;
  for (int s : used_) {
    const std::vector<uint8_t>& grpprl = sets_[static_cast<size_t>(s)];
    top = Below(top, 1 + grpprl.size());
    page[top] = static_cast<uint8_t>(grpprl.size());
    std::memcpy(page + top + 1, grpprl.data(), grpprl.size());
    // Blobs sit at even offsets, so half the offset fits in one byte: 506 is stored as 253.
    wordOffset[static_cast<size_t>(s)] = static_cast<uint8_t>(top / 2);
  }
  for (size_t i = 0; i < n; ++i) page[4 * (n + 1) + i] = wordOffset[static_cast<size_t>(runSet_[i])];
  page[kPageSize - 1] = static_cast<uint8_t>(n);
  pages_.firstFc.push_back(runStart_[0]);
  pages_.endFc = endFc;
  runStart_.clear();
  runSet_.clear();
  used_.clear();
  top_ = kPageSize - 1;
}

FkpPages ChpxPageBuilder::Finish() {
  EmitPage(fc_);
  return std::move(pages_);
}

// ---- PAPX ----

int PapxPageBuilder::AddPropertySet(std::vector<uint8_t> grpprlAndIstd) {
  sets_.push_back(std::move(grpprlAndIstd));
  return static_cast<int>(sets_.size() - 1);
}

bool PapxPageBuilder::Fits(size_t paragraphs, int newSet) const {
  if (paragraphs > kMaxParagraphs) return false;
  const size_t top = Contains(used_, newSet) ? top_ : Below(top_, 1 + sets_[static_cast<size_t>(newSet)].size());
  return 4 * (paragraphs + 1) + kPapxEntry * paragraphs <= top;
}

// Unlike character runs, equal neighbours are not merged, and a paragraph of zero bytes still gets
// an entry.
void PapxPageBuilder::Add(int set, uint32_t bytes) {
  if (!Fits(set_.size() + 1, set)) EmitPage(fc_);
  if (!Contains(used_, set)) {
    used_.push_back(set);
    top_ = Below(top_, 1 + sets_[static_cast<size_t>(set)].size());
  }
  start_.push_back(fc_);
  set_.push_back(set);
  fc_ += bytes;
}

void PapxPageBuilder::EmitPage(uint32_t endFc) {
  if (set_.empty()) return;
  const size_t n = set_.size();
  const size_t at = pages_.bytes.size();
  pages_.bytes.resize(at + kPageSize, 0);
  uint8_t* page = pages_.bytes.data() + at;
  for (size_t i = 0; i < n; ++i) Put32(page, i * 4, start_[i]);
  Put32(page, n * 4, endFc);
  std::array<uint8_t, 16> wordOffset{};
  size_t top = kPageSize - 1;
  for (int s : used_) {
    const std::vector<uint8_t>& grpprl = sets_[static_cast<size_t>(s)];
    top = Below(top, 1 + grpprl.size());
    // An odd length of 5 is stored as 3, and 2·3 − 1 gives 5 back.
    page[top] = static_cast<uint8_t>((grpprl.size() + 1) / 2);  // 2·cb − 1 bytes follow
    std::memcpy(page + top + 1, grpprl.data(), grpprl.size());
    wordOffset[static_cast<size_t>(s)] = static_cast<uint8_t>(top / 2);
  }
  // Only the first byte of each 13-byte entry is written; the other 12 stay zero from the resize.
  for (size_t i = 0; i < n; ++i) page[4 * (n + 1) + kPapxEntry * i] = wordOffset[static_cast<size_t>(set_[i])];
  page[kPageSize - 1] = static_cast<uint8_t>(n);
  pages_.firstFc.push_back(start_[0]);
  pages_.endFc = endFc;
  start_.clear();
  set_.clear();
  used_.clear();
  top_ = kPageSize - 1;
}

FkpPages PapxPageBuilder::Finish() {
  EmitPage(fc_);
  return std::move(pages_);
}

}  // namespace tabulon::doc
