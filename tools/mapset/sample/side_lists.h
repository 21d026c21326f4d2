#pragma once
// The sample's text lists and shapefiles: places, ocean labels and road
// numbers, the states and the national border.

#include <vector>

#include "tools/mapset/sample/roads.h"

namespace mapset {

struct PlaceCounts {
  size_t Lists[8] = {};  // oceans, c0 to c4, cs, cs1
};

PlaceCounts WritePlaceLists(const Land& land, const std::vector<Settlement>& places, Emitter& emitter, uint64_t seed);
void WriteSymbolLists(Emitter& emitter, SymbolLists& symbols);
// The states (with the lake as a hole) and the national border.
void WriteLandShapes(const Land& land, const MapFileSet& files);

}  // namespace mapset
