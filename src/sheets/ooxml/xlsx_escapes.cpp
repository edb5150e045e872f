/*
 * Rewrites the tail of a string so that each _xHHHH_ escape becomes the character it stands for.
 * DecodeEscapes copies ordinary bytes and, at each underscore, asks Escape, which reads the four
 * digits through Hex.
 */
#include "sheets/ooxml/xlsx_escapes.h"

#include "sheets/text_codec.h"

namespace tabulon::sheets {

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of "_xHHHH_" at `p`, or -1.
int Escape(const std::string& s, size_t p) {
  if (p + 7 > s.size() || s[p] != '_' || s[p + 1] != 'x' || s[p + 6] != '_') return -1;
  int v = 0;
  for (size_t i = p + 2; i < p + 6; ++i) {
    int h = Hex(s[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

void DecodeEscapes(std::string& text, size_t from) {
  size_t first = text.find("_x", from);
  if (first == std::string::npos) return;
  std::string out = text.substr(from, first - from);
  size_t i = first;
  while (i < text.size()) {
    int u = text[i] == '_' ? Escape(text, i) : -1;
    if (u < 0) {
      // Moves on by one byte only, so in "__x0041_" the second underscore still starts an escape.
      out.push_back(text[i++]);
      continue;
    }
    i += 7;
    uint32_t cp = static_cast<uint32_t>(u);
    if (cp >= 0xD800 && cp < 0xDC00) {
      int v = Escape(text, i);
      if (v >= 0xDC00 && v < 0xE000) {
        // For _xD83D__xDE00_ this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(v) - 0xDC00);
        i += 7;
      } else {
        // What follows is not consumed, so it is decoded by itself on the next turn.
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendCodePoint(out, cp);
  }
  text.resize(from);
  text += out;
}

}  // namespace tabulon::sheets
