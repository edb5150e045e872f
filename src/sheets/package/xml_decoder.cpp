#include "sheets/package/xml_decoder.h"

#include "sheets/workbook_error.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabulon::sheets {

namespace {

iconv_t Handle(void* p) { return static_cast<iconv_t>(p); }
const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first byte of [p, end) past ASCII, or end; sixteen at a time where
// SSE2 is there.
const char* FirstHigh(const char* p, const char* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    if (const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))))
      return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
  return p;
}

// The same, stopping at any of the ASCII bytes `odd` too (at most four).
const char* FirstHigh(const char* p, const char* end, const std::string& odd) {
  if (odd.empty()) return FirstHigh(p, end);
#if defined(__SSE2__)
  auto at = [&](size_t i) { return _mm_set1_epi8(odd[i < odd.size() ? i : 0]); };
  const __m128i a = at(0), b = at(1), c = at(2), d = at(3);
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The high bit of bytes past ASCII, and the odd ones.
    const __m128i hit = _mm_or_si128(_mm_or_si128(block, _mm_cmpeq_epi8(block, a)),
                                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, b), _mm_cmpeq_epi8(block, c)),
                                                  _mm_cmpeq_epi8(block, d)));
    if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && static_cast<unsigned char>(*p) < 0x80 && odd.find(*p) == std::string::npos) ++p;
  return p;
}

// `name` without letter case, '-' and '_': "utf-8", "UTF8" → "UTF8".
std::string Folded(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

// The value of the declaration's encoding pseudo-attribute (empty when it
// has none). `decl` runs from "<?xml" to before "?>".
std::string_view DeclaredEncoding(std::string_view decl) {
  const size_t at = decl.find("encoding", 5);
  if (at == std::string_view::npos) return {};
  size_t q = at + 8;
  while (q < decl.size() && Space(decl[q])) ++q;
  if (q >= decl.size() || decl[q] != '=') return {};
  ++q;
  while (q < decl.size() && Space(decl[q])) ++q;
  if (q >= decl.size() || (decl[q] != '"' && decl[q] != '\'')) return {};
  const size_t close = decl.find(decl[q], q + 1);
  if (close == std::string_view::npos) return {};
  return decl.substr(q + 1, close - q - 1);
}

// The characters XML's markup is made of: names, white space and delimiters.
bool IsMarkup(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || Space(c) ||
         std::strchr("<>&;'\"=/?!-_.:[]#", c) != nullptr;
}

[[noreturn]] void Undecodable(const std::string& name) {
  Corrupt("xml: bytes that are no character of " + name);
}

// Appends code point `cp` as UTF-8 to `o`, which has room.
inline char* PutUtf8(char* o, uint32_t cp) {
  if (cp < 0x80) {
    *o++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *o++ = static_cast<char>(0xC0 | (cp >> 6));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (cp >> 12));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (cp >> 18));
    *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return o;
}

}  // namespace

XmlDecoder::XmlDecoder(XmlHandler& handler) : scanner_(handler), name_("UTF-8") {}

XmlDecoder::~XmlDecoder() {
  if (iconv_) iconv_close(Handle(iconv_));
}

XmlScanner::Status XmlDecoder::Feed(char* data, size_t size, bool last) {
  if (mode_ != Mode::Head) return Decode(data, size, last);
  head_.append(data, size);
  if (!Settle(last)) return XmlScanner::Status::Going;
  std::string head = std::move(head_);
  head_.clear();
  head_.shrink_to_fit();
  return Decode(head.data(), head.size(), last);
}

bool XmlDecoder::Settle(bool last) {
  const auto* b = reinterpret_cast<const unsigned char*>(head_.data());
  const size_t n = head_.size();
  if (n < 4 && !last) return false;
  auto at = [&](size_t i) { return i < n ? int{b[i]} : -1; };
  // A byte-order mark, else the NUL bytes around the first '<'.
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    mode_ = Mode::Utf8;  // the scanner drops the mark
  } else if (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) {
    Choose("UTF-32BE", false);
  } else if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) {
    Choose("UTF-32LE", false);
  } else if (at(0) == 0xFE && at(1) == 0xFF) {
    mode_ = Mode::Utf16Be, name_ = "UTF-16BE";
  } else if (at(0) == 0xFF && at(1) == 0xFE) {
    mode_ = Mode::Utf16Le, name_ = "UTF-16LE";
  } else if (at(0) == 0 && at(1) == 0) {
    Choose("UTF-32BE", false);
  } else if (at(0) == 0) {
    mode_ = Mode::Utf16Be, name_ = "UTF-16BE";
  } else if (at(1) == 0) {
    if (at(2) == 0 && at(3) == 0) Choose("UTF-32LE", false);
    else mode_ = Mode::Utf16Le, name_ = "UTF-16LE";
  } else {
    // 8-bit bytes: the declaration, if there is one, names the encoding.
    constexpr std::string_view kDecl = "<?xml";
    const std::string_view bytes(head_);
    if (bytes.substr(0, kDecl.size()) != kDecl.substr(0, std::min(n, kDecl.size()))) {
      mode_ = Mode::Utf8;
      return true;
    }
    if (n <= kDecl.size()) {
      if (!last) return false;
      mode_ = Mode::Utf8;  // cut off: the scanner says so
      return true;
    }
    if (!Space(bytes[kDecl.size()])) {
      mode_ = Mode::Utf8;  // another processing instruction
      return true;
    }
    const size_t close = bytes.find("?>");
    if (close == std::string_view::npos) {
      if (n > XmlScanner::kMaxToken) Corrupt("xml token too long");
      if (!last) return false;
      mode_ = Mode::Utf8;
      return true;
    }
    const std::string_view declared = DeclaredEncoding(bytes.substr(0, close));
    if (declared.empty() || Folded(declared) == "UTF8") {
      mode_ = Mode::Utf8;
      return true;
    }
    Choose(declared, true);
    // The declaration itself must read as it is written: UTF-16 declared in
    // 8-bit bytes, or EBCDIC, does not.
    const std::string decl(bytes.substr(0, close + 2));
    std::string copy = decl;
    out_.clear();
    if (mode_ == Mode::Bytes) {
      for (unsigned char c : decl) {
        const auto& u = table_[c];
        out_.append(u.data(), static_cast<size_t>(u[3] > 3 ? 0 : u[3]));
      }
    } else {
      char* in = copy.data();
      size_t inLeft = copy.size();
      out_.resize(copy.size() * 4 + 16);
      char* o = out_.data();
      size_t oLeft = out_.size();
      iconv(Handle(iconv_), &in, &inLeft, &o, &oLeft);
      out_.resize(out_.size() - oLeft);
      iconv(Handle(iconv_), nullptr, nullptr, nullptr, nullptr);
    }
    if (out_ != decl) Corrupt("xml: the declared encoding " + name_ + " does not match the bytes");
    out_.clear();
  }
  return true;
}

void XmlDecoder::Choose(std::string_view name, bool eightBit) {
  name_ = std::string(name);
  // An encoding found from 8-bit bytes: each byte alone, to UTF-32. A byte
  // that needs others after it (or gives none, or two) makes the encoding
  // one of several bytes a character, which iconv decodes as it streams.
  bool single = eightBit;
  if (eightBit) {
    iconv_t probe = iconv_open("UTF-32LE", name_.c_str());
    if (probe == kNoHandle) Corrupt("xml: an encoding this reader does not know: " + name_);
    struct Close {
      iconv_t cd;
      ~Close() { iconv_close(cd); }
    } close{probe};
    // Byte `v` alone, from the start state: one character (`c`), no
    // character at all, or anything else (the start of a longer character,
    // a shift of state, two characters).
    enum class Alone { Character, Invalid, Other };
    auto alone = [probe](int v, uint32_t& c) {
      char byte = static_cast<char>(v);
      char* in = &byte;
      size_t inLeft = 1;
      unsigned char cp[8];
      char* o = reinterpret_cast<char*>(cp);
      size_t oLeft = sizeof cp;
      iconv(probe, nullptr, nullptr, nullptr, nullptr);
      if (iconv(probe, &in, &inLeft, &o, &oLeft) == static_cast<size_t>(-1))
        return errno == EILSEQ ? Alone::Invalid : Alone::Other;
      if (inLeft != 0 || oLeft != sizeof cp - 4) return Alone::Other;
      c = cp[0] | (cp[1] << 8) | (cp[2] << 16) | (uint32_t{cp[3]} << 24);
      return Alone::Character;
    };
    // Whether every ASCII byte alone is one character, and but a few of them
    // another than itself (Shift_JIS's yen sign and overline): then the
    // ASCII between characters of several bytes reads as it is, those few
    // aside (not so in ISO-2022 or UTF-7, whose shifts are ASCII bytes).
    asciiRuns_ = true;
    odd_.clear();
    for (int v = 0; v < 0x80 && asciiRuns_; ++v) {
      uint32_t c = 0;
      asciiRuns_ = alone(v, c) == Alone::Character;
      if (asciiRuns_ && c != static_cast<uint32_t>(v)) odd_.push_back(static_cast<char>(v));
      if (odd_.size() > kMaxOdd) asciiRuns_ = false;
    }
    for (int v = 0; v < 256 && single; ++v) {
      const char byte = static_cast<char>(v);
      auto& entry = table_[static_cast<size_t>(v)];
      entry = {};
      uint32_t c = 0;
      const Alone kind = alone(v, c);  // Invalid: the entry stays empty
      if (kind == Alone::Other) {
        single = false;
      } else if (kind == Alone::Character) {
        char utf8[4];
        const auto length = static_cast<char>(PutUtf8(utf8, c) - utf8);
        if (length > 3) {
          single = false;  // past the BMP: no 8-bit encoding
        } else {
          std::memcpy(entry.data(), utf8, static_cast<size_t>(length));
          entry[3] = length;
        }
      }
      if (single && v < 0x80 && (entry[3] != 1 || entry[0] != byte)) {
        // The characters of markup must be themselves; another one that is
        // not (a yen sign for the backslash, a letter for a control
        // character) only makes every byte go through the table.
        if (IsMarkup(byte)) Corrupt("xml: the declared encoding " + name_ + " does not match the bytes");
        asciiSame_ = false;
      }
    }
  }
  if (single) {
    mode_ = Mode::Bytes;
    return;
  }
  iconv_t cd = iconv_open("UTF-8", name_.c_str());
  if (cd == kNoHandle) Corrupt("xml: an encoding this reader does not know: " + name_);
  iconv_ = cd;
  mode_ = Mode::Iconv;
}

XmlScanner::Status XmlDecoder::Decode(char* data, size_t size, bool last) {
  switch (mode_) {
    case Mode::Head:
    case Mode::Utf8: return scanner_.Feed(data, size, last);
    case Mode::Bytes: return DecodeBytes(data, size, last);
    case Mode::Utf16Le:
    case Mode::Utf16Be: return DecodeUtf16(data, size, last);
    case Mode::Iconv: return DecodeIconv(data, size, last);
  }
  return XmlScanner::Status::Going;
}

XmlScanner::Status XmlDecoder::DecodeBytes(char* data, size_t size, bool last) {
  const char* p = data;
  const char* const end = data + size;
  const char* high = asciiSame_ ? FirstHigh(p, end) : p;
  if (high == end) return scanner_.Feed(data, size, last);  // ASCII reads as it is
  out_.resize(size * 3 + 1);  // three bytes a character, and one for the last four-byte copy
  char* o = out_.data();
  while (true) {
    std::memcpy(o, p, static_cast<size_t>(high - p));
    o += high - p;
    p = high;
    for (; p < end && (static_cast<unsigned char>(*p) >= 0x80 || !asciiSame_); ++p) {
      const auto& u = table_[static_cast<unsigned char>(*p)];
      if (u[3] == 0) Undecodable(name_);
      std::memcpy(o, u.data(), 4);  // room for four: only u[3] count
      o += u[3];
    }
    if (p == end) break;
    high = FirstHigh(p, end);  // only when ASCII is itself
  }
  out_.resize(static_cast<size_t>(o - out_.data()));
  return scanner_.Feed(out_.data(), out_.size(), last);
}

void XmlDecoder::JoinPending(char*& data, size_t& size) {
  if (pending_.empty()) return;
  pending_.append(data, size);
  data = pending_.data();
  size = pending_.size();
}

XmlScanner::Status XmlDecoder::Deliver(const char* rest, const char* end, bool last) {
  // `rest` may lie in pending_ itself.
  std::string held(rest, static_cast<size_t>(end - rest));
  pending_ = std::move(held);
  if (last && !pending_.empty()) Corrupt("xml cut off in a character");
  return scanner_.Feed(out_.data(), out_.size(), last);
}

XmlScanner::Status XmlDecoder::DecodeUtf16(char* data, size_t size, bool last) {
  JoinPending(data, size);
  const bool big = mode_ == Mode::Utf16Be;
  const auto* b = reinterpret_cast<const unsigned char*>(data);
  auto unit = [&](size_t i) -> uint32_t { return big ? (b[i] << 8) | b[i + 1] : b[i] | (b[i + 1] << 8); };
  out_.resize(size / 2 * 3 + 4);
  char* o = out_.data();
  size_t i = 0;
  while (i + 2 <= size) {
#if defined(__SSE2__)
    if (size - i >= 32) {
      // Sixteen units below 0x80 at once: their low bytes are the text.
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16));
      if (big) {
        x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
        y = _mm_or_si128(_mm_slli_epi16(y, 8), _mm_srli_epi16(y, 8));
      }
      const __m128i above = _mm_and_si128(_mm_or_si128(x, y), _mm_set1_epi16(static_cast<short>(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(x, y));
        o += 16;
        i += 32;
        continue;
      }
    }
#endif
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xE000) {
      if (u >= 0xDC00) Undecodable(name_);  // a low surrogate alone
      if (i + 4 > size) break;              // its pair in the next chunk
      const uint32_t v = unit(i + 2);
      if (v < 0xDC00 || v >= 0xE000) Undecodable(name_);
      o = PutUtf8(o, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
      i += 4;
      continue;
    }
    o = PutUtf8(o, u);
    i += 2;
  }
  out_.resize(static_cast<size_t>(o - out_.data()));
  return Deliver(data + i, data + size, last);
}

XmlScanner::Status XmlDecoder::DecodeIconv(char* data, size_t size, bool last) {
  JoinPending(data, size);
  out_.resize(size * 4 + 16);
  size_t done = 0;
  // Converts [from, from + n) on from where it was; returns the bytes taken,
  // fewer than `n` when a character goes on past them.
  auto convert = [&](char* from, size_t n, bool flush) {
    char* ip = from;
    size_t inLeft = n;
    while (true) {
      char* o = out_.data() + done;
      size_t oLeft = out_.size() - done;
      const size_t r = flush ? iconv(Handle(iconv_), nullptr, nullptr, &o, &oLeft)
                             : iconv(Handle(iconv_), &ip, &inLeft, &o, &oLeft);
      const int error = errno;
      done = static_cast<size_t>(o - out_.data());
      if (r != static_cast<size_t>(-1)) break;
      if (error == E2BIG) {
        out_.resize(out_.size() * 2);
        continue;
      }
      if (error != EINVAL) Undecodable(name_);
      break;
    }
    return n - inLeft;
  };
  char* p = data;
  char* const end = data + size;
  if (asciiRuns_ && data != pending_.data() && FirstHigh(data, end, odd_) == end)
    return scanner_.Feed(data, size, last);  // ASCII that is itself reads as it is
  if (!asciiRuns_) {
    p += convert(p, size, false);
  } else {
    // ASCII from a character's start is itself: only what lies between is
    // given to iconv, up to the next ASCII byte, and on byte by byte while
    // a character goes on past it (a trail byte in ASCII's range).
    auto isOdd = [&](char c) { return static_cast<unsigned char>(c) >= 0x80 || odd_.find(c) != std::string::npos; };
    while (p < end) {
      const char* high = FirstHigh(p, end, odd_);
      const size_t plain = static_cast<size_t>(high - p);
      if (out_.size() - done < plain) out_.resize(done + plain + size);
      std::memcpy(out_.data() + done, p, plain);
      done += plain;
      p += plain;
      if (p == end) break;
      char* stop = p + 1;
      while (stop < end && isOdd(*stop)) ++stop;
      p += convert(p, static_cast<size_t>(stop - p), false);
      bool cut = false;
      while (p < stop) {
        // A character goes on past the stretch: one byte more at a time.
        const size_t want = static_cast<size_t>(stop - p) + 1;
        if (want > static_cast<size_t>(end - p)) {
          cut = true;  // past the chunk: held over
          break;
        }
        const size_t taken = convert(p, want, false);
        p += taken;
        if (taken == want) break;
        ++stop;
        if (stop - p > 8) Undecodable(name_);
      }
      if (cut) break;
    }
  }
  if (last && p == end) convert(nullptr, 0, true);  // what a stateful encoding still holds
  out_.resize(done);
  return Deliver(p, end, last);
}

}  // namespace tabulon::sheets
