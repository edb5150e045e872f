// Little-endian fields of the binary workbook records (BIFF8/BIFF5 and
// BIFF12), read from a place the caller has already bounds-checked.
#pragma once

#include <cstdint>
#include <cstring>

namespace tabulon::sheets {

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
inline double F64(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

// An RK number: bit 1 set, a 30-bit integer, else the high 30 bits of a
// double; bit 0 set, the value is a hundredth of that.
inline double RkValue(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    uint64_t bits = uint64_t{rk & 0xFFFFFFFCu} << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

}  // namespace tabulon::sheets
