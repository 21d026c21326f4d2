/*
 * Turns Windows-1252 bytes into UTF-16, one unit per byte: only 0x80 to 0x9F go through a table,
 * other bytes keep their value.
 */
#include "platform/codepage.h"

namespace platform {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

char16_t Cp1252ToUtf16(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return static_cast<char16_t>(byte);
}

std::u16string DecodeCp1252(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  // Without the cast, bytes from 0x80 up would be negative where char is signed; 0x80 must arrive
  // as 128 to pick entry 0.
  for (char c : bytes) out.push_back(Cp1252ToUtf16(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace platform
