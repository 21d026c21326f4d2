/*
 * Scatters the places of the region by trial: random points are drawn, and one is kept when it
 * lies far enough inside the land, off the lake and clear of the places already kept. Capitals
 * come first, then the kinds of kRules in turn, so large places claim their room before small ones
 * fill the gaps. The PointGrid holds each place's index in the list, which lets the distance test
 * look at neighbours only. Names and per-place seeds follow in a second pass, from random streams
 * of their own.
 */
#include "tools/mapset/sample/settlements.h"

#include <algorithm>
#include <cmath>

namespace mapset {

namespace {

struct KindRule {
  PlaceKind Kind;
  double Count;       // at scale 1
  double DensityPow;  // how the count follows the plan's density (1: in proportion)
  double Spacing;     // [m] least distance to any other place at density 1
  int64_t PopLo, PopHi;
};

const KindRule kRules[] = {
    {PlaceKind::City, 8, 0.6, 30000, 80000, 260000}, {PlaceKind::Town, 45, 1.0, 9000, 8000, 40000},
    {PlaceKind::Village, 260, 1.0, 2600, 300, 3000}, {PlaceKind::Hamlet, 300, 1.0, 1300, 20, 200},
    {PlaceKind::Dwelling, 80, 1.0, 700, 2, 15},
};

// Grows with the root of the population, so the people per area stay the same: 10000 give 1100 m.
// A hamlet of 20 would get 49 m and is lifted to 90.
double RadiusOf(PlaceKind kind, int64_t population) {
  const double r = 11.0 * std::sqrt(static_cast<double>(population));
  switch (kind) {
    case PlaceKind::Dwelling: return 60;
    case PlaceKind::Hamlet: return std::max(90.0, r);
    default: return r;
  }
}

}  // namespace

PointGrid::PointGrid(double minX, double minY, double maxX, double maxY, double cell)
    : minX_(minX), minY_(minY), cell_(cell) {
  nx_ = static_cast<int>((maxX - minX) / cell) + 1;
  ny_ = static_cast<int>((maxY - minY) / cell) + 1;
  cells_.resize(static_cast<size_t>(nx_) * ny_);
}

// Clamping puts points beyond the grid into its edge cells. Near clamps its search range the same
// way, so such points are still found.
int PointGrid::Column(double x) const { return std::clamp(static_cast<int>((x - minX_) / cell_), 0, nx_ - 1); }
int PointGrid::Row(double y) const { return std::clamp(static_cast<int>((y - minY_) / cell_), 0, ny_ - 1); }

void PointGrid::Add(Vec2 p, int id) { cells_[static_cast<size_t>(Row(p.Y)) * nx_ + Column(p.X)].push_back({p, id}); }

std::vector<Settlement> PlaceSettlements(const Land& land, uint64_t seed) {
  const RegionPlan& plan = land.Plan();
  const double margin = plan.HalfWidth + plan.HalfHeight;
  PointGrid grid(-margin, -margin, margin, margin, 4000);
  std::vector<Settlement> places;

  auto farFromOthers = [&](Vec2 p, double radius, double spacing) {
    bool free = true;
    grid.Near(p, spacing + 7000, [&](int id, Vec2 q) {
      const Settlement& other = places[static_cast<size_t>(id)];
      if (Distance(p, q) < std::max(spacing, radius + other.Radius + 400)) free = false;
    });
    return free && Distance(p, land.LakeCentre()) > land.LakeRadius() + radius + 1500;
  };
  auto add = [&](Settlement s) {
    // The id is the index the place is about to get, so this has to come before the push.
    grid.Add(s.At, static_cast<int>(places.size()));
    places.push_back(std::move(s));
  };
  Random random = Random::For(seed, 10);
  // Below scale 1 the large places shrink too, so that small sets stay small.
  const double bigFactor = std::sqrt(std::clamp(plan.Scale, 0.01, 1.0));
  auto randomPoint = [&] {
    return Vec2{random.Uniform(-plan.HalfWidth, plan.HalfWidth), random.Uniform(-plan.HalfHeight, plan.HalfHeight)};
  };

  // A capital for each country, as deep inside its land as can be found.
  for (Country nation : {Country::Musterland, Country::Ranovien}) {
    Vec2 best;
    double bestMargin = -1;
    for (int attempt = 0; attempt < 400; ++attempt) {
      const Vec2 p = randomPoint();
      if (land.NationAt(p) != nation || !land.OnLand(p)) continue;
      double m = 0;
      // Depth grows in steps of 5 km up to 60 km while OnLand holds with the next step as its
      // margin and the points that far east and west are in the same country. As bestMargin starts
      // at -1, a point of depth 0 can still win.
      while (m < 60000 && land.OnLand(p, m + 5000) && land.NationAt(p + Vec2{m + 5000, 0}) == nation &&
             land.NationAt(p - Vec2{m + 5000, 0}) == nation)
        m += 5000;
      if (m > bestMargin && farFromOthers(p, 7000, 60000)) best = p, bestMargin = m;
    }
    if (bestMargin < 0) continue;
    Settlement s;
    s.Kind = PlaceKind::Capital;
    s.At = best;
    s.Population = static_cast<int64_t>(
        (nation == Country::Musterland ? random.Range(450000, 900000) : random.Range(200000, 400000)) * bigFactor);
    s.Radius = RadiusOf(s.Kind, s.Population);
    s.Nation = nation;
    add(std::move(s));
  }

  for (const KindRule& rule : kRules) {
    const double rate = std::pow(plan.Density, rule.DensityPow);
    // However small the scale, at least 2 cities and 4 of each other kind are wanted.
    const int wanted = std::max(rule.Kind == PlaceKind::City ? 2 : 4,
                                static_cast<int>(std::lround(rule.Count * plan.Area * rate)));
    // Denser plans move places together: at a rate of 4, towns may stand 4500 m apart instead of
    // 9000. A rate below 1 does not widen the spacing.
    const double spacing = rule.Spacing / std::sqrt(std::max(rate, 1.0));
    int placed = 0;
    // With 40 tries for each wanted place the loop ends even on crowded land, where the count may
    // fall short.
    for (int attempt = 0; attempt < wanted * 40 && placed < wanted; ++attempt) {
      Settlement s;
      s.Kind = rule.Kind;
      s.At = randomPoint();
      s.Population = random.Range(static_cast<int>(rule.PopLo), static_cast<int>(rule.PopHi));
      if (rule.Kind == PlaceKind::City)
        s.Population = static_cast<int64_t>(static_cast<double>(s.Population) * bigFactor);
      s.Radius = RadiusOf(rule.Kind, s.Population);
      if (!land.OnLand(s.At, s.Radius + 1500) || !farFromOthers(s.At, s.Radius, spacing)) continue;
      s.Nation = land.NationAt(s.At);
      add(std::move(s));
      ++placed;
    }
  }

  // Names: unique German names; Ranovien's places also have their official name.
  std::set<std::string> used;
  // The streams are keyed by the index, so the draws for one place do not shift those of the next.
  for (size_t i = 0; i < places.size(); ++i) {
    Settlement& s = places[i];
    s.Seed = Random::For(seed, 11, i).Next();
    Random naming = Random::For(seed, 12, i);
    // Names repeat across a country once the stock runs low; small places
    // give up looking for a name of their own sooner.
    const int patience = s.Kind >= PlaceKind::Village ? 20 : 200;
    for (int attempt = 0;; ++attempt) {
      s.Name = GermanPlaceName(naming);
      if (used.insert(s.Name).second || attempt >= patience) break;
    }
    if (s.Nation == Country::Ranovien) {
      s.LocalName = SlavicPlaceName(naming);
    } else if (s.At.X > plan.HalfWidth * 0.15 && naming.Chance(0.5)) {
      // The eastern strip of Musterland speaks a minority language too.
      s.MinorityName = SlavicPlaceName(naming);
    }
    if (s.Kind != PlaceKind::Dwelling && naming.Chance(0.08) && OldSpelling(s.Name) != s.Name)
      s.OldName = OldSpelling(s.Name);
  }
  return places;
}

}  // namespace mapset
