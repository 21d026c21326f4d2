// Rivers that wind from the hills to the coast, their tributaries, and
// canals between them.
#include <algorithm>
#include <set>

#include "tools/mapset/sample/features.h"

namespace mapset {

namespace {

double Wrap(double angle) {
  while (angle > kPi) angle -= 2 * kPi;
  while (angle < -kPi) angle += 2 * kPi;
  return angle;
}

// A river walking towards target, meandering; it ends where it leaves the
// land (at the coast or the lake), or at the target when reach is set.
Line Meander(const Land& land, Vec2 source, Vec2 target, bool reach, Random& random) {
  constexpr double kStep = 150;  // [m]
  Line path{source};
  Vec2 at = source;
  double heading = AngleOf(target - at);
  // The heading swings about the way to the target: regular meanders of a
  // changing wavelength plus a slow drift. Bounded, so bends never close into loops.
  double phase = random.Uniform(0, 2 * kPi), drift = 0;
  double wavelength = random.Uniform(1500, 4000);  // [m]
  const int limit = static_cast<int>(4 * Distance(source, target) / kStep) + 20;
  for (int k = 0; k < limit; ++k) {
    phase += 2 * kPi * kStep / wavelength;
    if (random.Chance(0.02)) wavelength = random.Uniform(1500, 4000);
    drift = std::clamp(0.9 * drift + random.Uniform(-0.15, 0.15), -0.5, 0.5);
    heading = Wrap(AngleOf(target - at) + std::clamp(0.75 * std::sin(phase) + drift, -1.3, 1.3));
    at = at + Heading(heading) * kStep;
    path.push_back(at);
    if (reach && Distance(at, target) < kStep * 1.5) {
      path.push_back(target);
      break;
    }
    if (!land.OnLand(at) && k > 10) {
      // Out into the sea for a little: the mouth.
      for (int m = 0; m < 4; ++m) path.push_back(at = at + Heading(heading) * kStep);
      break;
    }
  }
  return Smooth(path, 1);
}

Vec2 RandomLandPoint(const Land& land, double margin, Random& random) {
  const RegionPlan& plan = land.Plan();
  for (int attempt = 0; attempt < 500; ++attempt) {
    const Vec2 p{random.Uniform(-plan.HalfWidth, plan.HalfWidth), random.Uniform(-plan.HalfHeight, plan.HalfHeight)};
    if (land.OnLand(p, margin)) return p;
  }
  return {};
}

}  // namespace

void EmitInPieces(Emitter& emitter, int styleClass, const Line& line, double pieceLength, const Label& label) {
  const double length = LineLength(line);
  const int pieces = std::max(1, static_cast<int>(std::ceil(length / pieceLength)));
  for (int k = 0; k < pieces; ++k)
    emitter.Emit(styleClass, SubLine(line, length * k / pieces, length * (k + 1) / pieces), label);
}

std::vector<River> EmitWaterways(const Land& land, const std::vector<Settlement>& places, Emitter& emitter,
                                 uint64_t seed) {
  Random random = Random::For(seed, 40);
  const RegionPlan& plan = land.Plan();
  const double side = std::sqrt(plan.Area);
  std::vector<River> rivers;
  std::set<std::string> names;
  auto uniqueName = [&](bool large) {
    for (int k = 0; k < 50; ++k) {
      std::string n = RiverName(random, large);
      if (names.insert(n).second) return n;
    }
    return RiverName(random, false) + " " + std::to_string(names.size());
  };

  const int mains = std::max(2, static_cast<int>(std::lround(3 * side)));
  for (int m = 0; m < mains; ++m) {
    const Vec2 source = RandomLandPoint(land, 20000, random);
    const Vec2 direction = Heading(random.Uniform(0, 2 * kPi));
    // The coast point nearest to the ray from the source in that direction.
    Vec2 target = source + direction * (plan.HalfWidth * 2);
    double best = 1e300;
    for (const Vec2& q : land.Coast()) {
      const double t = Dot(q - source, direction);
      const double off = Norm(q - source - direction * t);
      if (t > 0 && off < best) best = off, target = q;
    }
    rivers.push_back({Meander(land, source, target, false, random), uniqueName(true)});
  }
  const size_t mainCount = rivers.size();
  for (size_t m = 0; m < mainCount; ++m) {
    for (int t = random.Range(2, 4) * static_cast<int>(std::ceil(side)); t > 0; --t) {
      const Line& stem = rivers[m].Path;
      const Vec2 join = PointAlong(stem, LineLength(stem) * random.Uniform(0.1, 0.85));
      const Vec2 source = join + Heading(random.Uniform(0, 2 * kPi)) * random.Uniform(12000, 40000);
      if (!land.OnLand(source, 3000)) continue;
      rivers.push_back({Meander(land, source, join, true, random), uniqueName(false)});
    }
  }
  for (const River& r : rivers) EmitInPieces(emitter, kRiver, r.Path, 9000, {r.Name, {}, {}});

  // Canals join two rivers where they come close.
  const int canals = 1 + static_cast<int>(std::lround(0.5 * plan.Area));
  int made = 0;
  for (int attempt = 0; attempt < canals * 6 && made < canals; ++attempt) {
    const size_t a = random.Below(static_cast<uint32_t>(rivers.size()));
    const size_t b = random.Below(static_cast<uint32_t>(rivers.size()));
    if (a == b) continue;
    const Vec2 pa = PointAlong(rivers[a].Path, LineLength(rivers[a].Path) * random.Uniform(0.2, 0.8));
    double along = 0;
    const double d = DistanceToLine(rivers[b].Path, pa, &along);
    if (d < 8000 || d > 45000) continue;
    const Vec2 pb = PointAlong(rivers[b].Path, along);
    if (!land.LandPath(pa, pb)) continue;
    const Line canal = Smooth(Wander(pa, pb, 0.025, 1500, random), 3);
    EmitInPieces(emitter, kCanal, canal, 8000, {rivers[a].Name + "-" + rivers[b].Name + "-Kanal", {}, {}});
    ++made;
  }
  if (made == 0 && !places.empty()) {
    // A harbour canal from the capital, so the layer is never empty.
    const Vec2 from = places[0].At;
    const Vec2 to = from + Heading(random.Uniform(0, 2 * kPi)) * (places[0].Radius + 6000);
    EmitInPieces(emitter, kCanal, Smooth(Wander(from, to, 0.02, 800, random), 2), 8000,
                 {PlaceAdjective(places[0].Name) + " Kanal", {}, {}});
  }

  // Cycle routes follow stretches of the large rivers.
  for (size_t m = 0; m < mainCount; ++m) {
    const double length = LineLength(rivers[m].Path);
    if (length < 15000) continue;
    const double from = length * random.Uniform(0, 0.4);
    const Line route = Offset(
        Resample(SubLine(rivers[m].Path, from, std::min(length, from + random.Uniform(20000, 45000))), 300), 70);
    EmitInPieces(emitter, kCycleway, route, 5000, {rivers[m].Name + "-Radweg", {}, {}});
  }
  return rivers;
}

}  // namespace mapset
