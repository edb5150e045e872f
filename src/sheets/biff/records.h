// The record layer of a BIFF stream (.xls): record headers read with bounds
// checks, and a record's data read across its CONTINUE records.
#pragma once

#include "sheets/biff/code_page.h"
#include "sheets/record_bytes.h"
#include "sheets/text_codec.h"
#include "sheets/workbook_error.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tabulon::sheets::biff {

// Record types the reader looks at.
namespace rec {
constexpr uint16_t Formula = 0x0006, Eof = 0x000A, DateMode = 0x0022, FilePass = 0x002F, Continue = 0x003C,
                   Window1 = 0x003D, CodePage = 0x0042, WsBool = 0x0081, BoundSheet = 0x0085, MulRk = 0x00BD,
                   Sst = 0x00FC, LabelSst = 0x00FD, RString = 0x00D6, Xf = 0x00E0, Number = 0x0203,
                   Label = 0x0204, BoolErr = 0x0205, String = 0x0207, Rk = 0x027E, Formula4 = 0x0406,
                   Format = 0x041E, Bof = 0x0809, Bof2 = 0x0009, Bof3 = 0x0209, Bof4 = 0x0409;
}

struct Record {
  uint16_t type = 0;
  uint16_t length = 0;
  const uint8_t* data = nullptr;
  size_t pos = 0;  // offset of the header
};

// Records of a stream, bounds-checked.
class Records {
 public:
  explicit Records(const std::vector<uint8_t>& stream, size_t pos = 0) : s_(stream), pos_(pos) {}
  // False at the end of the stream; a record cut off by the end is an error.
  bool Next(Record& r) {
    if (pos_ >= s_.size()) return false;
    if (pos_ + 4 > s_.size()) CutOff("record header");
    r.pos = pos_;
    r.type = U16(&s_[pos_]);
    r.length = U16(&s_[pos_ + 2]);
    if (pos_ + 4 + r.length > s_.size()) CutOff("record");
    r.data = s_.data() + pos_ + 4;
    pos_ += 4 + size_t{r.length};
    return true;
  }
  bool PeekType(uint16_t& type) const {
    if (pos_ + 4 > s_.size()) return false;
    type = U16(&s_[pos_]);
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  const std::vector<uint8_t>& s_;
  size_t pos_;
};

// The data of one record and its CONTINUE records, read across their
// boundaries. Character data that runs over a boundary is resumed after a
// new option byte (8- or 16-bit characters), as Excel writes it.
class Segments {
 public:
  void Add(const uint8_t* data, size_t size) { segs_.emplace_back(data, size); }
  bool Byte(uint8_t& b) {
    if (!Settle()) return false;
    b = segs_[seg_].first[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    uint8_t a, b;
    if (!Byte(a) || !Byte(b)) return false;
    v = static_cast<uint16_t>(a | (b << 8));
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t a, b;
    if (!U16(a) || !U16(b)) return false;
    v = a | (uint32_t{b} << 16);
    return true;
  }
  bool Skip(uint64_t n) {
    while (n > 0) {
      if (!Settle()) return false;
      size_t take = static_cast<size_t>(std::min<uint64_t>(n, segs_[seg_].second - pos_));
      pos_ += take;
      n -= take;
    }
    return true;
  }
  bool Chars(std::string& out, size_t count, bool high) {
    size_t got = 0;
    while (true) {
      if (seg_ < segs_.size()) {
        const size_t left = segs_[seg_].second - pos_;
        const size_t avail = std::min(high ? left / 2 : left, count - got);
        const uint8_t* p = segs_[seg_].first + pos_;
        if (high) AppendUtf16Le(out, p, avail);
        else AppendLatin1(out, p, avail);
        pos_ += high ? 2 * avail : avail;
        got += avail;
      }
      if (got == count) return true;
      // The characters go on in the next record, after a new option byte.
      ++seg_;
      while (seg_ < segs_.size() && segs_[seg_].second == 0) ++seg_;
      if (seg_ >= segs_.size()) return false;
      high = segs_[seg_].first[0] & 1;
      pos_ = 1;
    }
  }

 private:
  bool Settle() {
    while (seg_ < segs_.size() && pos_ >= segs_[seg_].second) {
      ++seg_;
      pos_ = 0;
    }
    return seg_ < segs_.size();
  }
  std::vector<std::pair<const uint8_t*, size_t>> segs_;
  size_t seg_ = 0, pos_ = 0;
};

}  // namespace tabulon::sheets::biff
