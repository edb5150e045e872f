// Byte-level helpers for a handler's Raw shortcut (see XmlHandler::Raw):
// elements in their plainest form are taken where they lie, and anything
// else is left to the event-by-event parse. The scanner finds the ends of
// its tokens with them too.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabulon::sheets::raw {

// The first byte of [p, end) that is one of `Stops`, or end; sixteen bytes
// at a time where SSE2 is there (every x86-64).
template <char... Stops>
[[gnu::always_inline]] inline const char* FindAny(const char* p, const char* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, _mm_set1_epi8(Stops)))), ...);
    if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && ((*p != Stops) && ...)) ++p;
  return p;
}

// The first place in [p, end) where the bytes First, Rest... follow each
// other, or null; sixteen places at a time where SSE2 is there, whatever
// the bytes around them.
template <char First, char... Rest>
[[gnu::always_inline]] inline const char* FindSeq(const char* p, const char* end) {
  constexpr size_t n = 1 + sizeof...(Rest);
  if (static_cast<size_t>(end - p) < n) return nullptr;
  const char* last = end - n;  // the last place a match may begin
#if defined(__SSE2__)
  while (last - p >= 15) {
    __m128i hit = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(First));
    size_t k = 0;
    ((++k, hit = _mm_and_si128(hit, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)),
                                                   _mm_set1_epi8(Rest)))),
     ...);
    if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p <= last; ++p) {
    size_t k = 0;
    if (*p == First && ((++k, p[k] == Rest) && ...)) return p;
  }
  return nullptr;
}

// Whether [q, end) begins with `what`.
[[gnu::always_inline]] inline bool At(const char* q, const char* end, std::string_view what) {
  return static_cast<size_t>(end - q) >= what.size() && std::memcmp(q, what.data(), what.size()) == 0;
}

// Attributes from `q` up to '>' or "/>" in their plainest form (single
// spaces before the names, double quotes, nothing to decode or normalise),
// each given to `each` by its local name; `empty` tells "/>". False for
// anything else, or when the tag is cut off.
template <class Each>
bool Attributes(const char*& q, const char* end, bool& empty, Each each) {
  while (q < end) {
    const char c = *q;
    if (c == '>') {
      ++q;
      return true;
    }
    if (c == '/') {
      if (end - q < 2 || q[1] != '>') return false;
      q += 2;
      empty = true;
      return true;
    }
    if (c != ' ') return false;
    ++q;
    const char* name = q;
    q = FindAny<'=', ' ', '>', '/', '"'>(q, end);
    if (q == name || end - q < 2 || q[0] != '=' || q[1] != '"') return false;
    std::string_view full(name, static_cast<size_t>(q - name));
    const size_t colon = full.rfind(':');
    if (colon != std::string_view::npos) full.remove_prefix(colon + 1);
    q += 2;
    const char* value = q;
    q = FindAny<'"', '&', '<', '\t', '\n', '\r'>(q, end);
    if (q == end || *q != '"') return false;  // cut off, or something to decode
    each(full, std::string_view(value, static_cast<size_t>(q - value)));
    ++q;
  }
  return false;
}

// What a handler skips unread where it lies (see XmlHandler::Raw): from `p`
// (a '<') on, whole elements with everything they hold, text, comments,
// CDATA sections and processing instructions, up to the end tag that closes
// what they stand in or to where the bytes end; the bytes they take, 0 when
// the first of them is not whole in the bytes there are. Only the ends of
// tags are looked for (a '>' outside quoted values); names, attributes and
// text are not read, nor checked. An element it cannot take (cut off by
// `end`, or broken) is left with what follows it to the parse, whose events
// go on from there. (xml_raw.cpp)
size_t SkipElements(const char* p, const char* end);

}  // namespace tabulon::sheets::raw
