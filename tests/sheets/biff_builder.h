// Hand-built .xls files for the record layouts the real-file set lacks
// (BIFF5 RSTRING, code pages, SST continuations, sheet kinds): BIFF records
// put together byte by byte and stored in an OLE2 file with libgsf.
#pragma once

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace tabulon::support {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
inline void PutF64(Bytes& b, double v) {
  uint8_t raw[8];
  std::memcpy(raw, &v, 8);
  b.insert(b.end(), raw, raw + 8);
}
inline void PutRaw(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
inline void PutUtf16(Bytes& b, const std::u16string& s) {
  for (char16_t c : s) Put16(b, c);
}
// A cell record's row, column and cell format.
inline Bytes CellHead(uint16_t row, uint16_t col, uint16_t xf) {
  Bytes b;
  Put16(b, row);
  Put16(b, col);
  Put16(b, xf);
  return b;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class BiffStream {
 public:
  size_t Record(uint16_t type, const Bytes& data) {
    const size_t at = bytes.size();
    Put16(bytes, type);
    Put16(bytes, static_cast<uint16_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return at;
  }
  // BOF of BIFF5 (0x0500) or BIFF8 (0x0600); dt 5 globals, 0x10 worksheet, 0x20 chart.
  size_t Bof(int biff, uint16_t dt) {
    Bytes d;
    Put16(d, biff == 8 ? 0x0600 : 0x0500);
    Put16(d, dt);
    Put16(d, 0x0DBB);
    Put16(d, 0x07CC);
    if (biff == 8) {
      Put32(d, 0);
      Put32(d, 0x0006);
    }
    return Record(0x0809, d);
  }
  void Eof() { Record(0x000A, {}); }
  void Window1(uint16_t active) {
    Bytes d(18, 0);
    d[10] = static_cast<uint8_t>(active);
    d[11] = static_cast<uint8_t>(active >> 8);
    Record(0x003D, d);
  }
  // BOUNDSHEET with a position to fill in later; returns where the position is.
  size_t BoundSheet(int biff, uint8_t dt, const std::string& name) {
    Bytes d;
    Put32(d, 0);
    d.push_back(0);
    d.push_back(dt);
    d.push_back(static_cast<uint8_t>(name.size()));
    if (biff == 8) d.push_back(0);
    PutRaw(d, name);
    return Record(0x0085, d) + 4;
  }
  void SetPosition(size_t field, size_t value) {
    for (int i = 0; i < 4; ++i) bytes[field + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  Bytes bytes;
};

// Writes `stream` as the only stream of a new OLE2 file.
inline bool WriteOle2(const std::string& path, const char* streamName, const Bytes& stream) {
  GError* error = nullptr;
  GsfOutput* file = gsf_output_stdio_new(path.c_str(), &error);
  if (!file) {
    if (error) g_error_free(error);
    return false;
  }
  GsfOutfile* ole = gsf_outfile_msole_new(file);
  GsfOutput* child = gsf_outfile_new_child(ole, streamName, FALSE);
  bool ok = gsf_output_write(child, stream.size(), stream.data());
  ok = gsf_output_close(child) && ok;
  g_object_unref(child);
  ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
  g_object_unref(ole);
  if (!gsf_output_is_closed(file)) gsf_output_close(file);
  g_object_unref(file);
  return ok;
}

}  // namespace tabulon::support
