// Forests with their tracks and paths, hiking paths, cycleways beside
// country roads and rest areas beside motorways.
#include <algorithm>
#include <set>

#include "tools/mapset/sample/features.h"
#include "tools/mapset/sample/streets.h"

namespace mapset {

namespace {

// Lays two families of parallel cut lines, at right angles to each other, and a few winding paths
// over the forest, and emits the runs selected by the inside test. Unnamed and named pieces differ
// only in their label.
void Forest(const Land& land, Vec2 centre, double radius, Emitter& emitter, Random& random,
            std::set<std::string>& used) {
  const double spacing = random.Uniform(350, 500);  // [m] between the cut lines
  const double angle = random.Uniform(0, kPi);
  const double phase = random.Uniform(0, 2 * kPi);
  // The edge swings between 0.70 and 1.00 of the radius in three lobes, turned by phase; a radius
  // of 2000 m gives an edge between 1400 and 2000 m from the centre.
  auto inside = [&](Vec2 p) {
    const double a = AngleOf(p - centre);
    return Distance(p, centre) < radius * (0.85 + 0.15 * std::sin(3 * a + phase)) && land.OnLand(p);
  };
  // Makes the lines overshoot the forest on all sides. Radius 2000 and spacing 400 give 6: the
  // outermost lines lie 2400 m from the centre, and points at half spacing, from -12 to 12, also
  // reach 2400 m each way.
  const int reach = static_cast<int>(radius / spacing) + 1;
  int number = 1;
  for (int family = 0; family < 2; ++family) {
    const Vec2 along = Heading(angle + family * kPi / 2);
    for (int n = -reach; n <= reach; ++n) {
      Line cut;
      for (int i = -2 * reach; i <= 2 * reach; ++i)
        cut.push_back(centre + Perp(along) * (n * spacing) + along * (i * spacing * 0.5) +
                      Vec2{random.Uniform(-15, 15), random.Uniform(-15, 15)});
      for (const Line& run : Runs(cut, inside)) {
        if (random.Chance(0.2)) {
          emitter.Emit(kTrack, run, {"Schneise " + std::to_string(number++), {}, {}});
        } else {
          emitter.Emit(kTrack, run);
        }
      }
    }
  }
  for (int k = random.Range(2, 5); k > 0; --k) {
    // 0.6 stays below the narrowest edge of 0.70, so a path starts within the forest's outline.
    const Vec2 start = centre + Heading(random.Uniform(0, 2 * kPi)) * random.Uniform(0, radius * 0.6);
    const Line path = Walk(start, random.Uniform(0, 2 * kPi), random.Uniform(600, 2000), 40, 0.3, random);
    for (const Line& run : Runs(path, inside)) {
      if (random.Chance(0.3)) {
        emitter.Emit(kPath, run, {StreetName(random, StreetStyle::Path, used), {}, {}});
      } else {
        emitter.Emit(kPath, run);
      }
    }
  }
}

}  // namespace

// All draws come from one random sequence, so adding, removing or reordering a draw changes
// everything generated after it for the same seed.
void EmitCountryside(const Land& land, const Network& network, const std::vector<Settlement>& places, Emitter& emitter,
                     uint64_t seed) {
  Random random = Random::For(seed, 60);
  const RegionPlan& plan = land.Plan();
  std::set<std::string> used;  // forest path names repeat across the land, but not within one run of the tool

  PointGrid towns(-plan.HalfWidth - 1, -plan.HalfHeight - 1, plan.HalfWidth + 1, plan.HalfHeight + 1, 8000);
  for (size_t i = 0; i < places.size(); ++i)
    if (places[i].Kind <= PlaceKind::Village) towns.Add(places[i].At, static_cast<int>(i));
  const double landArea = kPi * plan.HalfWidth * plan.HalfHeight * 0.8 / 1e6;  // [km²]
  // Half sides of 100 km give about 25133 km² and so 63 forests at density 1; density 4 only
  // doubles that, to 126, because of the root.
  const int forests = std::max(2, static_cast<int>(std::lround(landArea / 400 * std::sqrt(plan.Density))));
  // Only a placed forest raises f. The limit of 20 attempts per wanted forest ends the search on
  // crowded land, with fewer forests.
  for (int f = 0, attempts = 0; f < forests && attempts < forests * 20; ++attempts) {
    const Vec2 centre{random.Uniform(-plan.HalfWidth, plan.HalfWidth),
                      random.Uniform(-plan.HalfHeight, plan.HalfHeight)};
    const double radius = random.Uniform(1500, 3500);
    if (!land.OnLand(centre, 2000)) continue;
    bool clear = true;
    // The search reaches 9000 m past the forest, which covers the 500 m gap plus a place radius of
    // up to 8500 m. A larger place could be missed.
    towns.Near(centre, radius + 9000, [&](int id, Vec2 q) {
      if (Distance(centre, q) < radius + places[static_cast<size_t>(id)].Radius + 500) clear = false;
    });
    if (!clear) continue;
    Forest(land, centre, radius, emitter, random, used);
    ++f;
  }

  // Hiking paths from some villages up into the hills.
  for (const Settlement& s : places) {
    // The chance is drawn for villages only, so other places do not use up random numbers here.
    if (s.Kind != PlaceKind::Village || !random.Chance(0.1)) continue;
    const Vec2 start = s.At + Heading(random.Uniform(0, 2 * kPi)) * (s.Radius + 100);
    const Line path = Walk(start, random.Uniform(0, 2 * kPi), random.Uniform(1000, 4000), 60, 0.25, random);
    emitter.Emit(kPath, path, {StreetName(random, StreetStyle::Path, used), {}, {}});
  }

  for (const Road& road : network.Roads) {
    const double length = LineLength(road.Path);
    // A junction that belongs to no place has a negative Place and counts as radius 0.
    auto radiusAt = [&](int junction) {
      const int place = network.Junctions[static_cast<size_t>(junction)].Place;
      return place >= 0 ? places[static_cast<size_t>(place)].Radius : 0.0;
    };
    // Cycleways beside a fifth of the secondary roads, between the places.
    if (road.Class == kSecondary && random.Chance(0.2)) {
      // Starts and ends 200 m outside the places: a road of 5000 m between radii of 800 and 600
      // leaves 1000 to 4200. Where places nearly touch, to can fall below from, and the length
      // test drops the cycleway.
      const double from = radiusAt(road.From) + 200, to = length - radiusAt(road.To) - 200;
      if (to - from > 1000) {
        Label label;
        if (random.Chance(0.3)) {
          const int a = network.Junctions[static_cast<size_t>(road.From)].Place;
          const int b = network.Junctions[static_cast<size_t>(road.To)].Place;
          label.Name = "Radweg " + places[static_cast<size_t>(a)].Name + "\u2013" + places[static_cast<size_t>(b)].Name;
        }
        EmitInPieces(emitter, kCycleway, Offset(SubLine(road.Path, from, to), 18), 3000, label);
      }
    }
    // A rest area on each side of long motorways.
    if (road.Class == kMotorway && length > 30000) {
      static const std::vector<std::string> kNames = {"Rastplatz Eichholz", "Rastplatz Am Hang",
                                                      "Rastanlage Lindenhöhe", "Parkplatz Fuchsbau",
                                                      "Rastplatz Mühlenberg"};
      // Picked before the loop over the sides, so both halves of the rest area share the name.
      const std::string name = random.Pick(kNames);
      // On more than 30000 m this keeps at least 9000 m to either end, so the points 450 m before
      // and after mid lie on the road.
      const double mid = length * random.Uniform(0.3, 0.7);
      for (double side : {60.0, -60.0}) {
        Line loop = Offset(SubLine(road.Path, mid - 300, mid + 300), side);
        loop.insert(loop.begin(), PointAlong(road.Path, mid - 450));
        loop.push_back(PointAlong(road.Path, mid + 450));
        emitter.Emit(kService, loop, {name, {}, {}});
      }
    }
  }
}

}  // namespace mapset
