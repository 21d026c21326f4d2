#pragma once
// Which OpenStreetMap ways become map objects, in which layer, and which of
// them carry road-number shields. One table for the whole import, so the
// README's class table and the importer cannot drift apart.

#include <span>
#include <string_view>

namespace mapset {

struct WayClass {
  int FileNumber = 0;     // layer file number; 0: the way is no map object
  std::string_view Kind;  // the tag value that decided it, e.g. "residential"
  int SymbolList = 0;     // 1 to 3: its "ref" goes to ss1 to ss3; 0: no shields
};

// One row of the table: a tag key and value and what they make.
struct TagRule {
  std::string_view Key;
  std::string_view Value;
  int FileNumber;
  int SymbolList;
};

// The whole table, in the order the keys are tried ("highway" before
// "railway" before "waterway": a road on a dam beside a canal is a road).
std::span<const TagRule> WayTagTable();

// The class of a way from the values of its highway, railway and waterway
// tags (nullptr or empty where the tag is absent).
WayClass ClassifyWay(const char* highway, const char* railway, const char* waterway);

}  // namespace mapset
