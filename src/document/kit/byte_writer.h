// Appending to a large QByteArray through a bare pointer: room for the next
// piece (a cell, a row) is made once, and the bytes of the piece then go in
// without a call and a capacity check each, which is what costs when a
// clipboard form of a full sheet is 140 MB of a few bytes at a time. The
// untouched room is offered transparent huge pages (common::BigBuffer).
#pragma once

#include "common/big_buffer.h"

#include <QByteArray>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tabulon::document {

// Where the bytes of a document go that is not kept whole: the file being
// written. Take raises common::Fault when they cannot go.
class ByteDrain {
 public:
  virtual ~ByteDrain() = default;
  virtual void Take(const char* data, size_t size) = 0;
};

class ByteWriter {
 public:
  // Appends to `out` from its current end; Finish() (or the destructor) sets
  // its size to what was written. With a `drain`, `out` is a window: when a
  // Room does not fit in what it has, everything in it so far goes to the
  // drain and it starts again at its beginning.
  explicit ByteWriter(QByteArray& out, ByteDrain* drain = nullptr) : out_(out), drain_(drain) {
    const qsizetype size = out.size();
    out.resize(std::max(out.capacity(), size));
    begin_ = out.data();
    at_ = begin_ + size;
    end_ = begin_ + out.size();
    common::AdviseHugePages(at_, static_cast<size_t>(end_ - at_));
  }
  ~ByteWriter() { Finish(); }
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  // Makes room for `n` more bytes; every append until the next Room must fit
  // in them.
  void Room(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) Make(n);
  }
  void push_back(char c) { *at_++ = c; }
  void append(char c) { *at_++ = c; }
  void append(const char* s, size_t n) {
    std::memcpy(at_, s, n);
    at_ += n;
  }
  void append(const char* s) { append(s, std::strlen(s)); }
  void append(const QByteArray& bytes) { append(bytes.constData(), static_cast<size_t>(bytes.size())); }

  // The write position itself, for a loop that keeps it in a register
  // (stores through a char pointer could change the writer's own members, so
  // the compiler reloads them after every byte): take it, write at most the
  // room made, give it back.
  char* cursor() { return at_; }
  void set_cursor(char* at) { at_ = at; }

  // Bytes of the array so far, what was there before included (and what
  // went to the drain).
  qsizetype size() const { return drained_ + (at_ - begin_); }
  // Plain ASCII UTF-16 (every unit below 0x80), a byte per unit.
  void AppendAscii(QStringView text) {
    char* o = at_;
    for (const char16_t* p = text.utf16(), *e = p + text.size(); p < e; ++p) *o++ = static_cast<char>(*p);
    at_ = o;
  }

  // Sets the array's size to what was written; of a large room, the pages
  // past the end that a huge page brought in are given back.
  void Finish() {
    out_.resize(at_ - begin_);
    char* const end = out_.data() + out_.size() + 1;  // past the terminating zero
    if (end < end_) common::ReleaseUnusedPages(end, static_cast<size_t>(end_ - end));
    end_ = end - 1;
  }

 private:
  void Make(size_t n) {
    if (drain_ != nullptr && at_ > begin_) {
      drain_->Take(begin_, static_cast<size_t>(at_ - begin_));
      drained_ += at_ - begin_;
      at_ = begin_;
      if (static_cast<size_t>(end_ - at_) >= n) return;
    }
    Grow(n);
  }
  void Grow(size_t n) {
    const qsizetype used = at_ - begin_;
    const qsizetype need = used + static_cast<qsizetype>(n);
    out_.resize(std::max(need, 2 * out_.size()));
    begin_ = out_.data();
    at_ = begin_ + used;
    end_ = begin_ + out_.size();
    common::AdviseHugePages(at_, static_cast<size_t>(end_ - at_));
  }

  QByteArray& out_;
  ByteDrain* drain_;
  qsizetype drained_ = 0;
  char* begin_ = nullptr;
  char* at_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace tabulon::document
