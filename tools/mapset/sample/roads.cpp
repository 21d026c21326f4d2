/*
 * Writes the roads and their links as map objects. EmitRoads takes each road once, cuts off the
 * streets at its ends, names them, and writes the rest in sections that may carry number symbols.
 * On the way it fills the list of used names and through streets for each place, in the order of
 * places, and the symbol lists. EmitLinkRoads only reads the network and works outwards from its
 * junctions, using DirectionFrom to see how roads leave them.
 */
#include "tools/mapset/sample/roads.h"

#include <algorithm>

namespace mapset {

namespace {

// [m] longest section of country road written as one object, by class.
double SectionLength(int roadClass) { return roadClass == kMotorway ? 8000 : roadClass <= kPrimary ? 5000 : 3000; }

// [m] between two road-number symbols, by class (motorway, trunk, primary).
constexpr double kSymbolSpacing[3] = {22000, 14000, 9000};

// The name a road takes inside a place: after the place it leads to.
std::string InnerName(const Settlement& here, const Junction& other, const std::vector<Settlement>& places,
                      PlaceStreets& streets, Random& random) {
  // The choices stand in order of preference, and the first one still free in this place is taken
  // and marked as used. So a second road towards the same place gets the "Alte" form, and a third
  // the "Weg".
  std::vector<std::string> choices;
  if (here.Kind == PlaceKind::Village && !streets.Used.count("Hauptstraße")) choices.emplace_back("Hauptstraße");
  if (here.Kind == PlaceKind::Hamlet) choices.push_back(here.Name);  // hamlets often name their road after themselves
  if (other.Place >= 0) {
    const std::string adjective = PlaceAdjective(places[static_cast<size_t>(other.Place)].Name);
    choices.push_back(adjective + " Straße");
    choices.push_back("Alte " + adjective + " Straße");
    choices.push_back(adjective + " Weg");
  } else {
    choices.emplace_back("Autobahnzubringer");
  }
  for (const std::string& c : choices)
    if (streets.Used.insert(c).second) return c;
  // With every choice taken, a general town street name is drawn instead.
  return StreetName(random, StreetStyle::Town, streets.Used);
}

// Gives the point at a distance from the junction along the road, and the direction leading away
// from the junction there. The junction must be one of the road's two ends: whatever is not From
// is treated as To, where the path arrives, so the distance is taken from the far end and the
// direction turned round.
Vec2 DirectionFrom(const Road& road, int junction, double distance, Vec2* at) {
  const double length = LineLength(road.Path);
  Vec2 direction;
  if (road.From == junction) {
    *at = PointAlong(road.Path, distance, &direction);
    return direction;
  }
  *at = PointAlong(road.Path, length - distance, &direction);
  return direction * -1.0;
}

}  // namespace

void EmitRoads(const Network& network, const std::vector<Settlement>& places, Emitter& emitter,
               std::vector<PlaceStreets>& streets, SymbolLists& symbols) {
  streets.resize(places.size());
  Random random(0x5EED);
  for (const Road& road : network.Roads) {
    const double length = LineLength(road.Path);
    const Junction& from = network.Junctions[static_cast<size_t>(road.From)];
    const Junction& to = network.Junctions[static_cast<size_t>(road.To)];
    auto inner = [&](const Junction& j) {
      return j.Place < 0 ? 0.0 : InnerStreetLength(places[static_cast<size_t>(j.Place)]);
    };
    double cutA = inner(from), cutB = inner(to);
    // Too little is left between the two places, so the end keeps no street of its own. With 1000
    // m and streets of 600 and 500 m, the first keeps 600 m and the other 400 m become country
    // road.
    if (cutA + cutB > length - 100) cutB = 0, cutA = std::min(cutA, length);

    auto innerPiece = [&](const Junction& here, const Junction& other, Line piece) {
      const Settlement& s = places[static_cast<size_t>(here.Place)];
      PlaceStreets& ps = streets[static_cast<size_t>(here.Place)];
      const std::string name = InnerName(s, other, places, ps, random);
      // The piece is written before the next line moves it away. It must already run from the
      // place's centre outwards, as Through expects.
      emitter.Emit(road.Class, piece, {name, road.Ref, {}});
      ps.Through.push_back(std::move(piece));
    };
    // A shared street was written with the road that opened it.
    if (cutA > 0 && !road.SharedFrom) innerPiece(from, to, SubLine(road.Path, 0, cutA));
    if (cutB > 0 && !road.SharedTo) {
      Line piece = SubLine(road.Path, length - cutB, length);
      std::reverse(piece.begin(), piece.end());
      innerPiece(to, from, std::move(piece));
    }

    const double outerLength = length - cutA - cutB;
    // The street at the start has used up the whole road.
    if (outerLength < 1) continue;
    // Equal sections rather than full ones with a short rest: 12 km of primary road at 5 km at
    // most become three of 4 km.
    const int sections = std::max(1, static_cast<int>(std::ceil(outerLength / SectionLength(road.Class))));
    // Some small roads between villages carry an old name.
    std::string name;
    if (road.Ref.empty() && road.Class >= kTertiary && random.Chance(0.12)) {
      static const std::vector<std::string> kOld = {"Alte Poststraße", "Mühlweg",   "Kirchweg",    "Salzstraße",
                                                    "Alte Heerstraße", "Viehtrift", "Hohe Straße", "Sandweg"};
      name = random.Pick(kOld);
    }
    const int list = road.Class - kMotorway;
    const bool symbolic = !road.Ref.empty() && list >= 0 && list < 3;
    // The first symbol stands half a spacing in, or halfway along a shorter road. A primary road
    // with 20 km outside the places gets symbols at 4.5 and 13.5 km. The huge value keeps the loop
    // below from running for other roads.
    double nextSymbol = symbolic ? std::min(kSymbolSpacing[list] / 2, outerLength / 2) : 1e300;
    for (int k = 0; k < sections; ++k) {
      const double a = cutA + outerLength * k / sections, b = cutA + outerLength * (k + 1) / sections;
      const int64_t id = emitter.Emit(road.Class, SubLine(road.Path, a, b), {name, road.Ref, {}});
      // The symbol distance counts from the end of the first inner street but b from the start of
      // the road, hence the subtraction. The distance carries over between sections, so spacing
      // does not restart at each cut.
      for (; nextSymbol < b - cutA && id >= 0; nextSymbol += kSymbolSpacing[list]) {
        SymbolRecord s;
        s.Id = id;
        s.Kind = KindWord(road.Class);
        s.SymbolClass = road.Class;
        s.Along = static_cast<int64_t>(cutA + nextSymbol);
        s.RoadName = emitter.Store(name.empty() ? road.Ref : name);
        s.Country = road.Nation == Country::Musterland ? "ML" : "RV";
        s.Text = road.Ref;
        s.At = emitter.Plane().ToGeo(PointAlong(road.Path, cutA + nextSymbol));
        symbols[list].push_back(std::move(s));
      }
    }
  }
}

void EmitLinkRoads(const Network& network, const std::vector<Settlement>& places, Emitter& emitter, uint64_t seed) {
  Random random = Random::For(seed, 30);
  // Motorway interchanges beside cities: ramps from each motorway to the
  // feeder road, and curves between the motorways that meet there.
  for (size_t j = places.size(); j < network.Junctions.size(); ++j) {
    // Junctions from places.size() on belong to no place; the lower ones share their index with
    // the place, which the slip roads below rely on.
    const Vec2 at = network.Junctions[j].At;
    std::vector<Vec2> motorways, feeders;
    for (int r : network.RoadsAt[j]) {
      Vec2 ignored;
      const Road& road = network.Roads[static_cast<size_t>(r)];
      (road.Class == kMotorway ? motorways : feeders).push_back(DirectionFrom(road, static_cast<int>(j), 0, &ignored));
    }
    for (const Tap& tap : network.Taps) {
      if (tap.Junction != static_cast<int>(j)) continue;
      Vec2 direction;
      PointAlong(network.Roads[static_cast<size_t>(tap.Road)].Path, tap.Along, &direction);
      // A tapped motorway runs through the junction instead of ending there, so it leaves in both
      // directions.
      motorways.push_back(direction);
      motorways.push_back(direction * -1.0);
    }
    for (const Vec2& f : feeders) {
      for (const Vec2& m : motorways) {
        // One ramp on each side of every pair: a through motorway with one feeder gets 2
        // directions by 2 sides, four ramps.
        for (double side : {1.0, -1.0}) {
          const Vec2 start = at + m * 450 + Perp(m) * (side * 22);
          const Vec2 end = at + f * 260 + Perp(f) * (side * 14);
          emitter.Emit(kMotorwayLink, Curve(start, at + (m + f) * 110 + Perp(m) * (side * 40), end, 10));
        }
      }
    }
    // Directions more than about 154 degrees apart are skipped, as they are mostly the two halves
    // of one motorway and need no curve.
    for (size_t a = 0; a < motorways.size(); ++a)
      for (size_t b = a + 1; b < motorways.size(); ++b)
        if (Dot(motorways[a], motorways[b]) > -0.9)
          emitter.Emit(kMotorwayLink, Curve(at + motorways[a] * 700, at + (motorways[a] + motorways[b]) * 60,
                                            at + motorways[b] * 700, 14));
  }

  // Slip roads between two main roads just outside a place.
  bool made[4] = {false, false, false, false};  // link classes 34 to 37
  // The first pass draws by chance and gives each road at most one link as the first of a pair.
  // The second drops the chance, admits minor roads and flatter or sharper angles, and stops for a
  // class once it has one link.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t p = 0; p < places.size(); ++p) {
      const Settlement& s = places[p];
      const std::vector<int>& at = network.RoadsAt[p];
      const double chance = s.Kind == PlaceKind::Capital || s.Kind == PlaceKind::City ? 0.8
                            : s.Kind == PlaceKind::Town                               ? 0.6
                            : s.Kind == PlaceKind::Village                            ? 0.25
                                                                                      : 0.1;
      for (size_t a = 0; a < at.size(); ++a) {
        for (size_t b = a + 1; b < at.size(); ++b) {
          const Road& ra = network.Roads[static_cast<size_t>(at[a])];
          const Road& rb = network.Roads[static_cast<size_t>(at[b])];
          // A smaller number is the more important class, and the link takes its class from that
          // road.
          const int top = std::min(ra.Class, rb.Class);
          if (top < kTrunk || top > kTertiary || std::max(ra.Class, rb.Class) > (pass == 0 ? kTertiary : kMinorRoad))
            continue;
          // The second pass only fills in link classes the first one missed.
          if (pass == 1 && made[top - kTrunk]) continue;
          if (pass == 0 && !random.Chance(chance)) continue;
          const double distance = s.Radius + 160;
          // Both starting points must lie in the near half of their roads. With a radius of 400 m
          // the distance is 560 m, so roads under 1120 m are left out.
          if (distance * 2 > LineLength(ra.Path) || distance * 2 > LineLength(rb.Path)) continue;
          Vec2 pa, pb;
          const Vec2 da = DirectionFrom(ra, static_cast<int>(p), distance, &pa);
          const Vec2 db = DirectionFrom(rb, static_cast<int>(p), distance, &pb);
          // Rounding can push the product just past 1, where acos would return no number.
          const double angle = std::acos(std::clamp(Dot(da, db), -1.0, 1.0));
          // The roads must meet at about 52 to 149 degrees, in the second pass 20 to 169.
          if (angle < (pass == 0 ? 0.9 : 0.35) || angle > (pass == 0 ? 2.6 : 2.95)) continue;
          emitter.Emit(top + 32, Curve(pa, s.At + (da + db) * (distance * 0.55), pb, 10));
          made[top - kTrunk] = true;
          if (pass == 0) break;
        }
      }
    }
  }
  // Small sets may have no junction for a link class: a turning lane beside
  // a road of that class (or any road) keeps no layer empty.
  for (int k = 0; k < 4; ++k) {
    if (made[k] || network.Roads.empty()) continue;
    // The first road stands in when none has the wanted class; otherwise the last match is used.
    const Road* road = &network.Roads[0];
    for (const Road& r : network.Roads)
      if (r.Class == kTrunk + k) road = &r;
    Vec2 along;
    const Vec2 start = PointAlong(road->Path, LineLength(road->Path) * 0.4, &along);
    const Vec2 side = Perp(along) * 25.0;
    emitter.Emit(kTrunkLink + k, Curve(start, start + along * 150 + side * 2, start + along * 300, 10));
  }
}

}  // namespace mapset
