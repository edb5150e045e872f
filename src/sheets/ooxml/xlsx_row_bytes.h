// The raw bytes of a SpreadsheetML row, as the sheet handler's row shortcut
// reads them: where a plain row, or a cell of it, ends.
#pragma once

#include "sheets/package/xml_raw.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabulon::sheets::xlsx_rows {

// The first '<' in [q, end) that may begin what EndOfRow looks at: "</r",
// "<ro", "<!" or "<?"; or null. Sixteen places at a time where SSE2 is there.
inline const char* RowMark(const char* q, const char* end) {
#if defined(__SSE2__)
  while (end - q >= 18) {
    auto load = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    auto is = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const __m128i b0 = load(q), b1 = load(q + 1), b2 = load(q + 2);
    const __m128i next = _mm_or_si128(_mm_or_si128(is(b1, '!'), is(b1, '?')),
                                      _mm_or_si128(_mm_and_si128(is(b1, '/'), is(b2, 'r')),
                                                   _mm_and_si128(is(b1, 'r'), is(b2, 'o'))));
    if (const int mask = _mm_movemask_epi8(_mm_and_si128(is(b0, '<'), next)))
      return q + __builtin_ctz(static_cast<unsigned>(mask));
    q += 16;
  }
#endif
  for (; end - q >= 3; ++q) {
    if (*q != '<') continue;
    const char n = q[1];
    if (n == '!' || n == '?' || (n == '/' && q[2] == 'r') || (n == 'r' && q[2] == 'o')) return q;
  }
  return nullptr;
}

// The end of a row from `q` on, inside it: just past the first </row>; or
// null when a comment, CDATA section, processing instruction or a row inside
// it comes first (the event-by-event reading tells those), or when the row
// goes on past `end`. Attribute values and text hold no '<'.
inline const char* EndOfRow(const char* q, const char* end) {
  while ((q = RowMark(q, end)) != nullptr) {
    if (q[1] == '/') {
      if (raw::At(q, end, "</row")) {
        if (end - q < 6) return nullptr;
        if (q[5] == '>') return q + 6;
        return nullptr;  // "</row >", or no end of a row: the events tell
      }
    } else if (q[1] == 'r') {
      if (end - q < 5) return nullptr;
      const char after = q[4];
      if (q[3] == 'w' && (after == ' ' || after == '>' || after == '/' || after == '\t' || after == '\n' || after == '\r'))
        return nullptr;
    } else {
      return nullptr;
    }
    q += 2;
  }
  return nullptr;
}

// The end of a cell from `q` on, after its start tag: just past its </c>
// (the cell's <v>, <f> and <is> hold no '<' but their tags'); or null when
// a comment, CDATA section, processing instruction or the end of its row
// comes first, or when the cell goes on past `end`.
inline const char* EndOfCell(const char* q, const char* end) {
  while ((q = raw::FindAny<'<'>(q, end)) != end) {
    if (end - q < 4) return nullptr;
    const char n = q[1];
    if (n == '!' || n == '?') return nullptr;
    if (n == '/') {
      if (q[2] == 'c' && q[3] == '>') return q + 4;
      if (q[2] == 'r' && q[3] == 'o') return nullptr;
    }
    ++q;
  }
  return nullptr;
}

}  // namespace tabulon::sheets::xlsx_rows
