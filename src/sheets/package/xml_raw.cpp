#include "sheets/package/xml_raw.h"

#include <cstdint>

namespace tabulon::sheets::raw {

namespace {

// Where in 64 bytes the four bytes that shape markup are, one bit a byte.
struct Marks {
  uint64_t lt = 0, gt = 0, dq = 0, sq = 0;
};

#if defined(__SSE2__)
// Where in 16 bytes the byte `c` is.
[[gnu::always_inline]] inline uint64_t Bits16(__m128i bytes, __m128i c, int shift) {
  return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c)))} << shift;
}
#endif

[[gnu::always_inline]] inline Marks MarksOf64(const char* at) {
  Marks m;
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32));
  const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 48));
  m.lt = Bits16(b0, lt, 0) | Bits16(b1, lt, 16) | Bits16(b2, lt, 32) | Bits16(b3, lt, 48);
  m.gt = Bits16(b0, gt, 0) | Bits16(b1, gt, 16) | Bits16(b2, gt, 32) | Bits16(b3, gt, 48);
  m.dq = Bits16(b0, dq, 0) | Bits16(b1, dq, 16) | Bits16(b2, dq, 32) | Bits16(b3, dq, 48);
  m.sq = Bits16(b0, sq, 0) | Bits16(b1, sq, 16) | Bits16(b2, sq, 32) | Bits16(b3, sq, 48);
#else
  for (int i = 0; i < 64; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    if (at[i] == '<') m.lt |= bit;
    else if (at[i] == '>') m.gt |= bit;
    else if (at[i] == '"') m.dq |= bit;
    else if (at[i] == '\'') m.sq |= bit;
  }
#endif
  return m;
}

// Whether a count of bits is odd, without the library call a popcount is
// where the processor's instruction may not be assumed.
[[gnu::always_inline]] inline bool Odd(uint64_t bits) {
  bits ^= bits >> 32;
  bits ^= bits >> 16;
  bits ^= bits >> 8;
  bits ^= bits >> 4;
  bits ^= bits >> 2;
  bits ^= bits >> 1;
  return bits & 1;
}

// The marks of the block at `block`, its bytes past `end` no marks.
[[gnu::always_inline]] inline Marks MarksOf(const char* block, const char* end) {
  if (end - block >= 64) return MarksOf64(block);
  char last[64];
  const size_t left = static_cast<size_t>(end - block);
  std::memcpy(last, block, left);
  std::memset(last + left, 0, 64 - left);
  return MarksOf64(last);
}

}  // namespace

size_t SkipElements(const char* p, const char* end) {
  // The bytes go by 64 at a time: the marks of a block are found at once,
  // then only the marks that matter in the state the scan is in are visited
  // (in text a '<', in a tag its '>' or a quote, in a quoted value its
  // closing quote), most tags told from their '<' to their '>' at once.
  enum class State { Text, Tag, Quoted };
  State state = State::Text;
  bool endTag = false;
  char quote = 0;
  size_t depth = 0;       // elements begun and not ended
  const char* whole = p;  // the end of what was taken whole
  const char* block = p;
  // The next block's marks when a tag that ends there was told whole from
  // this one, and its bits that tag took.
  Marks ahead;
  bool haveAhead = false;
  uint64_t aheadSeen = 0;
  while (block < end) {
    const Marks m = haveAhead ? ahead : MarksOf(block, end);
    uint64_t seen = haveAhead ? aheadSeen : 0;  // the bits of the block visited
    haveAhead = false;
    const char* restart = nullptr;
    while (true) {
      uint64_t wanted = m.lt;
      if (state == State::Tag) wanted |= m.gt | m.dq | m.sq;
      else if (state == State::Quoted) wanted = quote == '"' ? m.dq : m.sq;
      wanted &= ~seen;
      if (wanted == 0) break;
      const int i = __builtin_ctzll(wanted);
      seen = i == 63 ? ~uint64_t{0} : (uint64_t{2} << i) - 1;
      const char* c = block + i;
      if (state == State::Quoted) {
        state = State::Tag;
        continue;
      }
      if (state == State::Tag) {
        if (*c == '<') return static_cast<size_t>(whole - p);  // broken: the parse tells
        if (*c != '>') {
          quote = *c;
          state = State::Quoted;
          continue;
        }
        state = State::Text;
        if (endTag) --depth;
        else if (c[-1] != '/') ++depth;
        if (depth == 0) whole = c + 1;
        continue;
      }
      // Text, at a '<'.
      if (depth == 0) whole = c;
      if (end - c < 2) return static_cast<size_t>(whole - p);
      const char next = c[1];
      if (next == '/') {
        if (depth == 0) return static_cast<size_t>(whole - p);  // the end of what they stand in: the parse's
        endTag = true;
        state = State::Tag;
      } else if (next == '!' || next == '?') {
        const char* close = nullptr;
        if (next == '?') {
          if (const char* f = FindSeq<'?', '>'>(c + 2, end)) close = f + 2;
        } else if (At(c, end, "<!--")) {
          if (const char* f = FindSeq<'-', '-', '>'>(c + 4, end)) close = f + 3;
        } else if (At(c, end, "<![CDATA[")) {
          if (const char* f = FindSeq<']', ']', '>'>(c + 9, end)) close = f + 3;
        }
        if (close == nullptr) return static_cast<size_t>(whole - p);  // cut off, or markup the parse refuses
        if (depth == 0) whole = close;
        restart = close;  // marks inside it are none of the scan's
        break;
      } else {
        endTag = false;
        state = State::Tag;
        // Most tags end in the block they begin in, their values in double
        // quotes: the first '>' after the '<' with an even count of '"' and
        // no '\'' or '<' in between ends it, its quotes never visited.
        const uint64_t after = i == 63 ? 0 : ~uint64_t{0} << (i + 1);
        auto close = [&](const char* e) {
          state = State::Text;
          if (e[-1] != '/') ++depth;
          else if (depth == 0) whole = e + 1;
        };
        if (const uint64_t ends = m.gt & after) {
          const int g = __builtin_ctzll(ends);
          const uint64_t between = after & ((uint64_t{1} << g) - 1);
          if (((m.sq | m.lt) & between) == 0 && !Odd(m.dq & between)) {
            close(block + g);
            seen = g == 63 ? ~uint64_t{0} : (uint64_t{2} << g) - 1;
          }
        } else if (end - block > 64 && ((m.sq | m.lt) & after) == 0) {
          // The tag goes on into the next block: its '>' may be there.
          const Marks next = MarksOf(block + 64, end);
          if (next.gt) {
            const int g = __builtin_ctzll(next.gt);
            const uint64_t between = (uint64_t{1} << g) - 1;
            if (((next.sq | next.lt) & between) == 0 && Odd(m.dq & after) == Odd(next.dq & between)) {
              close(block + 64 + g);
              ahead = next;
              haveAhead = true;
              aheadSeen = g == 63 ? ~uint64_t{0} : (uint64_t{2} << g) - 1;
              break;  // the rest of this block is the tag's
            }
          }
        }
      }
    }
    block = restart ? restart : block + 64;
  }
  return static_cast<size_t>((state == State::Text && depth == 0 ? end : whole) - p);
}

}  // namespace tabulon::sheets::raw
