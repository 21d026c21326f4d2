#pragma once
// Place nodes of an extract sorted into the viewer's place lists: c0 capitals,
// c1 cities, c2 towns, c3 villages, c4 hamlets and isolated dwellings, cs the
// search list of all of them, cs1 suburbs and quarters.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mapset/writer/geo_types.h"
#include "tools/mapset/writer/side_files.h"

class MapFileSet;

namespace mapset {

// The tags of one place node that the lists use (UTF-8 as in the extract).
struct PlaceTags {
  int64_t OsmId = 0;
  GeoPoint At;
  std::string_view Place;         // place=*
  std::string_view Name;          // name: as written on the spot
  std::string_view GermanName;    // name:de
  std::string_view OfficialName;  // official_name
  std::string_view OldName;       // old_name
  std::string_view Population;    // population
  std::string_view Capital;       // capital
};

// Which list a place goes to: 0 to 4 for c0 to c4, 5 for cs1, -1 for none.
inline constexpr int kSuburbList = 5;
int PlaceListOf(std::string_view place, std::string_view capital);

// The population tag as a number: the digits of its first number, so that
// "12,345", "12.345" and "ca. 1200" read as 12345, 12345 and 1200; 0 when
// there is none.
double PopulationValue(std::string_view population);

struct PlaceCounts {
  std::array<int64_t, 6> Lists{};  // c0 to c4, cs1
  int64_t Search = 0;              // cs
  int64_t WithoutName = 0;         // place nodes skipped: no name, no name:de
  int64_t OtherKinds = 0;          // place=* words that no list takes (locality, farm, ...)
};

class PlaceCollector {
public:
  // Returns true when the place was taken.
  bool Add(const PlaceTags& tags);
  // Writes c0 to c4, cs and cs1 (also when empty, so a set's lists are all
  // present).
  void Write(const MapFileSet& files) const;

  const PlaceCounts& Counts() const { return counts_; }
  const GeoBox& Extent() const { return extent_; }
  // For tests: the records of list 0 to 5 (cs1 last) as they will be written.
  const std::vector<PlaceRecord>& List(int list) const { return lists_[static_cast<size_t>(list)]; }

private:
  std::array<std::vector<PlaceRecord>, 6> lists_;
  PlaceCounts counts_;
  GeoBox extent_;
};

}  // namespace mapset
