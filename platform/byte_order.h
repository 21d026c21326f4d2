#pragma once
// Numbers read from unaligned file bytes in the file's byte order, whatever
// the machine's own: the map and GPS files are little-endian, the shapefile
// headers partly big-endian. The viewer and the map-set tool read through
// these alone, so both agree on every byte. The caller checks that the bytes
// are there.

#include <bit>
#include <cstdint>
#include <cstring>

namespace platform {

inline uint16_t LoadLeU16(const uint8_t* p) {
  return static_cast<uint16_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8);
}

inline uint32_t LoadLeU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline int32_t LoadLeI32(const uint8_t* p) { return static_cast<int32_t>(LoadLeU32(p)); }

inline uint64_t LoadLeU64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

inline int64_t LoadLeI64(const uint8_t* p) { return static_cast<int64_t>(LoadLeU64(p)); }

// IEEE 754 double, little-endian.
inline double LoadLeF64(const uint8_t* p) { return std::bit_cast<double>(LoadLeU64(p)); }

inline int32_t LoadBeI32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return static_cast<int32_t>(v);
}

}  // namespace platform
