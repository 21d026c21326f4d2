/*
 * Gathers postcodes with place names and positions, and turns them into the entries of a postcode
 * list. AddAddress and AddPlace only file their input into three containers and may be called in
 * any order, because precedence between the sources is settled in Entries. Entries and Write leave
 * the collected data unchanged, so they can be called repeatedly.
 */
#include "tools/mapset/import/postcodes.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "tools/mapset/import/place_lists.h"
#include "tools/mapset/writer/postcode_file.h"

namespace mapset {

namespace {

// A place counts as covered by a postcode entry of the same name this close. [degrees × 10^7]
constexpr int64_t kSameNameReach = 2000000;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Tries the code in a dummy line with name "x" and position 0, so that the list's own parser
// decides what is accepted.
bool Storable(std::string_view code) {
  PostcodeEntry probe;
  return ParsePostcodeLine(std::string(code) + "\tx\t0\t0", probe);
}

}  // namespace

std::vector<std::string> SplitPostcodes(std::string_view value) {
  std::vector<std::string> codes;
  size_t start = 0;
  // The start may equal the size: after "12345;" it is 6, which gives an empty last piece that is
  // dropped.
  while (start <= value.size()) {
    const size_t cut = value.find_first_of(";,", start);
    const std::string_view code = Trim(
        value.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (!code.empty() && Storable(code)) codes.emplace_back(code);
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  return codes;
}

void PostcodeCollector::AddAddress(std::string_view postcodes, std::string_view city, GeoPoint at) {
  const std::string_view name = Trim(city);
  if (name.empty()) return;
  for (std::string& code : SplitPostcodes(postcodes)) {
    Sum& sum = addresses_[Key(std::move(code), std::string(name))];
    // Summed as doubles because two longitudes of 150° already make 3,000,000,000, too much for 32
    // bits.
    sum.Lat += at.Lat;
    sum.Lon += at.Lon;
    ++sum.Count;
  }
}

void PostcodeCollector::AddPlace(std::string_view place, std::string_view name, std::string_view postalCodes,
                                 GeoPoint at) {
  // Only the sign of the list number matters here, so the capital tag is left empty.
  if (PlaceListOf(place, {}) < 0) return;
  const std::string_view trimmed = Trim(name);
  if (trimmed.empty()) return;
  const std::vector<std::string> codes = SplitPostcodes(postalCodes);
  if (codes.empty()) {
    placesWithoutCode_.emplace_back(std::string(trimmed), at);
    return;
  }
  // A later node with the same code and name replaces the position of the earlier one.
  for (const std::string& code : codes) placeCodes_[Key(code, std::string(trimmed))] = at;
}

std::vector<PostcodeEntry> PostcodeCollector::Entries() const {
  std::vector<PostcodeEntry> entries;
  std::unordered_multimap<std::string, GeoPoint> coded;  // name -> positions of entries with a code
  auto add = [&](const Key& key, GeoPoint at) {
    entries.push_back({key.first, key.second, at.Lat, at.Lon});
    coded.emplace(key.second, at);
  };
  for (const auto& [key, at] : placeCodes_) add(key, at);
  for (const auto& [key, sum] : addresses_) {
    if (placeCodes_.count(key) != 0) continue;
    const double count = static_cast<double>(sum.Count);
    // The count is at least 1, since a sum is created only where an address is added to it at
    // once.
    const auto mean = [count](double total) { return static_cast<int32_t>(std::lround(total / count)); };
    add(key, GeoPoint{mean(sum.Lat), mean(sum.Lon)});
  }
  // Runs last, when all entries with a code are known. Uncovered places are not added to the
  // lookup, so two of them with the same name both stay.
  for (const auto& [name, at] : placesWithoutCode_) {
    bool covered = false;
    const auto range = coded.equal_range(name);
    // A name can occur in several regions, so its positions are tried until one lies within
    // 2000000 units (0.2°) in both latitude and longitude. The differences are taken in 64 bits,
    // as longitudes can lie 3,600,000,000 units apart.
    for (auto it = range.first; it != range.second && !covered; ++it)
      covered = std::llabs(int64_t{it->second.Lat} - at.Lat) <= kSameNameReach &&
                std::llabs(int64_t{it->second.Lon} - at.Lon) <= kSameNameReach;
    if (!covered) entries.push_back({std::string(), name, at.Lat, at.Lon});
  }
  return entries;
}

size_t PostcodeCollector::Write(const std::string& path) const { return WritePostcodeFile(path, Entries()); }

}  // namespace mapset
