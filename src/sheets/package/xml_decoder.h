// A document's bytes, in whatever encoding they are in, decoded as they
// stream into the project's XML scanner, which reads UTF-8 only. The
// encoding is settled from the first bytes before the scanner sees any: a
// byte-order mark or the NUL bytes of UTF-16 and UTF-32, else the XML
// declaration's encoding. UTF-8 goes through untouched. An 8-bit encoding
// (ISO-8859-1, windows-1251, KOI8-R, …) is a table of 256 characters built
// with iconv, and a chunk without bytes past ASCII (nearly all the markup)
// goes through untouched too; UTF-16 has its own decoder, sixteen ASCII
// characters at a time; any other encoding iconv knows is decoded by iconv,
// which is given only what lies between runs of ASCII where ASCII bytes are
// always themselves (Shift_JIS, EUC-JP, GB18030; not ISO-2022 or UTF-7).
// So every part is read by the one scanner, with the handlers' shortcuts
// and the XML budgets whatever its encoding: a declaration costs nothing
// where the bytes are ASCII.
#pragma once

#include "sheets/package/xml_scanner.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabulon::sheets {

class XmlDecoder {
 public:
  explicit XmlDecoder(XmlHandler& handler);
  ~XmlDecoder();
  XmlDecoder(const XmlDecoder&) = delete;
  XmlDecoder& operator=(const XmlDecoder&) = delete;

  // As XmlScanner::Feed: the next bytes of the document (which may be
  // changed in place), `last` marking its end. A byte that is no character
  // of the encoding, an encoding iconv does not know, or a declaration that
  // the bytes contradict (UTF-16 declared in 8-bit bytes) throws
  // WorkbookError(Corrupt).
  XmlScanner::Status Feed(char* data, size_t size, bool last);

  // The encoding the document was read in, once its first bytes have come
  // ("UTF-8", "UTF-16LE", or the declaration's name as written).
  const std::string& encoding() const { return name_; }

 private:
  enum class Mode { Head, Utf8, Bytes, Utf16Le, Utf16Be, Iconv };

  // Settles the encoding from head_; false while more bytes are needed.
  bool Settle(bool last);
  void Choose(std::string_view name, bool eightBit);
  XmlScanner::Status Decode(char* data, size_t size, bool last);
  XmlScanner::Status DecodeBytes(char* data, size_t size, bool last);
  XmlScanner::Status DecodeUtf16(char* data, size_t size, bool last);
  XmlScanner::Status DecodeIconv(char* data, size_t size, bool last);
  // The decoders of characters of several bytes: a chunk joined to the
  // start of a character the last one cut (`data` then points into
  // pending_), and the decoded bytes handed on with [rest, end) held for the
  // next chunk (at the end of the document, a character cut off).
  void JoinPending(char*& data, size_t& size);
  XmlScanner::Status Deliver(const char* rest, const char* end, bool last);

  XmlScanner scanner_;
  Mode mode_ = Mode::Head;
  std::string name_;
  std::string head_;     // the first bytes, until the encoding is settled
  std::string out_;      // what a chunk decodes to
  std::string pending_;  // the start of a character cut by a chunk's end
  // An 8-bit encoding: each byte's UTF-8 (length in the last byte; 0: no
  // character).
  std::array<std::array<char, 4>, 256> table_{};
  bool asciiSame_ = true;   // every byte below 0x80 is itself (an 8-bit table)
  bool asciiRuns_ = false;  // every byte below 0x80 alone is one character (iconv)
  static constexpr size_t kMaxOdd = 4;
  std::string odd_;  // … and these few not themselves
  void* iconv_ = nullptr;
};

}  // namespace tabulon::sheets
