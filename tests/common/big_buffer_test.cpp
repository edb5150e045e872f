// The big buffer keeps what it holds and gives zeroed bytes as it grows, on
// either side of the size where it switches from malloc to its own mapping.
#include "common/big_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace tabulon::common {
namespace {

// Every byte below `filled` is the pattern, every byte above up to the
// capacity is zero.
::testing::AssertionResult Holds(const BigBuffer& b, size_t filled) {
  const auto* p = static_cast<const uint8_t*>(b.data());
  for (size_t i = 0; i < b.capacity(); ++i) {
    const uint8_t want = i < filled ? static_cast<uint8_t>(i * 7 + 1) : 0;
    if (p[i] != want) return ::testing::AssertionFailure() << "byte " << i << " of " << b.capacity();
  }
  return ::testing::AssertionSuccess();
}

void Fill(BigBuffer& b, size_t from, size_t to) {
  auto* p = static_cast<uint8_t*>(b.data());
  for (size_t i = from; i < to; ++i) p[i] = static_cast<uint8_t>(i * 7 + 1);
}

TEST(BigBuffer, GrowsKeepingItsBytesAndZeroingTheNewOnes) {
  // Small, small, across to a mapping, mapped and remapped.
  const size_t steps[] = {100, 70000, size_t{3} << 20, (size_t{3} << 20) + 1, size_t{9} << 20};
  BigBuffer b;
  size_t filled = 0;
  for (size_t size : steps) {
    SCOPED_TRACE(size);
    b.Reserve(size);
    ASSERT_GE(b.capacity(), size);
    ASSERT_TRUE(Holds(b, filled));
    Fill(b, filled, size);
    filled = size;
  }
  b.Reserve(100);  // never shrinks
  EXPECT_TRUE(Holds(b, filled));
  b.Release();
  EXPECT_EQ(b.data(), nullptr);
  EXPECT_EQ(b.capacity(), 0u);
  b.Reserve(size_t{5} << 20);  // fresh memory after a release is zero too
  EXPECT_TRUE(Holds(b, 0));
}

TEST(BigBuffer, MappedMemoryStartsOnAHugePageBoundary) {
  BigBuffer b;
  b.Reserve(size_t{4} << 20);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % (size_t{2} << 20), 0u);
}

// The unused end given back: what lies before it stays, the end reads as
// zero and takes bytes again.
TEST(BigBuffer, UnusedPagesGivenBackKeepWhatLiesBefore) {
  BigBuffer b;
  const size_t size = size_t{8} << 20, used = (size_t{3} << 20) + 123;
  b.Reserve(size);
  Fill(b, 0, size);
  ReleaseUnusedPages(static_cast<uint8_t*>(b.data()) + used, size - used);
  const auto* p = static_cast<const uint8_t*>(b.data());
  for (size_t i = 0; i < used; ++i) ASSERT_EQ(p[i], static_cast<uint8_t>(i * 7 + 1)) << i;
  const size_t firstFree = (used + 4095) / 4096 * 4096;
  for (size_t i = firstFree; i < size; ++i) ASSERT_EQ(p[i], 0) << i;
  Fill(b, used, size);
  EXPECT_TRUE(Holds(b, size));
}

TEST(BigBuffer, AnImpossibleSizeIsABadAlloc) {
  BigBuffer b;
  EXPECT_THROW(b.Reserve(SIZE_MAX - 10), std::bad_alloc);
  EXPECT_EQ(b.capacity(), 0u);
}

}  // namespace
}  // namespace tabulon::common
