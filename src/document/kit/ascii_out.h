// Appending ASCII syntax (control words, tags, whole numbers) to a byte array
// without a temporary allocation per piece.
#pragma once

#include <QByteArray>

#include <charconv>
#include <cstdint>

namespace tabulon::document {

// `Out`: a QByteArray, or a ByteWriter with room for 20 bytes.
template <class Out>
inline void AppendInt(Out& out, int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr - buf);
}

// A length in points with at most `decimals` decimals, '.' as separator,
// trailing zeros dropped ("22.68", "3", "10.5").
inline void AppendPoints(QByteArray& out, double v, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  char* end = r.ptr;
  char* dot = buf;
  while (dot < end && *dot != '.') ++dot;
  if (dot < end) {
    while (end > dot + 1 && end[-1] == '0') --end;
    if (end == dot + 1) end = dot;
  }
  out.append(buf, end - buf);
}

}  // namespace tabulon::document
