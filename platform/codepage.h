#pragma once
// Windows-1252 (Western European) decoding: the code page the map and GPS
// files were written in.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The UTF-16 code unit of one Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the
// same value, as the system conversion does.
char16_t Cp1252ToUtf16(unsigned char byte);

// Decodes a whole byte string.
std::u16string DecodeCp1252(std::string_view bytes);

}  // namespace platform
