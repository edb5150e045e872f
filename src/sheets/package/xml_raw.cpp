#include "sheets/package/xml_raw.h"

#include <cstdint>

namespace tabulon::sheets::raw {

namespace {

// Where in 64 bytes the four bytes that shape markup are, one bit a byte.
struct Marks {
  uint64_t lt = 0, gt = 0, dq = 0, sq = 0;
};

[[gnu::always_inline]] inline Marks MarksOf(const char* at) {
  Marks m;
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
  for (int i = 0; i < 4; ++i) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
    const int shift = 16 * i;
    m.lt |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, lt)))} << shift;
    m.gt |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, gt)))} << shift;
    m.dq |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, dq)))} << shift;
    m.sq |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, sq)))} << shift;
  }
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
  char last[64];
  while (block < end) {
    const size_t left = static_cast<size_t>(end - block);
    const char* bytes = block;
    if (left < 64) {
      // The last bytes, the rest of the block no mark.
      std::memcpy(last, block, left);
      std::memset(last + left, 0, 64 - left);
      bytes = last;
    }
    const Marks m = MarksOf(bytes);
    uint64_t seen = 0;  // the bits of the block visited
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
        if (const uint64_t ends = m.gt & after) {
          const int g = __builtin_ctzll(ends);
          const uint64_t between = after & ((uint64_t{1} << g) - 1);
          if (((m.sq | m.lt) & between) == 0 && (__builtin_popcountll(m.dq & between) & 1) == 0) {
            const char* e = block + g;
            state = State::Text;
            if (e[-1] != '/') ++depth;
            else if (depth == 0) whole = e + 1;
            seen = g == 63 ? ~uint64_t{0} : (uint64_t{2} << g) - 1;
          }
        }
      }
    }
    block = restart ? restart : block + 64;
  }
  return static_cast<size_t>((state == State::Text && depth == 0 ? end : whole) - p);
}

}  // namespace tabulon::sheets::raw
