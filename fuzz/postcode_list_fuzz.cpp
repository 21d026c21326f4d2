// Fuzz target for the postcode list reader. Any bytes must parse without a
// crash and without reading past the text (the input is copied into a heap
// block of exactly its size). Every entry keeps to the limits, and what is
// written back from an entry reads back as the same entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "mapdata/postcode_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto copy = std::make_unique<char[]>(size == 0 ? 1 : size);
  if (size > 0) std::memcpy(copy.get(), data, size);

  PostcodeList list;
  ParsePostcodeText(std::string_view(copy.get(), size), list);
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i) lines += copy[i] == '\n';
  if (list.Entries.size() + static_cast<size_t>(list.BadLines) > lines + 1) std::abort();

  for (const PostcodeEntry& e : list.Entries) {
    if (e.Place.empty() || e.Place.size() > kMaxPostcodePlaceBytes || e.Postcode.size() > kMaxPostcodeBytes)
      std::abort();
    if (e.Lat < -900000000 || e.Lat > 900000000 || e.Lon < -1800000000 || e.Lon > 1800000000) std::abort();
    std::string line = FormatPostcodeLine(e);
    line.pop_back();
    PostcodeEntry again;
    if (!ParsePostcodeLine(line, again)) std::abort();
    if (again.Postcode != e.Postcode || again.Place != e.Place || again.Lat != e.Lat || again.Lon != e.Lon)
      std::abort();
  }
  return 0;
}
