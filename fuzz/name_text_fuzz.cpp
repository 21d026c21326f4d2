// Fuzz target for the decoding of stored names. Any bytes must decode without
// a crash and without a read past the end of the name, which the sanitizer
// build sees because the input is copied into a heap block of exactly its
// size. Every stored byte gives at most one character, except that "&#13;"
// (five bytes) gives two.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "render/name_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto copy = std::make_unique<char[]>(size);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const std::u16string text = DecodeNameText(std::string_view(copy.get(), size));
  if (text.size() > size) std::abort();

  // Plain ASCII without '&' is copied unchanged.
  std::string ascii(copy.get(), size);
  for (char& c : ascii) c = static_cast<char>((static_cast<uint8_t>(c) & 0x7F) == '&' ? 'a' : c & 0x7F);
  const std::u16string plain = DecodeNameText(ascii);
  if (plain.size() != ascii.size()) std::abort();
  for (size_t i = 0; i < ascii.size(); ++i) {
    if (plain[i] != static_cast<char16_t>(ascii[i])) std::abort();
  }
  return 0;
}
