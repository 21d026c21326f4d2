// Streets of villages, hamlets and lone farms, and the tools shared with towns.
#include "tools/mapset/sample/streets.h"

#include <algorithm>

namespace mapset {

// No header carries this declaration, so a change of the signature must be made in both places or
// linking fails.
void EmitTownStreets(const Settlement& place, StreetKit& kit);  // towns.cpp

// A point outside is dropped and ends the current run; a run of one point is no line and is
// dropped too. In, in, out, in, out, in, in gives two runs of two points. The test is called once
// for each point, in order, which matters when it draws random numbers, as the one for town grids
// does.
std::vector<Line> Runs(const Line& line, const std::function<bool(Vec2)>& inside) {
  std::vector<Line> runs;
  Line current;
  for (const Vec2& p : line) {
    if (inside(p)) {
      current.push_back(p);
    } else {
      if (current.size() >= 2) runs.push_back(current);
      current.clear();
    }
  }
  if (current.size() >= 2) runs.push_back(current);
  return runs;
}

// A caller with a set of its own keeps its names apart from the place's, as the town districts do.
std::string StreetKit::Street(int styleClass, const Line& line, StreetStyle style, std::set<std::string>* used) {
  std::string name = StreetName(random_, style, used != nullptr ? *used : streets_.Used);
  out_.Emit(styleClass, line, {name, {}, {}});
  return name;
}

void StreetKit::Named(int styleClass, const Line& line, const std::string& name) {
  out_.Emit(styleClass, line, {name, {}, {}});
}

// Made of two legs of half the length each, the first out to the side, the second bent a little
// from it. The start stays off the first and last fifth of the street, away from its crossings at
// the ends.
Line StreetKit::Spur(const Line& street, double lengthLo, double lengthHi) {
  Vec2 direction;
  const Vec2 start = PointAlong(street, LineLength(street) * random_.Uniform(0.2, 0.8), &direction);
  const Vec2 side = Perp(direction) * (random_.Chance(0.5) ? 1.0 : -1.0);
  const double length = random_.Uniform(lengthLo, lengthHi);
  const Vec2 bend = start + side * (length * 0.5) + direction * random_.Uniform(-0.15, 0.15) * length;
  return {start, bend, bend + Unit(side + direction * random_.Uniform(-0.4, 0.4)) * (length * 0.5)};
}

void StreetKit::Tracks(Vec2 centre, double radius, int count) {
  for (int k = 0; k < count; ++k) {
    const double angle = random_.Uniform(0, 2 * kPi);
    const Vec2 start = centre + Heading(angle) * (radius * 1.05);
    // At most half a radian off the straight way out, so the track aims away from the place.
    const Vec2 end = start + Heading(angle + random_.Uniform(-0.5, 0.5)) * random_.Uniform(600, 2200);
    const Line track = Smooth(Wander(start, end, 0.18, 60, random_), 1);
    if (random_.Chance(0.15)) {
      Street(kTrack, track, StreetStyle::Path);
    } else {
      Unnamed(kTrack, track);
    }
    // Some tracks fork in the fields.
    if (random_.Chance(0.3)) {
      Vec2 direction;
      const Vec2 fork = PointAlong(track, LineLength(track) * random_.Uniform(0.3, 0.7), &direction);
      // Twice as much sideways as forward: the fork aims about 63 degrees off the track.
      const Vec2 to = fork + Unit(Perp(direction) * (random_.Chance(0.5) ? 1.0 : -1.0) + direction * 0.5) *
                                 random_.Uniform(300, 900);
      Unnamed(kTrack, Smooth(Wander(fork, to, 0.15, 50, random_), 1));
    }
  }
}

namespace {

void VillageStreets(const Settlement& s, StreetKit& kit) {
  Random& random = kit.Rand();
  // A copy, since the main street made below is added for this function only and must not enter
  // the shared list.
  std::vector<Line> through = kit.Streets().Through;
  if (through.empty()) {
    const Vec2 h = Heading(random.Uniform(0, 2 * kPi));
    const Line main = Smooth(Wander(s.At - h * s.Radius, s.At + h * s.Radius, 0.1, 40, random), 2);
    kit.Named(kResidential, main, kit.Streets().Used.insert("Dorfstraße").second ? "Dorfstraße" : "Lange Straße");
    through.push_back(main);
  }
  // One more side street for each full 120 m of radius: 300 m gives 5 to 10.
  const int sides = random.Range(3, 8) + static_cast<int>(s.Radius / 120);
  std::vector<Line> made;
  for (int k = 0; k < sides; ++k) {
    const Line& from = through[random.Below(static_cast<uint32_t>(through.size()))];
    Vec2 direction;
    const double length = LineLength(from);
    // On a road longer than the radius, side streets leave only from its first stretch of about
    // that length.
    const Vec2 start = PointAlong(from, std::min(length, s.Radius) * random.Uniform(0.15, 0.95), &direction);
    const double heading = AngleOf(Perp(direction)) + (random.Chance(0.5) ? kPi : 0) + random.Uniform(-0.3, 0.3);
    Line street = Walk(start, heading, random.Uniform(80, 350), 30, 0.2, random);
    const double roll = random.Unit();
    const int styleClass = roll < 0.78 ? kResidential : roll < 0.9 ? kMinorRoad : kLivingStreet;
    kit.Street(styleClass, street, StreetStyle::Village);
    if (random.Chance(0.2)) {
      const Vec2 end = street.back();
      // Turns off by 1.3 radians, about 74 degrees, to one side or the other.
      Line branch = Walk(end, heading + (random.Chance(0.5) ? 1.3 : -1.3), random.Uniform(60, 220), 30, 0.2, random);
      kit.Street(kResidential, branch, StreetStyle::Village);
    }
    // Moved only now, as the branch still reads the street's end. At least three streets arrive
    // here, so the Pick below always finds one.
    made.push_back(std::move(street));
  }
  for (int k = random.Range(1, 4); k > 0; --k) kit.Unnamed(kService, kit.Spur(random.Pick(made), 25, 90));
  if (random.Chance(0.6)) {
    Line path = Walk(s.At, random.Uniform(0, 2 * kPi), random.Uniform(150, 500), 25, 0.3, random);
    kit.Street(kPath, path, StreetStyle::Path);
  }
  kit.Tracks(s.At, s.Radius, random.Range(2, 5));
}

void HamletStreets(const Settlement& s, StreetKit& kit) {
  Random& random = kit.Rand();
  for (int k = random.Range(1, 2); k > 0; --k) {
    const Line street = Walk(s.At, random.Uniform(0, 2 * kPi), random.Uniform(60, 200), 25, 0.25, random);
    // The first street takes the hamlet's own name if it is still free; a second one finds it used
    // and gets a village street name.
    if (kit.Streets().Used.insert(s.Name).second) {
      kit.Named(random.Chance(0.5) ? kResidential : kMinorRoad, street, s.Name);
    } else {
      kit.Street(kResidential, street, StreetStyle::Village);
    }
  }
  for (int k = random.Range(0, 2); k > 0; --k)
    kit.Unnamed(kService, Walk(s.At, random.Uniform(0, 2 * kPi), random.Uniform(30, 90), 15, 0.3, random));
  kit.Tracks(s.At, s.Radius, random.Range(1, 3));
}

void FarmStreets(const Settlement& s, StreetKit& kit) {
  Random& random = kit.Rand();
  // The yard road carries the farm's name.
  kit.Named(kService, Walk(s.At, random.Uniform(0, 2 * kPi), random.Uniform(60, 180), 20, 0.3, random), s.Name);
  kit.Tracks(s.At, s.Radius, random.Range(1, 2));
}

}  // namespace

// Each place draws from its own seed, so its streets do not depend on how many numbers other
// places have used. The kit keeps references to the local Random, the name lists and the emitter,
// so it must not be kept beyond this call.
void EmitPlaceStreets(const Settlement& place, PlaceStreets& streets, Emitter& emitter) {
  Random random(place.Seed);
  StreetKit kit(emitter, streets, random);
  switch (place.Kind) {
    case PlaceKind::Capital:
    case PlaceKind::City:
    case PlaceKind::Town: EmitTownStreets(place, kit); break;
    case PlaceKind::Village: VillageStreets(place, kit); break;
    case PlaceKind::Hamlet: HamletStreets(place, kit); break;
    case PlaceKind::Dwelling: FarmStreets(place, kit); break;
  }
}

}  // namespace mapset
