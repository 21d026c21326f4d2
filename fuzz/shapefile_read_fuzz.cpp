// Fuzz target for the viewer's shapefile walk. The first byte picks the mode:
// bit 0 puts a sound header in front of the rest (so the record walk is
// reached at all), bit 1 cuts an index file off the end of the input, bits 2
// and 3 pick the query (the world, a small box, an empty one, an inverted
// one). Every part handed over must lie wholly inside the bytes given, and
// a walk through the record list made of the same bytes must hand over the
// very same parts with the same counts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "mapdata/shapefile.h"

namespace {

class BoundsCheck : public ShapePartVisitor {
public:
  BoundsCheck(const uint8_t* begin, const uint8_t* end) : begin_(begin), end_(end) {}
  void Part(const ShapePart& part) override {
    parts.emplace_back(part.Points, part.Count);
    if (part.Count < 1 || (part.Type != kShapePolyLine && part.Type != kShapePolygon)) std::abort();
    if (part.Points < begin_ || part.Points > end_) std::abort();
    if (static_cast<size_t>(end_ - part.Points) / 16 < static_cast<size_t>(part.Count)) std::abort();
    // Touch every point, so a sanitizer sees each read.
    double sum = 0;
    for (int32_t i = 0; i < part.Count; ++i) sum += part.Lon(i) + part.Lat(i);
    sink_ += sum != sum ? 1 : 0;
  }

  std::vector<std::pair<const uint8_t*, int32_t>> parts;

private:
  const uint8_t* begin_;
  const uint8_t* end_;
  int64_t sink_ = 0;
};

void PutBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string_view index;
  if ((mode & 2) != 0 && rest.size() >= 2) {
    const size_t cut = (static_cast<uint8_t>(rest[0]) * 8u) % rest.size();
    index = rest.substr(rest.size() - cut);
    rest = rest.substr(1, rest.size() - cut - 1);
  }

  std::vector<uint8_t> file;
  if ((mode & 1) != 0) {
    file.assign(100, 0);
    file.insert(file.end(), rest.begin(), rest.end());
    if (file.size() % 2 != 0) file.push_back(0);
    PutBe32(file, 0, 9994);
    PutBe32(file, 24, static_cast<uint32_t>(file.size() / 2));
  } else {
    file.assign(rest.begin(), rest.end());
  }

  ShapeQuery query;
  switch ((mode >> 2) & 3) {
    case 0: query = {-900000000, -1800000000, 1800000000, 900000000}; break;
    case 1: query = {0, 0, 100, 100}; break;
    case 2: query = {0, 0, 0, 0}; break;
    default: query = {900000000, 1800000000, -1800000000, -900000000}; break;
  }

  // An exactly sized copy, so a read one byte too far is seen.
  auto* bytes = static_cast<uint8_t*>(std::malloc(file.empty() ? 1 : file.size()));
  if (bytes == nullptr) return 0;
  std::copy(file.begin(), file.end(), bytes);
  BoundsCheck check(bytes, bytes + file.size());
  const ShapeIndexSource source = [index]() { return index; };
  ShapeWalkCounts counts;
  const auto length = static_cast<int64_t>(file.size());
  const int walked = WalkShapeRecords(bytes, length, query, check, source, &counts);

  BoundsCheck listedCheck(bytes, bytes + file.size());
  ShapeWalkCounts listedCounts;
  const ShapeRecordList list = ListShapeRecords(bytes, length, source);
  const int listed = WalkShapeRecords(bytes, length, list, query, listedCheck, &listedCounts);
  if (listed != walked || listedCheck.parts != check.parts || listedCounts.Records != counts.Records ||
      listedCounts.Drawn != counts.Drawn || listedCounts.Skipped != counts.Skipped ||
      listedCounts.Resyncs != counts.Resyncs) {
    std::abort();
  }
  std::free(bytes);
  return 0;
}
