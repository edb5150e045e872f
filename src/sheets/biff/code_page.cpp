#include "sheets/biff/code_page.h"

#include "sheets/text_codec.h"

#include <iconv.h>

#include <cstring>
#include <vector>

namespace tabulon::sheets {

namespace {

const char* IconvName(uint16_t cp, bool& single) {
  single = true;
  switch (cp) {
    case 367: return "ASCII";
    case 437: return "CP437";
    case 720: return "CP720";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 858: return "CP858";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 10000:
    case 32768: return "MACINTOSH";
    case 10006: return "MAC-GREEK";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10079: return "MAC-IS";
    case 10081: return "MAC-TURKISH";
    case 932: single = false; return "CP932";
    case 936: single = false; return "CP936";
    case 949: single = false; return "CP949";
    case 950: single = false; return "CP950";
    case 1361: single = false; return "JOHAB";
    default: return "CP1252";
  }
}

// Converts `count` bytes with iconv; undecodable bytes become U+FFFD.
void IconvAppend(const char* name, std::string& out, const uint8_t* data, size_t count) {
  iconv_t cd = iconv_open("UTF-8", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    AppendLatin1(out, data, count);
    return;
  }
  std::vector<char> buffer(count * 4 + 16);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
  size_t inLeft = count;
  while (inLeft > 0) {
    char* o = buffer.data();
    size_t oLeft = buffer.size();
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer.data(), static_cast<size_t>(o - buffer.data()));
    if (r == static_cast<size_t>(-1)) {
      if (inLeft == 0) break;
      AppendCodePoint(out, 0xFFFD);
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
}

}  // namespace

CodePage::CodePage() { Select(1252); }

void CodePage::Select(uint16_t biffCodePage) {
  bool single;
  const char* name = IconvName(biffCodePage, single);
  if (single && single_ && !built_.empty() && std::strcmp(name, name_) == 0) return;  // the table in use
  name_ = name;
  single_ = single;
  if (!single_) return;
  for (const auto& [builtName, table] : built_) {
    if (std::strcmp(builtName, name_) == 0) {
      table_ = table;
      return;
    }
  }
  iconv_t cd = iconv_open("UTF-32LE", name_);
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t cp = b < 0x80 ? b : 0xFFFD;
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char in = static_cast<char>(b);
      char* ip = &in;
      size_t il = 1;
      uint8_t outBytes[8];
      char* op = reinterpret_cast<char*>(outBytes);
      size_t ol = sizeof outBytes;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 4)
        cp = outBytes[0] | (outBytes[1] << 8) | (outBytes[2] << 16) | (uint32_t{outBytes[3]} << 24);
    } else if (b >= 0x80) {
      cp = b;
    }
    table_[b] = cp;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  built_.emplace_back(name_, table_);
}

void CodePage::Append(std::string& out, const uint8_t* data, size_t count) const {
  if (!single_) {
    IconvAppend(name_, out, data, count);
    return;
  }
  out.reserve(out.size() + count);
  for (size_t i = 0; i < count; ++i) AppendCodePoint(out, table_[data[i]]);
}

}  // namespace tabulon::sheets
