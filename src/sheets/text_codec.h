// Appending Unicode text to a UTF-8 buffer: the UTF-16 and Latin-1 strings of
// the binary formats, and single code points (XML character references).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabulon::sheets {

// UTF-16LE code units (unpaired surrogates become U+FFFD).
void AppendUtf16Le(std::string& out, const uint8_t* data, size_t units);
// Latin-1 bytes (BIFF8's compressed strings: the high bytes are zero).
void AppendLatin1(std::string& out, const uint8_t* data, size_t count);
// One code point.
void AppendCodePoint(std::string& out, uint32_t cp);

}  // namespace tabulon::sheets
