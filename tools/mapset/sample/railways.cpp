// Main railway lines between the cities, branch lines to some towns.
#include <algorithm>

#include "tools/mapset/sample/features.h"

namespace mapset {

// Joins capitals and cities by rail, then ties in a share of the towns; each track is a wandering,
// smoothed line written in pieces. The points run parallel to stations, so an index from
// NeighbourPairs leads through stations back to places. All tracks draw on one random sequence, so
// adding or reordering one changes those after it.
void EmitRailways(const Land& land, const std::vector<Settlement>& places, Emitter& emitter, uint64_t seed) {
  Random random = Random::For(seed, 50);
  std::vector<int> stations;
  std::vector<Vec2> points;
  for (size_t i = 0; i < places.size(); ++i) {
    const PlaceKind kind = places[i].Kind;
    if (kind == PlaceKind::Capital || kind == PlaceKind::City) {
      stations.push_back(static_cast<int>(i));
      points.push_back(places[i].At);
    }
  }
  auto line = [&](int a, int b) {
    const Settlement& sa = places[static_cast<size_t>(a)];
    const Settlement& sb = places[static_cast<size_t>(b)];
    const Line track = Smooth(Wander(sa.At, sb.At, 0.04, 1500, random), 3);
    EmitInPieces(emitter, kRailway, track, 6000, {"Bahnstrecke " + sa.Name + "\u2013" + sb.Name, {}, {}});
  };
  for (auto [i, j] : NeighbourPairs(points, 4, 220000)) {
    const int a = stations[static_cast<size_t>(i)], b = stations[static_cast<size_t>(j)];
    if (land.LandPath(places[static_cast<size_t>(a)].At, places[static_cast<size_t>(b)].At)) line(a, b);
  }
  // Branch lines from about a third of the towns to the nearest station.
  for (size_t t = 0; t < places.size(); ++t) {
    if (places[t].Kind != PlaceKind::Town || !random.Chance(0.35)) continue;
    int best = -1;
    // The start value is the limit: a station 50 km away or farther is never chosen.
    double bestDistance = 50000;
    for (int s : stations) {
      const double d = Distance(places[t].At, places[static_cast<size_t>(s)].At);
      if (d < bestDistance && land.LandPath(places[t].At, places[static_cast<size_t>(s)].At))
        best = s, bestDistance = d;
    }
    if (best < 0) continue;
    line(static_cast<int>(t), best);
    // The joined town counts as a station for the towns after it, so branches can chain.
    stations.push_back(static_cast<int>(t));
  }
}

}  // namespace mapset
