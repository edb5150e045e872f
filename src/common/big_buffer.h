// Memory for the few buffers that hold a whole table (the cells and texts of
// a full sheet's document are tens of megabytes). Above a megabyte the
// buffer is mapped directly, aligned to 2 MB and marked for transparent huge
// pages where the kernel offers them (madvise mode), so that filling it
// costs one page fault per 2 MB instead of one per 4 KB (its last part,
// short of 2 MB, goes page by page); it grows by remapping its pages, never
// by copying them. Smaller buffers come from malloc.
#pragma once

#include <cstddef>

namespace tabulon::common {

class BigBuffer {
 public:
  BigBuffer() = default;
  ~BigBuffer() { Release(); }
  BigBuffer(const BigBuffer&) = delete;
  BigBuffer& operator=(const BigBuffer&) = delete;

  // At least `bytes` bytes: what the buffer held stays, the rest is zero.
  // Raises std::bad_alloc.
  void Reserve(size_t bytes);
  // Back to no memory at all.
  void Release();

  void* data() { return data_; }
  const void* data() const { return data_; }
  size_t capacity() const { return capacity_; }

 private:
  void* data_ = nullptr;
  size_t capacity_ = 0;
  size_t mapped_ = 0;  // bytes of the mapping; 0: from malloc
};

// The same hint for memory of another owner (a large QByteArray's reserved
// room): the whole 2 MB pages inside [p, p + bytes) are marked for
// transparent huge pages. Only worth it before they are touched.
void AdviseHugePages(void* p, size_t bytes);
// Gives back the pages wholly inside [p, p + bytes), which their owner
// will not read again (the unused end of such a room, once it is known).
void ReleaseUnusedPages(void* p, size_t bytes);

}  // namespace tabulon::common
