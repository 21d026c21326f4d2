#pragma once
// Appending numbers to byte strings in an explicit byte order, whatever the
// machine's own order: the map files are little-endian, the shapefile headers
// partly big-endian. Reading them back is platform/byte_order.h's.

#include <bit>
#include <cstdint>
#include <string>

namespace mapset {

inline void PutLeU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

inline void PutLeU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void PutLeI32(std::string& out, int32_t v) { PutLeU32(out, static_cast<uint32_t>(v)); }

inline void PutLeU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void PutLeI64(std::string& out, int64_t v) { PutLeU64(out, static_cast<uint64_t>(v)); }

// IEEE 754 double, little-endian.
inline void PutLeF64(std::string& out, double v) { PutLeU64(out, std::bit_cast<uint64_t>(v)); }

inline void PutBeI32(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Overwrites four bytes at offset with a big-endian int32 (header fields that
// are known only when the file is complete).
inline void SetBeI32(std::string& out, size_t offset, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((u >> (8 * (3 - i))) & 0xFF);
}

}  // namespace mapset
