#pragma once
// The small files of a map set: place lists, street-symbol lists, the bounds
// file and the map information file.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapset/writer/geo_types.h"

namespace mapset {

// Longest field the viewer keeps of a place or symbol line. [bytes]
inline constexpr size_t kMaxSideField = 1023;

// One line of a place list ("oceans", "c0" to "c4", "cs", "cs1"). Texts are
// stored bytes (see name_encoding.h).
struct PlaceRecord {
  int64_t Id = 0;            // field 1: our own number of the place
  GeoPoint At;               // fields 2 and 3, degrees × 10^7
  double Value = 0;          // field 4: inhabitants (0 for labels)
  std::string DefaultName;   // field 5: the name in the map's language
  std::string LocalName;     // field 6: the official name where another language is spoken
  std::string MinorityName;  // field 7: the name in a minority language
  std::string OldName;       // field 8: a dialect or historic name
  std::string ClassWord;     // field 9: city, town, village, hamlet, isolated_dwelling, suburb, ocean, continent
};

// One line of a street-symbol list ("ss1" to "ss3").
struct SymbolRecord {
  int64_t Id = 0;           // field 1: object id of the road the symbol stands on
  std::string Kind;         // field 2: the road's kind, e.g. "motorway"
  int32_t SymbolClass = 0;  // field 3: the road's style class
  int64_t Along = 0;        // field 4: distance from the start of the road's route [m]
  std::string RoadName;     // field 5: the road's display name
  std::string Country;      // field 6: country code of the road's network
  std::string Text;         // field 7: the number shown, e.g. "A 7" (1 to 7 bytes)
  GeoPoint At;              // fields 8 and 9, degrees × 10^7
};

// Nine TAB-separated fields and a line feed. A field is cut to
// kMaxSideField bytes (never inside a UTF-8 sequence); TAB, CR and LF inside a
// field become spaces.
std::string FormatPlaceLine(const PlaceRecord& place);

// The name the viewer keeps as a place's search name: the first non-empty of
// fields 6, 7 and 8, else field 5.
const std::string& SearchName(const PlaceRecord& place);
// Orders the search list ("cs") so that the viewer's letter index finds each
// initial letter's first place: by the upper-cased first byte of the search
// name, then by its bytes. Stable.
void SortSearchList(std::vector<PlaceRecord>& places);
std::string FormatSymbolLine(const SymbolRecord& symbol);

void WritePlaceFile(const std::string& path, const std::vector<PlaceRecord>& places);
void WriteSymbolFile(const std::string& path, const std::vector<SymbolRecord>& symbols);

// 16 bytes: south, west, north, east as little-endian int32.
std::string EncodeBounds(const GeoBox& box);
void WriteBoundsFile(const std::string& path, const GeoBox& box);

// An XML declaration and a document element with the children name and date.
std::string FormatInfoFile(const std::string& name, const std::string& date);
void WriteInfoFile(const std::string& path, const std::string& name, const std::string& date);

}  // namespace mapset
