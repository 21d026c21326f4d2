#pragma once
// The places of the region: capitals, cities, towns, villages, hamlets and
// lone farms, spread over the land at the densities of the plan.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapset/sample/region.h"

namespace mapset {

enum class PlaceKind { Capital, City, Town, Village, Hamlet, Dwelling };

struct Settlement {
  PlaceKind Kind = PlaceKind::Village;
  Vec2 At;            // centre
  double Radius = 0;  // [m] of the built-up area
  Country Nation = Country::Musterland;
  int64_t Population = 0;
  std::string Name;          // German name (UTF-8)
  std::string LocalName;     // official name in Ranovien, else empty
  std::string MinorityName;  // name in the minority language of Musterland's east, else empty
  std::string OldName;       // older spelling, for a few places
  uint64_t Seed = 0;         // of everything built inside the place
  int Node = -1;             // its junction in the road network
};

// Places in the order capitals, cities, towns, villages, hamlets, farms.
std::vector<Settlement> PlaceSettlements(const Land& land, uint64_t seed);

// Finds points near a position quickly.
class PointGrid {
public:
  PointGrid(double minX, double minY, double maxX, double maxY, double cell);
  void Add(Vec2 p, int id);
  // Calls visit(id, point) for every point within radius of p.
  template <class Visit>
  void Near(Vec2 p, double radius, Visit&& visit) const {
    const int c0 = Column(p.X - radius), c1 = Column(p.X + radius);
    const int r0 = Row(p.Y - radius), r1 = Row(p.Y + radius);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        for (const auto& [q, id] : cells_[static_cast<size_t>(r) * nx_ + c])
          if (Distance(p, q) <= radius) visit(id, q);
  }

private:
  int Column(double x) const;
  int Row(double y) const;
  double minX_, minY_, cell_;
  int nx_, ny_;
  std::vector<std::vector<std::pair<Vec2, int>>> cells_;
};

}  // namespace mapset
