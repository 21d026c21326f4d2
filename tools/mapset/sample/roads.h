#pragma once
// Writes the road network: each road cut into the streets it becomes inside
// the places at its ends and into sections of country road between them,
// the link roads at junctions, and the road-number symbols along the roads.

#include <set>
#include <string>
#include <vector>

#include "tools/mapset/sample/emitter.h"
#include "tools/mapset/sample/network.h"
#include "tools/mapset/writer/side_files.h"

namespace mapset {

// What the roads leave behind in each place for its own streets.
struct PlaceStreets {
  std::set<std::string> Used;  // street names taken
  std::vector<Line> Through;   // the streets the roads become inside the place, from its centre outwards
};

// Road-number symbols: [0] motorways, [1] trunk roads, [2] primary roads.
using SymbolLists = std::vector<SymbolRecord>[3];

void EmitRoads(const Network& network, const std::vector<Settlement>& places, Emitter& emitter,
               std::vector<PlaceStreets>& streets, SymbolLists& symbols);

// Ramps at motorway junctions and slip roads where main roads meet near places.
void EmitLinkRoads(const Network& network, const std::vector<Settlement>& places, Emitter& emitter, uint64_t seed);

}  // namespace mapset
