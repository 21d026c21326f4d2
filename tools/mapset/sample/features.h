#pragma once
// Lines outside the road network: rivers, canals, railways and trams, and
// the countryside's forest tracks, hiking paths, cycleways and rest areas.

#include <string>
#include <vector>

#include "tools/mapset/sample/emitter.h"
#include "tools/mapset/sample/network.h"

namespace mapset {

struct River {
  Line Path;  // from the source downstream
  std::string Name;
};

std::vector<River> EmitWaterways(const Land& land, const std::vector<Settlement>& places, Emitter& emitter,
                                 uint64_t seed);
void EmitRailways(const Land& land, const std::vector<Settlement>& places, Emitter& emitter, uint64_t seed);
void EmitCountryside(const Land& land, const Network& network, const std::vector<Settlement>& places, Emitter& emitter,
                     uint64_t seed);

// Writes a long line as several objects of about pieceLength metres that
// share their end points, all with the same label.
void EmitInPieces(Emitter& emitter, int styleClass, const Line& line, double pieceLength, const Label& label);

}  // namespace mapset
