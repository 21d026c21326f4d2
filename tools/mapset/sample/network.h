#pragma once
// The road network between places: motorways between cities, trunk roads
// from towns to cities, primary roads between towns, secondary and tertiary
// roads between villages, small roads to hamlets and farms.

#include <string>
#include <vector>

#include "tools/mapset/sample/classes.h"
#include "tools/mapset/sample/settlements.h"

namespace mapset {

// A place where roads meet: the centre of a place, a motorway interchange
// beside a city, or a motorway junction beside a town.
struct Junction {
  Vec2 At;
  int Place = -1;  // settlement, or -1
  bool Motorway = false;
};

struct Road {
  int From = -1, To = -1;  // junctions
  int Class = kMinorRoad;
  Line Path;        // from From to To
  std::string Ref;  // road number, e.g. "B 27"; may be empty
  Country Nation = Country::Musterland;
  bool Feeder = false;  // leads from a place to its motorway junction
  // The piece inside the place at this end is the street of an earlier road
  // from about the same direction: the road joins that street at the edge
  // of the built-up area instead of crossing the place on a way of its own.
  bool SharedFrom = false, SharedTo = false;
};

// [m] of a road inside the place at its end: written as a street of the place.
double InnerStreetLength(const Settlement& place);

// A junction on a motorway between its ends, where a town's feeder road
// joins it; the motorway's object stays whole.
struct Tap {
  int Road = -1;
  double Along = 0;  // [m] from the road's start
  int Junction = -1;
};

struct Network {
  std::vector<Junction> Junctions;  // the first ones are the places, in their order
  std::vector<Road> Roads;
  std::vector<Tap> Taps;
  std::vector<std::vector<int>> RoadsAt;  // per junction, the roads that end there
};

Network BuildNetwork(const Land& land, std::vector<Settlement>& places, uint64_t seed);

// Pairs (i < j) of points that are close neighbours: among the k nearest of
// one of them, within maxDistance, and with no third candidate nearer to both.
std::vector<std::pair<int, int>> NeighbourPairs(const std::vector<Vec2>& points, int k, double maxDistance);

// The road number text of a route number for a class and country; empty
// where the country gives that class no numbers.
std::string RoadRef(int roadClass, int number, Country nation);

}  // namespace mapset
