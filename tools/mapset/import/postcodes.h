#pragma once
// The postcode and place list of an imported set (MapBase + "plz"), from
// three sources of an extract:
//
// - nodes and ways tagged with both addr:postcode and addr:city: one entry
//   per pair of postcode and city, at the mean of all its addresses (a way
//   counts with the mean of its nodes);
// - place nodes (city, town, village, hamlet, isolated_dwelling, suburb,
//   quarter) with postal_code: one entry per code at the node, which wins
//   over the mean of the addresses of the same postcode and name;
// - place nodes without postal_code: their name at the node with an empty
//   postcode, unless an entry with a postcode carries the same name within
//   0.2° (the place is then found through that entry).
//
// Tags holding several codes ("12345;12347", "12345, 12347") give one entry
// per code; codes of other characters than letters, digits, space and '-',
// or longer than 16 bytes, are left out. Names are the extract's UTF-8.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mapdata/postcode_list.h"
#include "tools/mapset/writer/geo_types.h"

namespace mapset {

class PostcodeCollector {
public:
  void AddAddress(std::string_view postcodes, std::string_view city, GeoPoint at);
  void AddPlace(std::string_view place, std::string_view name, std::string_view postalCodes, GeoPoint at);

  // The entries in file order.
  std::vector<PostcodeEntry> Entries() const;
  // Writes the list; returns the number of lines.
  size_t Write(const std::string& path) const;

private:
  struct Sum {
    double Lat = 0, Lon = 0;  // degrees × 10^7, summed
    int64_t Count = 0;
  };
  using Key = std::pair<std::string, std::string>;  // postcode, name
  std::map<Key, Sum> addresses_;
  std::map<Key, GeoPoint> placeCodes_;
  std::vector<std::pair<std::string, GeoPoint>> placesWithoutCode_;
};

// The codes of a postcode tag, trimmed, without those the list cannot hold.
std::vector<std::string> SplitPostcodes(std::string_view value);

}  // namespace mapset
