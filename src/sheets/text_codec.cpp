/*
 * Decodes the bytes of UTF-16LE and Latin-1 strings one code point at a time and appends each to
 * the caller's string as UTF-8, keeping what is already there.
 */
#include "sheets/text_codec.h"

#include "common/utf8.h"

namespace tabulon::sheets {

using common::AppendUtf8;

void AppendCodePoint(std::string& out, uint32_t cp) { AppendUtf8(out, cp); }

void AppendUtf16Le(std::string& out, const uint8_t* data, size_t units) {
  out.reserve(out.size() + units);
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = data[2 * i] | (data[2 * i + 1] << 8);
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
      uint32_t v = data[2 * i + 2] | (data[2 * i + 3] << 8);
      if (v >= 0xDC00 && v < 0xE000) {
        // The units D83D DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra ++i skips the
        // second unit.
        AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
    AppendCodePoint(out, u);
  }
}

void AppendLatin1(std::string& out, const uint8_t* data, size_t count) {
  out.reserve(out.size() + count);
  for (size_t i = 0; i < count; ++i) AppendCodePoint(out, data[i]);
}

}  // namespace tabulon::sheets
