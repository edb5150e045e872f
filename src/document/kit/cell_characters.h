// How a cell text is shown in a document: every character as it is, except
// the C0 control characters, which have meanings of their own in the
// document formats. Line breaks (CR LF, CR, LF, VT, FF) become one line break
// inside the cell, reported as u'\v'; a tab stays a tab; the non-breaking and
// the optional hyphen of the old 8-bit codes (0x1E, 0x1F) become their Unicode
// characters; every other control character becomes U+FFFD, so that it can
// never act as a cell mark, field code or picture anchor.
#pragma once

#include <QStringView>

#include <cstdint>

namespace tabulon::document {

// True when the text holds no character that needs mapping (the usual case).
inline bool IsPlainCellText(QStringView text) {
  for (QChar c : text) {
    if (c.unicode() < 0x20) return false;
  }
  return true;
}

// Calls out(char16_t) for every character of the text as the document shows it.
template <class Out>
inline void VisitCellText(QStringView text, Out&& out) {
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
  for (; p < end; ++p) {
    const char16_t c = *p;
    if (c >= 0x20) {
      out(c);
      continue;
    }
    switch (c) {
      case u'\t': out(c); break;
      case u'\r':
        if (p + 1 < end && p[1] == u'\n') ++p;
        out(u'\v');
        break;
      case u'\n':
      case u'\v':
      case u'\f': out(u'\v'); break;
      case 0x1E: out(u'\u2011'); break;
      case 0x1F: out(u'\u00AD'); break;
      default: out(u'\uFFFD'); break;
    }
  }
}

// The number of characters VisitCellText produces.
inline int64_t ShownLength(QStringView text) {
  int64_t n = 0;
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
  for (; p < end; ++p) {
    if (*p == u'\r' && p + 1 < end && p[1] == u'\n') ++p;
    ++n;
  }
  return n;
}

}  // namespace tabulon::document
