// SpreadsheetML's escapes of characters XML cannot carry: "_xHHHH_" in
// shared strings and inline text stands for the UTF-16 code unit HHHH.
#pragma once

#include <string>

namespace tabulon::sheets {

// Decodes the _xHHHH_ escapes of text from `from` on, in place (a surrogate
// without its pair becomes U+FFFD).
void DecodeEscapes(std::string& text, size_t from);

}  // namespace tabulon::sheets
