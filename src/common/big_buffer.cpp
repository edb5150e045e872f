#include "common/big_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tabulon::common {

namespace {

constexpr size_t kHuge = size_t{2} << 20;  // a transparent huge page on x86-64
constexpr size_t kMapFrom = size_t{1} << 20;

size_t RoundUp(size_t n, size_t unit) {
  if (n > SIZE_MAX - unit) throw std::bad_alloc();
  return (n + unit - 1) / unit * unit;
}

void Advise(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Only a hint: without transparent huge pages the buffer fills page by page.
  ::madvise(p, bytes, MADV_HUGEPAGE);
#else
  static_cast<void>(p);
  static_cast<void>(bytes);
#endif
}

// `bytes` (a multiple of the page size) of zeroed memory at a 2 MB boundary.
void* MapAligned(size_t bytes) {
  if (bytes > SIZE_MAX - kHuge) throw std::bad_alloc();
  const size_t span = bytes + kHuge;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + span;
  if (end > aligned + bytes) ::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  void* p = reinterpret_cast<void*>(aligned);
  Advise(p, bytes);
  return p;
}

}  // namespace

void BigBuffer::Reserve(size_t bytes) {
  if (bytes <= capacity_) return;
  if (bytes < kMapFrom && mapped_ == 0) {
    void* grown = std::realloc(data_, bytes);
    if (grown == nullptr) throw std::bad_alloc();
    std::memset(static_cast<char*>(grown) + capacity_, 0, bytes - capacity_);
    data_ = grown;
    capacity_ = bytes;
    return;
  }
  // Whole 4 KB pages only: a last part short of 2 MB is no huge page, so a
  // buffer never holds more than a page past what it was asked for.
  const size_t size = RoundUp(bytes, 4096);
  if (mapped_ == 0) {
    void* p = MapAligned(size);
    if (capacity_ > 0) std::memcpy(p, data_, capacity_);
    std::free(data_);
    data_ = p;
  } else {
    void* p = ::mremap(data_, mapped_, size, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = p;
    Advise(p, size);
  }
  mapped_ = size;
  capacity_ = size;
}

void AdviseHugePages(void* p, size_t bytes) {
  if (bytes < 2 * kHuge) return;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (start + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
  const uintptr_t last = (start + bytes) & ~(uintptr_t{kHuge} - 1);
  if (last > first) Advise(reinterpret_cast<void*>(first), last - first);
}

void ReleaseUnusedPages(void* p, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const uintptr_t last = (start + bytes) & ~(kPage - 1);
  if (last > first && last - first >= kHuge) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void BigBuffer::Release() {
  if (mapped_ != 0) {
    ::munmap(data_, mapped_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = 0;
}

}  // namespace tabulon::common
