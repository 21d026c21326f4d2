// Streets of towns and cities: an old centre of winding lanes, districts of
// street grids at their own angles, villa quarters of curving streets,
// industrial estates, a ring road, parks, trams and cycleways.
#include "tools/mapset/sample/streets.h"

#include <algorithm>

namespace mapset {

namespace {

// Grid and Industry share one builder, with other spacings and road classes; Villas grow from
// random walks.
enum class District { Grid, Villas, Industry };

// Plans the town in the constructor and emits it in Build. Around a round core lie sectors like
// slices of a cake, out to a ragged edge, with round parks cut out. The district builders lay
// lines over the whole town and keep the stretches for which DistrictAt names their sector. All
// draws come from the kit's one Random, so an added or moved draw changes everything after it.
class Town {
public:
  // The core takes the smaller of a share of the radius and 450 m plus a twentieth of it: a town
  // of 1000 m radius gets 330 m, one of 2000 m gets 550 instead of 660.
  Town(const Settlement& place, StreetKit& kit) : s_(place), kit_(kit), random_(kit.Rand()) {
    const bool big = s_.Kind != PlaceKind::Town;
    // Old centres are about a kilometre across, however large the town grew.
    core_ = std::min(s_.Radius * (big ? 0.26 : 0.33), 450 + 0.05 * s_.Radius);
    phase3_ = random_.Uniform(0, 2 * kPi);
    phase5_ = random_.Uniform(0, 2 * kPi);
    start_ = random_.Uniform(0, 2 * kPi);
    const int districts = s_.Kind == PlaceKind::Capital ? 8 : big ? 6 : 4;
    // Makes one edge more than districts. The first and last stay at exactly 0 and a full turn so
    // that the circle closes, and a jitter of 0.15 sectors cannot swap two edges. With four
    // districts the second edge falls between 76.5 and 103.5 degrees.
    for (int k = 0; k <= districts; ++k) {
      const double jitter = k == 0 || k == districts ? 0 : random_.Uniform(-0.15, 0.15);
      bounds_.push_back(2 * kPi * (k + jitter) / districts);
    }
    bool industry = false;
    for (int k = 0; k < districts; ++k) {
      const double roll = random_.Unit();
      District d = District::Grid;
      // The first sector stays a grid, so no town is without one. A Town takes one industrial
      // sector at most; a further roll below 0.16 falls through to Villas.
      if (k > 0 && roll < 0.16 && (big || !industry)) d = District::Industry, industry = true;
      else if (k > 0 && roll < 0.32) d = District::Villas;
      kinds_.push_back(d);
    }
    // Names repeat between districts, as in towns that grew out of several
    // villages; within a district they are unique.
    districtNames_.assign(kinds_.size(), kit_.Streets().Used);
    // Parks, cemeteries and fields the streets leave free.
    const int parks = s_.Kind == PlaceKind::Capital ? 8 : big ? 5 : 2;
    for (int p = 0; p < parks; ++p) {
      const Vec2 centre = s_.At + Heading(random_.Uniform(0, 2 * kPi)) * random_.Uniform(core_ * 1.3, s_.Radius * 0.85);
      parks_.emplace_back(centre, random_.Uniform(150, big ? 800 : 350));
    }
  }

  // The districts have to come before Services, which hangs its side roads on the streets they
  // leave in made_.
  void Build() {
    for (size_t k = 0; k < kinds_.size(); ++k) {
      if (kinds_[k] == District::Villas) {
        Villas(static_cast<int>(k));
      } else {
        Grid(static_cast<int>(k), kinds_[k] == District::Industry);
      }
    }
    OldTown();
    Arterials();
    if (s_.Kind != PlaceKind::Town) RingRoad();
    Parks();
    Services();
    Cycleways();
    if (s_.Kind != PlaceKind::Town) Trams();
  }

private:
  // The factor stays between 0.56 and 1.04. The sines take whole multiples of the angle, so the
  // edge meets itself after a full turn.
  double Edge(double angle) const {
    // A ragged edge: built-up land reaches out along some directions more than others.
    return s_.Radius * (0.8 + 0.09 * std::sin(3 * angle + phase3_) + 0.06 * std::sin(5 * angle + phase5_) +
                        0.05 * std::sin(9 * angle + phase3_ * 2) + 0.04 * std::sin(14 * angle + phase5_ * 3));
  }

  // Gives -1 in the core, in a park and beyond the edge, which matches no district and so keeps
  // their streets out.
  int DistrictAt(Vec2 p) const {
    const Vec2 rel = p - s_.At;
    const double r = Norm(rel);
    const double angle = AngleOf(rel);
    if (r < core_ || r > Edge(angle)) return -1;
    for (const auto& [centre, radius] : parks_)
      if (Distance(p, centre) < radius) return -1;
    // The remainder keeps its sign, hence the added turn: angle 0.5 with start_ at 1 gives -0.5
    // and then 5.78.
    double a = std::fmod(angle - start_, 2 * kPi);
    if (a < 0) a += 2 * kPi;
    for (size_t k = 0; k + 1 < bounds_.size(); ++k)
      if (a >= bounds_[k] && a < bounds_[k + 1]) return static_cast<int>(k);
    // Reached when rounding lifts a tiny negative angle to exactly a full turn, which none of the
    // half-open ranges holds.
    return static_cast<int>(kinds_.size()) - 1;
  }

  // Streets past the first 4000 are still emitted; they only get no side roads from Services.
  void Keep(const Line& street) {
    if (made_.size() < 4000) made_.push_back(street);
  }

  // Two families of parallel streets, each line cut into streets of a few blocks.
  void Grid(int district, bool industry) {
    const double spacing = industry ? random_.Uniform(170, 240) : random_.Uniform(85, 125);  // [m]
    const double angle = random_.Uniform(0, kPi);
    const double skew = random_.Uniform(-0.12, 0.12);
    // Enough to pass the radius on both sides: 2000 m at a spacing of 100 gives 22, so 45 lines of
    // 45 points.
    const int reach = static_cast<int>(s_.Radius / spacing) + 2;
    auto inside = [&](Vec2 p) { return DistrictAt(p) == district; };
    for (int family = 0; family < 2; ++family) {
      const Vec2 along = Heading(angle + family * (kPi / 2 + skew));
      const Vec2 across = Perp(along);
      const double offset = random_.Uniform(0, spacing);
      // Shift and bend stay within 0.2 and 0.15 of the spacing, so neighbouring lines keep at
      // least 0.3 of it between them, less the few metres of noise, and do not cross.
      const double bend = random_.Uniform(0, 0.15 * spacing);
      const double wave = random_.Uniform(0.5, 2.0) / s_.Radius;
      for (int n = -reach; n <= reach; ++n) {
        Line line;
        const double shift = random_.Uniform(-0.2, 0.2) * spacing;  // lines are not quite evenly spaced
        for (int i = -reach; i <= reach; ++i) {
          // One point for each block, which is why Split can count blocks in points. The jitter is
          // under half a step, so the points keep their order.
          const double t = (i + random_.Uniform(-0.15, 0.15)) * spacing;
          line.push_back(s_.At + across * (n * spacing + offset + shift + bend * std::sin(t * wave + n)) + along * t +
                         Vec2{random_.Uniform(-4, 4), random_.Uniform(-4, 4)});
        }
        // Every sixth line becomes a through street of a higher class, which the random gaps below
        // leave whole.
        const bool collector = !industry && n % 6 == 0;
        // Now and then a crossing is missing: the line breaks there and two blocks merge.
        auto open = [&](Vec2 p) { return inside(p) && (collector || !random_.Chance(0.06)); };
        for (const Line& run : Runs(line, open))
          Split(run, industry, collector, districtNames_[static_cast<size_t>(district)]);
      }
    }
  }

  // Each street starts at the point where the last one ended, so no gap opens: in a run of ten
  // points, lengths of 5 and 7 blocks give points 0 to 5 and 5 to 9, the second cut short by the
  // end. A collector keeps its first name for the whole run.
  void Split(const Line& run, bool industry, bool collector, std::set<std::string>& used) {
    std::string name;
    size_t at = 0;
    while (at + 1 < run.size()) {
      const size_t end = std::min(run.size() - 1,
                                  at + static_cast<size_t>(random_.Range(collector ? 4 : 2, collector ? 12 : 7)));
      const Line street(run.begin() + static_cast<std::ptrdiff_t>(at),
                        run.begin() + static_cast<std::ptrdiff_t>(end) + 1);
      int styleClass = kResidential;
      if (industry) {
        styleClass = random_.Chance(0.9) ? kMinorRoad : kService;
      } else if (collector) {
        styleClass = kTertiary;
      } else {
        const double roll = random_.Unit();
        styleClass = roll < 0.9 ? kResidential : roll < 0.96 ? kLivingStreet : kMinorRoad;
      }
      // A street often goes on under the same name past a crossing.
      if (name.empty() || !(collector || random_.Chance(0.35))) {
        name = kit_.Street(styleClass, street, industry ? StreetStyle::Industry : StreetStyle::Town, &used);
      } else {
        kit_.Named(styleClass, street, name);
      }
      Keep(street);
      at = end;
    }
  }

  void Villas(int district) {
    auto inside = [&](Vec2 p) { return DistrictAt(p) == district; };
    const double step = 220;
    const int reach = static_cast<int>(s_.Radius / step) + 1;
    for (int i = -reach; i <= reach; ++i) {
      for (int j = -reach; j <= reach; ++j) {
        const Vec2 seedPoint = s_.At + Vec2{i * step + random_.Uniform(-60, 60), j * step + random_.Uniform(-60, 60)};
        // The start points cover the whole town, so each villa sector picks its own out of them
        // here.
        if (!inside(seedPoint)) continue;
        const Line walk = Walk(seedPoint, random_.Uniform(0, 2 * kPi), random_.Uniform(200, 500), 30, 0.1, random_);
        for (const Line& run : Runs(walk, inside)) {
          if (LineLength(run) < 80) continue;  // scraps where the walk touched the district
          kit_.Street(random_.Chance(0.85) ? kResidential : kLivingStreet, run, StreetStyle::Town,
                      &districtNames_[static_cast<size_t>(district)]);
          Keep(run);
        }
      }
    }
  }

  // Main streets between the districts, from the old centre outwards.
  void Arterials() {
    // The last edge is the first one again after a full turn; including it would make that street
    // twice.
    for (size_t k = 0; k + 1 < bounds_.size(); ++k) {
      const double angle = start_ + bounds_[k];
      // The core is at most 0.33 of the radius and Edge at least 0.56, so the street always leads
      // outwards.
      const Vec2 from = s_.At + Heading(angle) * (core_ * 1.1), to = s_.At + Heading(angle) * Edge(angle);
      if (Distance(from, to) < 300) continue;
      kit_.Street(kTertiary, Smooth(Wander(from, to, 0.04, 120, random_), 2), StreetStyle::Town);
    }
  }

  void OldTown() {
    const double area = kPi * core_ * core_ / 1e6;  // [km²]
    // Fifty lanes per square kilometre, but at least 12: a core of 500 m covers 0.785 and gets 39.
    const int lanes = std::max(12, static_cast<int>(area * 50));
    // Reaches a tenth past the core, so the lanes run into the sectors, which begin at core_.
    auto inside = [&](Vec2 p) { return Distance(p, s_.At) < core_ * 1.1; };
    for (int k = 0; k < lanes; ++k) {
      // Evenly over the centre's area, not crowded at its middle.
      const Vec2 start = s_.At + Heading(random_.Uniform(0, 2 * kPi)) * (core_ * 0.95 * std::sqrt(random_.Unit()));
      const Line walk = Walk(start, random_.Uniform(0, 2 * kPi), random_.Uniform(80, 320), 28, 0.35, random_);
      for (const Line& run : Runs(walk, inside)) {
        if (LineLength(run) < 40) continue;
        const double roll = random_.Unit();
        kit_.Street(roll < 0.6 ? kResidential : roll < 0.85 ? kPath : kLivingStreet, run, StreetStyle::OldTown);
      }
    }
  }

  void RingRoad() {
    static const std::vector<std::string> kNames = {"Stadtring", "Wallring", "Promenadenring", "Innerer Ring",
                                                    "Glacisring"};
    std::string name = random_.Pick(kNames);
    if (!kit_.Streets().Used.insert(name).second) name = StreetName(random_, StreetStyle::Town, kit_.Streets().Used);
    const double radius = core_ * 1.15;
    const double phase = random_.Uniform(0, 2 * kPi);
    Line ring;
    for (int k = 0; k <= 72; ++k) {
      // The remainder makes the 73rd point equal to the first to the last bit, which closes the
      // ring.
      const double a = 2 * kPi * (k % 72) / 72;
      ring.push_back(s_.At + Heading(a) * (radius * (1 + 0.06 * std::sin(3 * a + phase))));
    }
    const int pieces = 5;
    // Whole-number division cuts at points 0, 14, 28, 43, 57 and 72. Neighbouring pieces share
    // their cut point, hence the + 1 at the end.
    for (int p = 0; p < pieces; ++p)
      kit_.Named(kSecondary, Line(ring.begin() + p * 72 / pieces, ring.begin() + (p + 1) * 72 / pieces + 1), name);
  }

  void Parks() {
    for (const auto& [centre, radius] : parks_) {
      for (int k = random_.Range(3, 7); k > 0; --k) {
        const Vec2 start = centre + Heading(random_.Uniform(0, 2 * kPi)) * random_.Uniform(0, radius * 0.6);
        const Line path = Walk(start, random_.Uniform(0, 2 * kPi), random_.Uniform(80, radius), 20, 0.4, random_);
        if (random_.Chance(0.25)) {
          kit_.Street(kPath, path, StreetStyle::Path);
        } else {
          kit_.Unnamed(kPath, path);
        }
      }
    }
  }

  void Services() {
    for (const Line& street : made_) {
      if (!random_.Chance(0.14)) continue;
      kit_.Unnamed(kService, kit_.Spur(street, 25, 100));
      // Now and then a short dead end with a name of its own.
      if (random_.Chance(0.2)) kit_.Street(kLivingStreet, kit_.Spur(street, 60, 150), StreetStyle::Town);
    }
  }

  void Cycleways() {
    const std::vector<Line>& through = kit_.Streets().Through;
    // A road that is too short still uses up one of the four turns.
    for (size_t k = 0; k < through.size() && k < 4; ++k) {
      if (LineLength(through[k]) < 300) continue;
      kit_.Unnamed(kCycleway, Offset(through[k], k % 2 == 0 ? 14 : -14));
    }
  }

  void Trams() {
    const int lines = s_.Kind == PlaceKind::Capital ? 4 : 2;
    for (int k = 0; k < lines; ++k) {
      const Vec2 h = Heading(random_.Uniform(0, 2 * kPi));
      const Line line = Smooth(Wander(s_.At - h * (s_.Radius * 0.8), s_.At + h * (s_.Radius * 0.8), 0.08, 150, random_),
                               2);
      kit_.Out().Emit(kTram, Offset(line, 25), {"Linie " + std::to_string(k + 1), {}, {}});
    }
  }

  // The place, the kit and its Random are only referred to and must outlive the Town.
  const Settlement& s_;
  StreetKit& kit_;
  Random& random_;
  double core_ = 0;
  double phase3_ = 0, phase5_ = 0, start_ = 0;
  // Has one entry more than kinds_: district k lies between entries k and k + 1.
  std::vector<double> bounds_;  // [rad] district edges, from start_
  std::vector<District> kinds_;
  std::vector<Line> made_;
  // One set for each district, begun as a copy of the place's used names. Names given in a
  // district do not flow back, so the old town may use them again.
  std::vector<std::set<std::string>> districtNames_;
  std::vector<std::pair<Vec2, double>> parks_;  // centre, radius [m]
};

}  // namespace

// Stands outside the unnamed namespace because villages.cpp calls it.
void EmitTownStreets(const Settlement& place, StreetKit& kit) { Town(place, kit).Build(); }

}  // namespace mapset
