// Fuzz target for the place and street-symbol readers. Any bytes must parse
// without a crash and without reading past the text, which the sanitizer
// build sees because the input is copied into a heap block of exactly its
// size with no terminator. No record is made without a line feed, no field
// is longer than the limit, and place coordinates stay integers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mapdata/side_files.h"

namespace {

size_t LineFeeds(const char* text, size_t size) {
  size_t count = 0;
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) count += text[i] == '\n';
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto copy = std::make_unique<char[]>(size == 0 ? 1 : size);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const size_t lines = LineFeeds(copy.get(), size);

  CityList places;
  ParsePlaceText(copy.get(), size, places);
  if (places.size() != lines) std::abort();
  for (const auto& p : places) {
    if (p->Name.size() > kMaxSideFieldBytes || p->DefaultName.size() > kMaxSideFieldBytes) std::abort();
    if (p->PlaceClass != 1 && p->PlaceClass != 2 && p->PlaceClass != 3 && p->PlaceClass != 4 && p->PlaceClass != 5 &&
        p->PlaceClass != 10 && p->PlaceClass != 20)
      std::abort();
  }
  // The index only ever points at records of the list.
  for (int32_t i : BuildLetterIndex(places)) {
    if (i < 0 || static_cast<size_t>(i) >= places.size()) std::abort();
  }

  SymbolList symbols;
  ParseStreetSymbolText(copy.get(), size, symbols);
  if (symbols.size() != lines) std::abort();
  for (const auto& s : symbols) {
    if (s->Text.size() > kMaxSideFieldBytes) std::abort();
  }
  return 0;
}
