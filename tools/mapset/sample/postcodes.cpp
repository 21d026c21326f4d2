#include "tools/mapset/sample/postcodes.h"

#include <algorithm>
#include <cstdio>

namespace mapset {

namespace {

constexpr int64_t kPeoplePerCode = 30000;
constexpr int kMaxCodesPerCity = 20;
constexpr int kCodesPerState = 9900;  // 100 to 9999 after the state digit

int CodesOf(const Settlement& s) {
  if (s.Kind != PlaceKind::Capital && s.Kind != PlaceKind::City) return 1;
  return static_cast<int>(std::clamp<int64_t>(1 + s.Population / kPeoplePerCode, 1, kMaxCodesPerCity));
}

bool HasOwnCode(PlaceKind kind) { return kind != PlaceKind::Hamlet && kind != PlaceKind::Dwelling; }

std::string CodeText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%05d", value);
  return text;
}

}  // namespace

std::vector<PostcodeEntry> SamplePostcodes(const Land& land, const std::vector<Settlement>& places) {
  const Frame& frame = land.Plane();
  std::vector<PostcodeEntry> entries;

  // Places with codes of their own, grouped by state, north to south.
  struct Owner {
    size_t Place;
    int State;
  };
  std::vector<Owner> owners;
  for (size_t i = 0; i < places.size(); ++i) {
    const Settlement& s = places[i];
    if (s.Nation != Country::Musterland || !HasOwnCode(s.Kind)) continue;
    owners.push_back({i, std::max(0, land.StateAt(s.At))});
  }
  std::stable_sort(owners.begin(), owners.end(), [&](const Owner& a, const Owner& b) {
    if (a.State != b.State) return a.State < b.State;
    const Vec2 pa = places[a.Place].At, pb = places[b.Place].At;
    return pa.Y != pb.Y ? pa.Y > pb.Y : pa.X < pb.X;
  });

  std::vector<std::string> firstCode(places.size());
  const RegionPlan& plan = land.Plan();
  PointGrid grid(-plan.HalfWidth, -plan.HalfHeight, plan.HalfWidth, plan.HalfHeight, 10000);
  for (size_t begin = 0; begin < owners.size();) {
    size_t end = begin;
    int codes = 0;
    while (end < owners.size() && owners[end].State == owners[begin].State)
      codes += CodesOf(places[owners[end++].Place]);
    // Spread the state's codes over its range; a state with more codes than
    // the range holds gives neighbours the same code, as real ones do.
    const int base = (owners[begin].State % 10) * 10000 + 100;
    int k = 0;
    for (size_t o = begin; o < end; ++o) {
      const Settlement& s = places[owners[o].Place];
      const int n = CodesOf(s);
      for (int c = 0; c < n; ++c, ++k) {
        const int step = codes <= kCodesPerState ? std::min(10, kCodesPerState / codes) : 0;
        const int offset = step > 0 ? k * step : static_cast<int>(int64_t{k} * kCodesPerState / codes);
        PostcodeEntry e;
        e.Postcode = CodeText(base + offset);
        e.Place = s.Name;
        // The codes of a city lie around its centre, each on its own quarter.
        const Vec2 at = c == 0 ? s.At : s.At + Heading(2 * kPi * c / n) * (s.Radius * 0.5);
        const GeoPoint g = frame.ToGeo(at);
        e.Lat = g.Lat;
        e.Lon = g.Lon;
        if (c == 0) firstCode[owners[o].Place] = e.Postcode;
        entries.push_back(std::move(e));
      }
      grid.Add(s.At, static_cast<int>(owners[o].Place));
    }
    begin = end;
  }

  // Hamlets and farms share the code of the nearest place with one.
  for (size_t i = 0; i < places.size(); ++i) {
    const Settlement& s = places[i];
    if (s.Nation != Country::Musterland || HasOwnCode(s.Kind)) continue;
    int nearest = -1;
    double best = 0;
    for (double radius = 5000; nearest < 0 && radius <= 80000; radius *= 2) {
      grid.Near(s.At, radius, [&](int id, Vec2 q) {
        const double d = Distance(s.At, q);
        if (nearest < 0 || d < best || (d == best && id < nearest)) {
          nearest = id;
          best = d;
        }
      });
    }
    if (nearest < 0) continue;
    PostcodeEntry e;
    e.Postcode = firstCode[static_cast<size_t>(nearest)];
    e.Place = s.Name;
    const GeoPoint g = frame.ToGeo(s.At);
    e.Lat = g.Lat;
    e.Lon = g.Lon;
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace mapset
