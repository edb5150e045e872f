// The 8-bit and double-byte code pages of BIFF5 workbooks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tabulon::sheets {

// An 8-bit Windows or Mac code page of a BIFF5 workbook, as a byte table;
// double-byte code pages go through iconv per string.
class CodePage {
 public:
  CodePage();  // cp1252 until told otherwise
  // A workbook may name a code page in as many records as it likes: each
  // table is built once and kept.
  void Select(uint16_t biffCodePage);
  void Append(std::string& out, const uint8_t* data, size_t count) const;

 private:
  using Table = std::array<uint32_t, 256>;
  bool single_ = true;
  const char* name_ = "CP1252";
  Table table_{};
  // The tables built so far, by their iconv name: at most one for each
  // name IconvName gives.
  std::vector<std::pair<const char*, Table>> built_;
};

}  // namespace tabulon::sheets
