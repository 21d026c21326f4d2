#pragma once
// Keeps absurd coordinates of XML extracts away from the reader library: its
// coordinate parser overflows on values such as lat="1e80" and then stores
// them as 0. The filter sits between decompression and parsing and renames
// every lat/lon attribute (also minlat, maxlon, ...) whose value is a number
// outside the world, so the library sees a node without a location and the
// import leaves it out like a node missing from the extract.

#include <atomic>
#include <cstdint>
#include <string>

#include <osmium/io/file.hpp>

namespace mapset {

// Counts the elements that lost a coordinate; one per element, however many
// of its attributes were absurd.
using RejectedCount = std::atomic<int64_t>;

// Routes an XML file through the filter: the readers made for it while this
// thread's count is set report into that count. Other formats stay as they are.
void FilterCoordinates(osmium::io::File& file);

// Sets the count for readers made by this thread from now on (null: none).
void SetRejectedCount(RejectedCount* count);

// Sets the count for the readers made while it lives.
class CountRejectedIn {
public:
  explicit CountRejectedIn(RejectedCount& count) { SetRejectedCount(&count); }
  ~CountRejectedIn() { SetRejectedCount(nullptr); }
  CountRejectedIn(const CountRejectedIn&) = delete;
  CountRejectedIn& operator=(const CountRejectedIn&) = delete;
};

// The filter on a piece of XML; adds the elements that lost a coordinate to
// rejected. Returns how many leading bytes are whole (text, tags, comments):
// a tag or comment still open at the end is left as it is.
size_t FilterCoordinateAttributes(std::string& xml, int64_t& rejected);

}  // namespace mapset
