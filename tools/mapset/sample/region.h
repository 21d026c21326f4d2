#pragma once
// The size of the invented region for a scale, and the land itself: the
// states of two countries that tile it, their national border and a lake.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapset/sample/geometry.h"
#include "tools/mapset/sample/names.h"

namespace mapset {

// How much a scale asks for. Up to the densest land (8 unless asked
// otherwise) more scale means more places on the same land; beyond it the
// land grows, so that large scales keep realistic densities.
struct RegionPlan {
  double Scale = 1;
  double Density = 1;       // places per area, relative to scale 1
  double Area = 1;          // land area, relative to scale 1
  double CentreLat = 50.0;  // degrees
  double CentreLon = 10.5;  // degrees
  double HalfWidth = 0;     // [m] of the box the land fits in
  double HalfHeight = 0;    // [m]
  int Columns = 3;          // states across
  int Rows = 2;             // states from south to north
};

inline constexpr double kDefaultMaxDensity = 8;
RegionPlan PlanRegion(double scale, double maxDensity = kDefaultMaxDensity);

struct State {
  std::string Name;
  std::string Code;  // e.g. "ML-03"
  Country Nation = Country::Musterland;
  Line Ring;  // outer ring, not closed
  std::vector<Line> Holes;
};

class Land {
public:
  Land(const RegionPlan& plan, uint64_t seed);

  const Frame& Plane() const { return frame_; }
  const std::vector<State>& States() const { return states_; }
  const Line& Coast() const { return coast_; }
  // The national border from the southern to the northern coast, one piece per row of states.
  const std::vector<Line>& Borders() const { return borders_; }
  const Line& Lake() const { return lake_; }
  const std::string& LakeName() const { return lakeName_; }
  Vec2 LakeCentre() const { return lakeCentre_; }
  double LakeRadius() const { return lakeRadius_; }  // [m] largest distance of the shore from its centre
  const RegionPlan& Plan() const { return plan_; }

  // -1 at sea or in the lake, else the index of the state.
  int StateAt(Vec2 p) const;
  bool OnLand(Vec2 p) const { return StateAt(p) >= 0; }
  // On land, and land all round within margin metres.
  bool OnLand(Vec2 p, double margin) const;
  Country NationAt(Vec2 p) const;
  // True when the straight way from a to b stays on land and off the lake.
  bool LandPath(Vec2 a, Vec2 b) const;

private:
  void BuildStates(uint64_t seed);
  void BuildLake(uint64_t seed);
  void Rasterise();
  void FillRing(const Line& ring, int16_t value);

  RegionPlan plan_;
  Frame frame_;
  std::vector<State> states_;
  Line coast_;
  std::vector<Line> borders_;
  Line lake_;
  std::string lakeName_;
  Vec2 lakeCentre_;
  double lakeRadius_ = 0;
  // A raster of the states, for quick place tests.
  double minX_ = 0, minY_ = 0, cell_ = 500;  // [m]
  int nx_ = 0, ny_ = 0;
  std::vector<int16_t> cells_;  // state index, -1 sea, -2 lake
};

}  // namespace mapset
