/*
 * Finds the layer, deciding tag value and shield list of a way by a linear search through one
 * constant table, trying its three tags in turn until one has a rule.
 */
#include "tools/mapset/import/tag_table.h"

#include <array>

namespace mapset {

namespace {

// File numbers are those of the viewer's layers; link roads have layers of
// their own (12, 23, 34, 45, 56) so that ramps draw below the main roads.
constexpr std::array<TagRule, 31> kRules = {{
    {"highway", "motorway", 1, 1},       {"highway", "motorway_link", 12, 0},  {"highway", "trunk", 2, 2},
    {"highway", "trunk_link", 23, 0},    {"highway", "primary", 3, 2},         {"highway", "primary_link", 34, 0},
    {"highway", "secondary", 4, 3},      {"highway", "secondary_link", 45, 0}, {"highway", "tertiary", 5, 3},
    {"highway", "tertiary_link", 56, 0}, {"highway", "unclassified", 6, 3},    {"highway", "road", 6, 0},
    {"highway", "residential", 7, 0},    {"highway", "service", 65, 0},        {"highway", "track", 66, 0},
    {"highway", "footway", 67, 0},       {"highway", "path", 67, 0},           {"highway", "pedestrian", 67, 0},
    {"highway", "steps", 67, 0},         {"highway", "bridleway", 67, 0},      {"highway", "living_street", 68, 0},
    {"highway", "cycleway", 71, 0},      {"railway", "rail", 70, 0},           {"railway", "light_rail", 70, 0},
    {"railway", "narrow_gauge", 70, 0},  {"railway", "subway", 70, 0},         {"railway", "monorail", 70, 0},
    {"railway", "funicular", 70, 0},     {"railway", "tram", 72, 0},           {"waterway", "river", 69, 0},
    {"waterway", "canal", 73, 0},
}};

// Gives the default class, with FileNumber 0, when the value is absent or has no rule; no rule may
// therefore use 0 itself. Kind refers to the table's own text and not to value, so it stays valid
// after the caller's tag is gone.
WayClass Find(std::string_view key, const char* value) {
  if (value == nullptr || *value == '\0') return {};
  const std::string_view v(value);
  for (const TagRule& r : kRules)
    if (r.Key == key && r.Value == v) return {r.FileNumber, r.Value, r.SymbolList};
  return {};
}

}  // namespace

std::span<const TagRule> WayTagTable() { return kRules; }

// A highway value without a rule does not end the search: "proposed" together with railway "rail"
// gives layer 70. If nothing matches, the last Find returns FileNumber 0.
WayClass ClassifyWay(const char* highway, const char* railway, const char* waterway) {
  if (WayClass c = Find("highway", highway); c.FileNumber != 0) return c;
  if (WayClass c = Find("railway", railway); c.FileNumber != 0) return c;
  return Find("waterway", waterway);
}

}  // namespace mapset
