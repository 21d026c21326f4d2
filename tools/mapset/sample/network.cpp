/*
 * Joins settlements into one network of winding roads, class by class from motorways down to minor
 * roads, and then gives the larger classes route numbers. BuildNetwork runs a Builder once; its
 * steps share the growing network, a set of place pairs already joined and the streets that lead
 * into bigger places. NeighbourPairs and a nearest-place search propose what to join, and AddRoad
 * turns a choice into a path and records it. The order of steps matters: later steps skip pairs
 * that are already joined, later paths reuse streets left by earlier ones, and numbering needs the
 * finished network.
 */
#include "tools/mapset/sample/network.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace mapset {

namespace {

// How a road of a class winds: sideways displacement per step length, the
// finest step of the displacement and the rounds of smoothing after it.
Line RoadPath(Vec2 a, Vec2 b, int roadClass, Random& random) {
  struct Shape {
    double Roughness, Finest;
    int Rounds;
  };
  static const Shape kShapes[] = {{0.05, 1500, 3}, {0.07, 900, 3}, {0.08, 800, 3},
                                  {0.1, 700, 3},   {0.12, 500, 2}, {0.14, 400, 2}};
  // Classes outside 1 to 6 take the nearest row, so the table is never read past its ends.
  const Shape& s = kShapes[std::clamp(roadClass, 1, 6) - 1];
  return Smooth(Wander(a, b, s.Roughness, s.Finest, random), s.Rounds);
}

// Directions from which roads enter a place on streets of their own. Roads
// from within half a sector of one another share one street into the centre,
// so that a big place at large scales is not crossed by dozens of nearly
// straight roads that all meet in its middle.
int EntryDirections(PlaceKind kind) {
  // The result divides the circle: with 6 directions SharedEntry accepts a turn below 180 / 6 = 30
  // degrees to either side of a street.
  switch (kind) {
    case PlaceKind::Capital: return 8;
    case PlaceKind::City: return 6;
    case PlaceKind::Town: return 4;
    default: return 0;  // small places: every road keeps its own way in
  }
}

// Unit direction in which the road leaves the junction, whichever way the path is stored. The path
// needs at least two points, and the junction must be one of the road's two ends.
Vec2 EndDirection(const Road& road, int junction) {
  const Line& p = road.Path;
  return road.From == junction ? Unit(p[1] - p[0]) : Unit(p[p.size() - 2] - p.back());
}

// Holds the state of one build. A place's index is also its junction index, which lets the steps
// pass place indices to AddRoad and look them up in RoadsAt. Junctions added later come after the
// places and have no place of their own.
class Builder {
public:
  Builder(const Land& land, std::vector<Settlement>& places, uint64_t seed)
      : land_(land),
        places_(places),
        seed_(seed),
        random_(Random::For(seed, 20)),
        grid_(-land.Plan().HalfWidth - 1, -land.Plan().HalfHeight - 1, land.Plan().HalfWidth + 1,
              land.Plan().HalfHeight + 1, 4000) {
    // This loop must run before any AddJunction call, or place and junction indices would no
    // longer agree.
    for (size_t i = 0; i < places_.size(); ++i) {
      net_.Junctions.push_back({places_[i].At, static_cast<int>(i), false});
      places_[i].Node = static_cast<int>(i);
      grid_.Add(places_[i].At, static_cast<int>(i));
    }
    net_.RoadsAt.resize(places_.size());
    entries_.resize(places_.size());
  }

  // Taps come before FillEmptyClasses, so a motorway added there as a stopgap gets no taps, while
  // primary feeders made for taps count as primary roads present. The network is moved out at the
  // end, so a Builder serves for one call.
  Network Build() {
    Motorways();
    TrunkAndPrimaryRoads();
    VillageRoads();
    SmallRoads();
    MotorwayTaps();
    FillEmptyClasses();
    NumberRoutes();
    return std::move(net_);
  }

private:
  // Indices come out ascending whatever the order of the kinds.
  std::vector<int> Places(std::initializer_list<PlaceKind> kinds) const {
    std::vector<int> out;
    for (size_t i = 0; i < places_.size(); ++i)
      if (std::find(kinds.begin(), kinds.end(), places_[i].Kind) != kinds.end()) out.push_back(static_cast<int>(i));
    return out;
  }

  // NeighbourPairs answers with positions in the list it was given, which are turned back into
  // place indices here. With ids {3, 8, 9} the pair (0, 2) becomes (3, 9).
  std::vector<std::pair<int, int>> PairsOf(const std::vector<int>& ids, int k, double maxDistance) const {
    std::vector<Vec2> points;
    points.reserve(ids.size());
    for (int id : ids) points.push_back(places_[static_cast<size_t>(id)].At);
    std::vector<std::pair<int, int>> out;
    for (auto [i, j] : NeighbourPairs(points, k, maxDistance))
      out.emplace_back(ids[static_cast<size_t>(i)], ids[static_cast<size_t>(j)]);
    return out;
  }

  // Pairs are stored with the smaller index first, so the order of the arguments does not matter.
  bool Linked(int a, int b) const { return linked_.count({std::min(a, b), std::max(a, b)}) > 0; }

  // RoadsAt must grow together with Junctions, since AddRoad indexes it by junction.
  int AddJunction(Vec2 at) {
    net_.Junctions.push_back({at, -1, true});
    net_.RoadsAt.emplace_back();
    return static_cast<int>(net_.Junctions.size()) - 1;
  }

  // Takes junction indices, draws the path and enters the road at both ends. The road's id is its
  // index in net_.Roads, so roads must not be removed or reordered afterwards.
  int AddRoad(int from, int to, int roadClass, bool feeder = false) {
    Road road;
    road.From = from;
    road.To = to;
    road.Class = roadClass;
    road.Feeder = feeder;
    // Each path has a generator of its own, made from the seed and the road's index, so its shape
    // takes no draws from random_.
    Random shape = Random::For(seed_, 21, net_.Roads.size());
    road.Path = EntryPath(from, to, roadClass, shape, &road.SharedFrom, &road.SharedTo);
    // The country at the halfway point counts for the whole road, even if it crosses the border.
    road.Nation = land_.NationAt(PointAlong(road.Path, LineLength(road.Path) / 2));
    const int id = static_cast<int>(net_.Roads.size());
    net_.Roads.push_back(std::move(road));
    net_.RoadsAt[static_cast<size_t>(from)].push_back(id);
    net_.RoadsAt[static_cast<size_t>(to)].push_back(id);
    const int pa = net_.Junctions[static_cast<size_t>(from)].Place, pb = net_.Junctions[static_cast<size_t>(to)].Place;
    // Roads that end at an interchange or tap join no two places and are not entered here;
    // Motorways enters its city pairs itself.
    if (pa >= 0 && pb >= 0) linked_.insert({std::min(pa, pb), std::max(pa, pb)});
    return id;
  }

  // A street into a place, from its centre to the edge of the built-up area.
  struct Entry {
    double Angle = 0;  // [rad] from the centre towards where the road leads
    Line Street;
  };

  // The street into `place` that a road towards `towards` shares, or null.
  const Entry* SharedEntry(int place, Vec2 towards) const {
    // Junctions without a place have no streets to share.
    if (place < 0) return nullptr;
    const Settlement& s = places_[static_cast<size_t>(place)];
    const int directions = EntryDirections(s.Kind);
    if (directions == 0) return nullptr;
    const double angle = AngleOf(towards - s.At);
    for (const Entry& e : entries_[static_cast<size_t>(place)]) {
      // The remainder folds the difference into -pi to pi, so directions on both sides of the wrap
      // count as close: 3.1 and -3.1 differ by 6.2, which folds to about -0.08.
      const double turn = std::fabs(std::remainder(angle - e.Angle, 2 * kPi));
      // The first street within the sector is taken, not the closest one. The pointer stays valid
      // until another street is added to the same place.
      if (turn < kPi / directions) return &e;
    }
    return nullptr;
  }

  // The path of a road between two junctions: through a shared street at an
  // end where one leads in from the same direction, else a way of its own,
  // which then becomes the street for later roads.
  Line EntryPath(int from, int to, int roadClass, Random& random, bool* sharedFrom, bool* sharedTo) {
    // The path is put together from up to three pieces: the shared street out of the first place,
    // a new winding middle, and the shared street into the second place.
    const Junction& a = net_.Junctions[static_cast<size_t>(from)];
    const Junction& b = net_.Junctions[static_cast<size_t>(to)];
    const Entry* ea = SharedEntry(a.Place, b.At);
    const Entry* eb = SharedEntry(b.Place, a.At);
    const double cutA = a.Place >= 0 ? InnerStreetLength(places_[static_cast<size_t>(a.Place)]) : 0;
    const double cutB = b.Place >= 0 ? InnerStreetLength(places_[static_cast<size_t>(b.Place)]) : 0;
    // Places close together keep their roads as they are.
    const bool roomy = Distance(a.At, b.At) > (cutA + cutB) * 1.5 + 1000;
    if (!roomy) ea = eb = nullptr;
    // Starts and ends at the outer ends of shared streets, or at the junction itself where there
    // is none.
    const Line middle = RoadPath(ea ? ea->Street.back() : a.At, eb ? eb->Street.back() : b.At, roadClass, random);
    Line path = ea ? ea->Street : Line{};
    // The joint is both the last point of the street and the first of the middle piece, so one
    // copy is skipped.
    path.insert(path.end(), middle.begin() + (ea ? 1 : 0), middle.end());
    // Streets are stored from the centre outwards, so this one is walked backwards, again without
    // the joint.
    if (eb) path.insert(path.end(), eb->Street.rbegin() + 1, eb->Street.rend());
    *sharedFrom = ea != nullptr;
    *sharedTo = eb != nullptr;
    // Adding a street may move the stored ones, so from here on ea and eb are tested for null but
    // not followed.
    if (roomy) {
      const double length = LineLength(path);
      if (!ea && a.Place >= 0 && EntryDirections(places_[static_cast<size_t>(a.Place)].Kind) > 0)
        entries_[static_cast<size_t>(a.Place)].push_back({AngleOf(b.At - a.At), SubLine(path, 0, cutA)});
      if (!eb && b.Place >= 0 && EntryDirections(places_[static_cast<size_t>(b.Place)].Kind) > 0) {
        // The end of the path runs towards the centre of the second place and is reversed to keep
        // streets stored from the centre outwards.
        Line street = SubLine(path, length - cutB, length);
        std::reverse(street.begin(), street.end());
        entries_[static_cast<size_t>(b.Place)].push_back({AngleOf(a.At - b.At), std::move(street)});
      }
    }
    return path;
  }

  // Tests the land between the two centres, not the winding path that a road will take.
  bool Reachable(int a, int b) const {
    return land_.LandPath(places_[static_cast<size_t>(a)].At, places_[static_cast<size_t>(b)].At);
  }

  // The nearest place of the given kinds within radius, or -1.
  int Nearest(int from, double radius, std::initializer_list<PlaceKind> kinds, int besides = -1) const {
    int best = -1;
    double bestDistance = radius;
    const Vec2 at = places_[static_cast<size_t>(from)].At;
    grid_.Near(at, radius, [&](int id, Vec2 q) {
      if (id == from || id == besides) return;
      if (std::find(kinds.begin(), kinds.end(), places_[static_cast<size_t>(id)].Kind) == kinds.end()) return;
      const double d = Distance(at, q);
      if (d < bestDistance && Reachable(from, id)) best = id, bestDistance = d;
    });
    return best;
  }

  // Picks the city pairs first, then sets one interchange per city, then joins the interchanges.
  // The pairs must be complete before the second step, because the site of an interchange depends
  // on all motorways of its city.
  void Motorways() {
    const std::vector<int> cities = Places({PlaceKind::Capital, PlaceKind::City});
    std::vector<std::pair<int, int>> pairs;
    for (auto [a, b] : PairsOf(cities, 5, 260000))
      if (Distance(places_[static_cast<size_t>(a)].At, places_[static_cast<size_t>(b)].At) > 15000 && Reachable(a, b))
        pairs.emplace_back(a, b);
    // Each city meets its motorways at one interchange outside its built-up area.
    std::vector<int> interchange(places_.size(), -1);
    for (int city : cities) {
      // Sum of the unit directions to the city's motorway partners. Partners to the east and west
      // cancel out, while east and north add up to a length of about 1.4.
      Vec2 towards;
      int count = 0;
      for (auto [a, b] : pairs) {
        if (a != city && b != city) continue;
        towards = towards +
                  Unit(places_[static_cast<size_t>(a == city ? b : a)].At - places_[static_cast<size_t>(city)].At);
        ++count;
      }
      if (count == 0) continue;
      const Settlement& s = places_[static_cast<size_t>(city)];
      // The interchange lies across the mean direction, so motorways pass beside the city: with
      // partners east and north it goes north-west or south-east. If the directions nearly cancel
      // there is no clear side and any angle will do.
      double angle = Norm(towards) > 0.3 ? AngleOf(Perp(towards)) + (random_.Chance(0.5) ? kPi : 0)
                                         : random_.Uniform(0, 2 * kPi);
      Vec2 at = s.At + Heading(angle) * (s.Radius + 2500);
      // Tries eight directions 45 degrees apart; after eight misses the spot is back where it
      // began and is used as it is.
      for (int turn = 0; turn < 8 && !land_.OnLand(at, 500); ++turn) {
        angle += kPi / 4;
        at = s.At + Heading(angle) * (s.Radius + 2500);
      }
      interchange[static_cast<size_t>(city)] = AddJunction(at);
      AddRoad(city, interchange[static_cast<size_t>(city)], kTrunk, true);
    }
    // Both cities of a pair were counted above, so neither interchange is -1 here.
    for (auto [a, b] : pairs) {
      AddRoad(interchange[static_cast<size_t>(a)], interchange[static_cast<size_t>(b)], kMotorway);
      // The road runs between interchanges, so AddRoad does not record the cities as joined.
      // Without this entry they would also get a direct trunk or primary road.
      linked_.insert({std::min(a, b), std::max(a, b)});
    }
  }

  // Town links come first, so that the pair searches after them skip what is already joined.
  void TrunkAndPrimaryRoads() {
    const std::vector<int> big = Places({PlaceKind::Capital, PlaceKind::City});
    for (int town : Places({PlaceKind::Town})) {
      const int city = Nearest(town, 70000, {PlaceKind::Capital, PlaceKind::City});
      if (city >= 0 && !Linked(town, city)) AddRoad(town, city, kTrunk);
    }
    // The draw stands last, so it is spent on eligible pairs alone; moving it would shift all
    // later draws. A pair that loses it may still get a primary road below.
    for (auto [a, b] : PairsOf(big, 4, 90000))
      if (!Linked(a, b) && Reachable(a, b) && random_.Chance(0.5)) AddRoad(a, b, kTrunk);
    for (auto [a, b] : PairsOf(Places({PlaceKind::Capital, PlaceKind::City, PlaceKind::Town}), 5, 45000))
      if (!Linked(a, b) && Reachable(a, b)) AddRoad(a, b, kPrimary);
  }

  void VillageRoads() {
    // The search shrinks with the root of the density: 10 km up to density 1, 5 km at density 4.
    const double reach = 10000 / std::sqrt(std::max(1.0, land_.Plan().Density));
    const std::vector<int> ids = Places({PlaceKind::Capital, PlaceKind::City, PlaceKind::Town, PlaceKind::Village});
    for (auto [a, b] : PairsOf(ids, 4, reach)) {
      // Pairs without a village are left to the trunk and primary rules.
      const bool village = places_[static_cast<size_t>(a)].Kind == PlaceKind::Village ||
                           places_[static_cast<size_t>(b)].Kind == PlaceKind::Village;
      if (village && !Linked(a, b) && Reachable(a, b)) AddRoad(a, b, random_.Chance(0.55) ? kSecondary : kTertiary);
    }
    // Villages that the pair search left without a road get one to the nearest place within 25 km.
    for (int v : Places({PlaceKind::Village})) {
      if (!net_.RoadsAt[static_cast<size_t>(v)].empty()) continue;
      const int other = Nearest(v, 25000, {PlaceKind::Capital, PlaceKind::City, PlaceKind::Town, PlaceKind::Village});
      if (other >= 0) AddRoad(v, other, kSecondary);
    }
  }

  void SmallRoads() {
    for (int h : Places({PlaceKind::Hamlet})) {
      const auto kinds = {PlaceKind::Capital, PlaceKind::City, PlaceKind::Town, PlaceKind::Village, PlaceKind::Hamlet};
      const int first = Nearest(h, 8000, kinds);
      if (first < 0) continue;
      const PlaceKind kind = places_[static_cast<size_t>(first)].Kind;
      // An earlier hamlet may already have joined itself to this one. Larger places get a tertiary
      // road instead of a minor one.
      if (!Linked(h, first))
        AddRoad(h, first, kind == PlaceKind::Village || kind == PlaceKind::Hamlet ? kMinorRoad : kTertiary);
      if (random_.Chance(0.25)) {
        // Leaves out the first choice, which would otherwise be found again.
        const int second = Nearest(h, 8000, kinds, first);
        if (second >= 0 && !Linked(h, second)) AddRoad(h, second, kMinorRoad);
      }
    }
    // No Linked test is needed: no earlier step joins dwellings, and each is handled once here.
    for (int d : Places({PlaceKind::Dwelling})) {
      const int to = Nearest(d, 4000, {PlaceKind::Town, PlaceKind::Village, PlaceKind::Hamlet});
      if (to >= 0) AddRoad(d, to, kMinorRoad);
    }
  }

  // Towns near a motorway get a junction of their own and a feeder road to it.
  void MotorwayTaps() {
    const RegionPlan& plan = land_.Plan();
    PointGrid samples(-plan.HalfWidth - 1, -plan.HalfHeight - 1, plan.HalfWidth + 1, plan.HalfHeight + 1, 4000);
    // Fixed before feeder roads are added, so neither the loop nor the taken list covers those.
    const size_t motorwayRoads = net_.Roads.size();
    for (size_t r = 0; r < motorwayRoads; ++r) {
      if (net_.Roads[r].Class != kMotorway) continue;
      const Line& p = net_.Roads[r].Path;
      // Every fourth point is enough to find a motorway nearby; the exact distance is measured
      // below.
      for (size_t i = 0; i < p.size(); i += 4) samples.Add(p[i], static_cast<int>(r));
    }
    std::vector<std::vector<double>> taken(motorwayRoads);
    for (int town : Places({PlaceKind::Town})) {
      const Settlement& s = places_[static_cast<size_t>(town)];
      int road = -1;
      double nearest = 7000;
      // Only the motorway of the nearest sample is considered. If it fails the tests below, the
      // town gets no tap.
      samples.Near(s.At, 7000, [&](int id, Vec2 q) {
        if (Distance(s.At, q) < nearest) nearest = Distance(s.At, q), road = id;
      });
      if (road < 0) continue;
      // This reference must not be used after AddRoad, which can move the roads in memory.
      const Line& path = net_.Roads[static_cast<size_t>(road)].Path;
      double along = 0;
      const double distance = DistanceToLine(path, s.At, &along);
      const double length = LineLength(path);
      // The motorway must pass clear of the town, and the tap must keep 3 km from both ends of the
      // motorway.
      if (distance < s.Radius + 800 || along < 3000 || along > length - 3000) continue;
      bool free = true;
      // Taps on one motorway stay more than 5 km apart: with one at 8000 m, a town at 12000 m is
      // refused and one at 13500 m accepted.
      for (double other : taken[static_cast<size_t>(road)]) free = free && std::fabs(other - along) > 5000;
      if (!free) continue;
      taken[static_cast<size_t>(road)].push_back(along);
      const int junction = AddJunction(PointAlong(path, along));
      net_.Taps.push_back({road, along, junction});
      AddRoad(town, junction, kPrimary, true);
    }
  }

  // Small sets may lack a class altogether: the nearest two places not yet
  // joined get a road of it, so every road layer has something to show.
  void FillEmptyClasses() {
    for (int roadClass = kMotorway; roadClass <= kMinorRoad; ++roadClass) {
      bool present = false;
      for (const Road& r : net_.Roads) present = present || r.Class == roadClass;
      if (present) continue;
      // The search below compares all pairs, so the cap limits it to about two million pairs for
      // each missing class.
      const size_t n = std::min<size_t>(places_.size(), 2000);
      int bestA = -1, bestB = -1;
      double best = 1e300;
      for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b) {
          const double d = Distance(places_[a].At, places_[b].At);
          // AddRoad marks the chosen pair as joined, so the next missing class gets a different
          // pair. If no pair is left, the class stays absent.
          if (d < best && !Linked(static_cast<int>(a), static_cast<int>(b)) &&
              Reachable(static_cast<int>(a), static_cast<int>(b)))
            best = d, bestA = static_cast<int>(a), bestB = static_cast<int>(b);
        }
      if (bestA >= 0) AddRoad(bestA, bestB, roadClass);
    }
  }

  // Each class has its own numbers. A road without one starts a route, which is extended from both
  // ends and passes its number on.
  void NumberRoutes() {
    for (int roadClass = kMotorway; roadClass <= kSecondary; ++roadClass) {
      std::set<int> usedNumbers;
      auto draw = [&] {
        // Highest number by class; index 0 is a filler.
        static const int kLimit[] = {0, 99, 499, 3999, 9999};
        const int lo = roadClass == kPrimary ? 1000 : 1;
        const size_t range = static_cast<size_t>(kLimit[roadClass]) - static_cast<size_t>(lo) + 1;
        for (;;) {
          // Once every number is taken, numbers repeat, as they do across a large country.
          const int n = random_.Range(lo, kLimit[roadClass]);
          // The size test also ends the loop: without it, a full set would reject draws for ever.
          if (usedNumbers.insert(n).second || usedNumbers.size() >= range) return n;
        }
      };
      std::vector<int> route(net_.Roads.size(), -1);
      for (size_t r = 0; r < net_.Roads.size(); ++r) {
        const Road& road = net_.Roads[r];
        if (road.Class != roadClass || route[r] >= 0) continue;
        const int number = draw();
        route[r] = number;
        // A feeder keeps a number to itself and, as the test below shows, is not taken into
        // another route either.
        if (road.Feeder) continue;
        // Follow the straightest continuation of the same class at both ends.
        for (int end : {road.To, road.From}) {
          int at = end;
          size_t current = r;
          // Ends even on a ring of roads, since each step numbers a road that had no number and
          // numbered roads are skipped.
          for (;;) {
            // EndDirection points back along the road just travelled, so its negative is the
            // direction of travel at the junction.
            const Vec2 in = EndDirection(net_.Roads[current], at) * -1.0;
            int best = -1;
            double bestTurn = 1.2;  // [rad] sharper turns end the route
            for (int next : net_.RoadsAt[static_cast<size_t>(at)]) {
              const Road& n = net_.Roads[static_cast<size_t>(next)];
              if (route[static_cast<size_t>(next)] >= 0 || n.Class != roadClass || n.Feeder) continue;
              // The angle is 0 for a road straight on and about 1.57 for a right-angled turn,
              // which is over the limit. Rounding can push the product slightly past 1, where acos
              // gives no number, hence the clamp.
              const double turn = std::acos(std::clamp(Dot(in, EndDirection(n, at)), -1.0, 1.0));
              if (turn < bestTurn) bestTurn = turn, best = next;
            }
            if (best < 0) break;
            route[static_cast<size_t>(best)] = number;
            current = static_cast<size_t>(best);
            const Road& n = net_.Roads[current];
            at = n.From == at ? n.To : n.From;
          }
        }
      }
      // The number belongs to the route but the prefix to each road's country, so class 2 number
      // 12 reads "B 12" on one side of the border and "S 12" on the other.
      for (size_t r = 0; r < net_.Roads.size(); ++r)
        if (route[r] >= 0) net_.Roads[r].Ref = RoadRef(roadClass, route[r], net_.Roads[r].Nation);
    }
  }

  const Land& land_;
  std::vector<Settlement>& places_;
  // Kept beside random_ so that AddRoad can derive a generator for each road.
  uint64_t seed_;
  Random random_;
  PointGrid grid_;
  Network net_;
  // Place pairs already joined, smaller index first.
  std::set<std::pair<int, int>> linked_;
  std::vector<std::vector<Entry>> entries_;  // per place
};

}  // namespace

// Slightly less than the radius, so the street ends inside the built-up area: a radius of 1000 m
// gives 950 m. Dwellings have no inner street.
double InnerStreetLength(const Settlement& place) {
  return place.Kind == PlaceKind::Dwelling ? 0.0 : place.Radius * 0.95;
}

std::string RoadRef(int roadClass, int number, Country nation) {
  static const char* const kMusterland[] = {"", "A ", "B ", "L ", "K "};
  // A null prefix marks a class without numbers and must be caught before the text is joined.
  static const char* const kRanovien[] = {"", "D ", "S ", "R ", nullptr};
  if (roadClass < 1 || roadClass > 4) return {};
  const char* prefix = nation == Country::Musterland ? kMusterland[roadClass] : kRanovien[roadClass];
  return prefix == nullptr ? std::string() : prefix + std::to_string(number);
}

// Collects the k nearest points of each point through a grid, merges them into pairs, then drops a
// pair if a third point lies nearer to both ends. Distances are in metres, and fewer than two
// points give no pairs.
std::vector<std::pair<int, int>> NeighbourPairs(const std::vector<Vec2>& points, int k, double maxDistance) {
  const size_t n = points.size();
  if (n < 2) return {};
  double minX = points[0].X, maxX = minX, minY = points[0].Y, maxY = minY;
  for (const Vec2& p : points) {
    minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
  }
  const double diagonal = std::hypot(maxX - minX, maxY - minY) + 1;
  // The cell is 1.5 times the mean spacing, at least 500 m: 100 points on 100 by 100 km give about
  // 15 km. The added 1 keeps the area above zero when the points lie on one line.
  const double cell = std::max(500.0, std::sqrt((maxX - minX + 1) * (maxY - minY + 1) / static_cast<double>(n)) * 1.5);
  PointGrid grid(minX, minY, maxX, maxY, cell);
  for (size_t i = 0; i < n; ++i) grid.Add(points[i], static_cast<int>(i));

  std::vector<std::vector<int>> candidates(n);
  for (size_t i = 0; i < n; ++i) {
    std::vector<std::pair<double, int>> found;
    for (double radius = cell;; radius *= 2) {
      found.clear();
      grid.Near(points[i], std::min(radius, maxDistance), [&](int id, Vec2 q) {
        if (static_cast<size_t>(id) != i) found.emplace_back(Distance(points[i], q), id);
      });
      // The diagonal spans all the points, so the search also ends when there are fewer than k
      // others.
      if (static_cast<int>(found.size()) >= k || radius >= maxDistance || radius >= diagonal) break;
    }
    // Equal distances are ordered by index, which keeps the choice repeatable.
    std::sort(found.begin(), found.end());
    for (size_t m = 0; m < found.size() && static_cast<int>(m) < k; ++m) candidates[i].push_back(found[m].second);
  }
  // One point naming the other is enough. The set merges pairs named from both sides and fixes the
  // order of the output, and with it the order in which roads are built.
  std::set<std::pair<int, int>> pairs;
  for (size_t i = 0; i < n; ++i)
    for (int j : candidates[i]) pairs.insert({std::min(static_cast<int>(i), j), std::max(static_cast<int>(i), j)});
  std::vector<std::pair<int, int>> out;
  for (auto [a, b] : pairs) {
    const double d = Distance(points[static_cast<size_t>(a)], points[static_cast<size_t>(b)]);
    bool keep = true;
    // For points (0,0), (10,0) and (5,1) the long pair is dropped, as the third point is about 5.1
    // from both ends. The strict comparison keeps all three sides of an equilateral triangle.
    // Testing against the candidates, not the pairs kept so far, makes the result independent of
    // order.
    for (int side : {a, b})
      for (int w : candidates[static_cast<size_t>(side)])
        if (w != a && w != b &&
            std::max(Distance(points[static_cast<size_t>(a)], points[static_cast<size_t>(w)]),
                     Distance(points[static_cast<size_t>(b)], points[static_cast<size_t>(w)])) < d)
          keep = false;
    if (keep) out.emplace_back(a, b);
  }
  return out;
}

// Also writes to places: each Node is set to the place's junction index, which equals its position
// in the list.
Network BuildNetwork(const Land& land, std::vector<Settlement>& places, uint64_t seed) {
  return Builder(land, places, seed).Build();
}

}  // namespace mapset
