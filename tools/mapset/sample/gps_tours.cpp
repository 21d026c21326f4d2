/*
 * Simulates a lorry that leaves the first place in the morning, visits a few drawn customers and
 * drives back, and turns this into timed positions. Router makes a graph of the roads;
 * BuildGpsTours searches it once from the depot to choose customers by driving time, then asks it
 * for a route per leg. The clock starts anew each day, while the metres driven run on across all
 * days. One Random serves all the draws, so an added draw shifts those after it.
 */
#include "tools/mapset/sample/gps_tours.h"

#include <algorithm>
#include <cstdio>
#include <queue>

#include "tools/mapset/sample/names.h"
#include "tools/mapset/writer/name_encoding.h"

namespace mapset {

namespace {

// Lorry speeds by road class. [m/s]
double Speed(int roadClass) {
  static const double kKmh[] = {85, 75, 65, 60, 50, 40};
  // Classes outside 1 to 6 take the nearest entry, so every class above 6 drives at 40 km/h.
  return kKmh[std::clamp(roadClass, 1, 6) - 1] / 3.6;
}

// A stretch of road between two junctions, usable both ways; Path keeps one direction and Route
// turns it round when needed.
struct Edge {
  int From, To;
  Line Path;  // From to To
  int Class;
};

struct Step {
  Vec2 At;
  double Speed;  // [m/s] on the way to the next step
};

class Router {
public:
  explicit Router(const Network& net) : at_(net.Junctions.size()) {
    // Motorways are cut at the towns' junctions, so routes can leave them there.
    std::vector<std::vector<std::pair<double, int>>> taps(net.Roads.size());
    for (const Tap& t : net.Taps) taps[static_cast<size_t>(t.Road)].push_back({t.Along, t.Junction});
    for (size_t r = 0; r < net.Roads.size(); ++r) {
      const Road& road = net.Roads[r];
      // Sorted by distance along the road, so that the loop can cut it from start to end. A 1000 m
      // road with taps at 300 and 700 becomes stretches of 300, 400 and 300 m.
      std::sort(taps[r].begin(), taps[r].end());
      double from = 0;
      int junction = road.From;
      for (const auto& [along, tap] : taps[r]) {
        Add({junction, tap, SubLine(road.Path, from, along), road.Class});
        from = along;
        junction = tap;
      }
      // The rest after the last tap, or the whole path when nothing was cut off.
      Add({junction, road.To, from > 0 ? SubLine(road.Path, from, LineLength(road.Path)) : road.Path, road.Class});
    }
  }

  // Times from source to every junction, and the edge each was reached by.
  void Search(int source, std::vector<double>& time, std::vector<int>& via) const {
    // 1e300 marks a junction as not reached. A via of -1 means the same, but the source keeps it
    // too.
    time.assign(at_.size(), 1e300);
    via.assign(at_.size(), -1);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    time[static_cast<size_t>(source)] = 0;
    queue.push({0, source});
    while (!queue.empty()) {
      const auto [t, j] = queue.top();
      queue.pop();
      // A junction is queued again whenever a quicker way turns up, and its older entries stay in
      // the queue. They are recognised here by their longer time.
      if (t > time[static_cast<size_t>(j)]) continue;
      for (int e : at_[static_cast<size_t>(j)]) {
        const Edge& edge = edges_[static_cast<size_t>(e)];
        const int other = edge.From == j ? edge.To : edge.From;
        const double next = t + LineLength(edge.Path) / Speed(edge.Class);
        if (next < time[static_cast<size_t>(other)]) {
          time[static_cast<size_t>(other)] = next;
          via[static_cast<size_t>(other)] = e;
          queue.push({next, other});
        }
      }
    }
  }

  // The way from source to target along the quickest route, or nothing.
  std::vector<Step> Route(int source, int target) const {
    std::vector<double> time;
    std::vector<int> via;
    Search(source, time, via);
    std::vector<Step> steps;
    // Also taken when target equals source, so an empty result means either no way or no distance.
    if (via[static_cast<size_t>(target)] < 0) return steps;
    std::vector<std::pair<int, bool>> chain;  // edge, walked forwards
    for (int j = target; j != source;) {
      const Edge& e = edges_[static_cast<size_t>(via[static_cast<size_t>(j)])];
      // The second value is true when the edge is driven from From to To, which is the case if it
      // arrives at j through To.
      chain.emplace_back(via[static_cast<size_t>(j)], e.To == j);
      j = e.To == j ? e.From : e.To;
    }
    // The via edges lead back from the target, so the chain has to be turned to start at the
    // source.
    std::reverse(chain.begin(), chain.end());
    for (const auto& [e, forwards] : chain) {
      Line path = edges_[static_cast<size_t>(e)].Path;
      if (!forwards) std::reverse(path.begin(), path.end());
      // Every edge but the first skips its first point, because the edge before it already ended
      // at that junction.
      for (size_t k = steps.empty() ? 0 : 1; k < path.size(); ++k)
        steps.push_back({path[k], Speed(edges_[static_cast<size_t>(e)].Class)});
    }
    return steps;
  }

private:
  void Add(Edge e) {
    if (e.Path.size() < 2) return;
    // Both ends list the same index, which lets Search leave the edge either way. The index is
    // taken before push_back, while size() is still the new edge's position.
    at_[static_cast<size_t>(e.From)].push_back(static_cast<int>(edges_.size()));
    at_[static_cast<size_t>(e.To)].push_back(static_cast<int>(edges_.size()));
    edges_.push_back(std::move(e));
  }

  std::vector<Edge> edges_;
  std::vector<std::vector<int>> at_;
};

constexpr uint32_t kDriverColours[kDriverCount] = {0xFFE03030, 0xFF3050E0, 0xFFE09A20, 0xFF9030C0, 0xFF30F030};
constexpr int kRecordEvery = 300;  // [s] of driving between two recorded positions

}  // namespace

std::string TourTimeText(int day, int second) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Day 0 is the 3rd of March. Day 40 starts as 43, loses March's 31 days and becomes 12.04.2025.
  int d = 3 + day, month = 3, year = 2025;
  while (d > kDays[month - 1]) d -= kDays[month - 1], month = month % 12 + 1, year += month == 1 ? 1 : 0;
  char text[64];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", d, month, year, second / 3600, second / 60 % 60,
                second % 60);
  return text;
}

GpsTours BuildGpsTours(const Network& network, const std::vector<Settlement>& places, const Frame& frame,
                       uint64_t seed) {
  GpsTours out;
  // Everything below relies on places[0] being the depot.
  if (places.empty()) return out;
  Random random = Random::For(seed, 80);
  const Router router(network);
  const int depot = places[0].Node;
  std::vector<double> time;
  std::vector<int> via;
  router.Search(depot, time, via);

  // Customers: towns and villages between a quarter of an hour and two hours away.
  std::vector<int> candidates, fallback;
  for (size_t i = 1; i < places.size(); ++i) {
    const double t = time[static_cast<size_t>(places[i].Node)];
    // Places without a road connection to the depot still have the 1e300 of Search and cannot be
    // customers.
    if (t > 1e299) continue;
    fallback.push_back(static_cast<int>(i));
    if (t > 900 && t < 7200 && (places[i].Kind == PlaceKind::Town || places[i].Kind == PlaceKind::Village))
      candidates.push_back(static_cast<int>(i));
  }
  // With too few suitable towns and villages, every reachable place qualifies, whatever its kind
  // or distance.
  if (candidates.size() < 3) candidates = fallback;
  static const std::vector<std::string> kTrades = {
      "Bäckerei Schäfer", "Autohaus Krüger",    "Getränke Wölfl", "Baustoffe Müller & Söhne", "Möbelhaus Jäger",
      "Landhandel Groß",  "Brauerei Zum Löwen", "Sägewerk Hölzl", "Metallbau Köhler",         "Gärtnerei Blümel"};
  std::vector<int> customers;
  for (size_t k = 0; k < kTrades.size() && !candidates.empty(); ++k) {
    const size_t pick = random.Below(static_cast<uint32_t>(candidates.size()));
    customers.push_back(candidates[pick]);
    // Removed once picked, so no place gets two trades. The loop ends when either the trades or
    // the places run out.
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
    const Settlement& c = places[static_cast<size_t>(customers.back())];
    const GeoPoint g = frame.ToGeo(c.At);
    out.Locations.push_back({g.Lat, g.Lon, EncodeLatin1Text(kTrades[k] + ", " + c.Name), 0xFFE0A000});
  }
  const GeoPoint home = frame.ToGeo(places[0].At);
  // The depot goes in front of the customers and is listed even when there are none.
  out.Locations.insert(
      out.Locations.begin(),
      {home.Lat, home.Lon, EncodeLatin1Text("Betriebshof Musterspedition, " + places[0].Name), 0xFF2060C0});
  if (customers.empty()) return out;

  std::vector<GpsPosition> log;  // oldest first
  double metres = 0;
  const int64_t odometer = 184312;  // [km] at the first position
  for (int day = 0; day < 14; ++day) {
    if (day % 7 == 6) continue;  // Sundays off
    // Day 4 belongs to the last driver index; the other days rotate through 0 to 3.
    int driver = day == 4 ? kDriverCount - 1 : day % 4;
    const bool handOver = day == 2 || day == 7 || day == 10;
    double now = 6 * 3600 + random.Range(0, 45) * 60;  // [s] of the day
    std::vector<int> stops;
    const int count = std::min<int>(static_cast<int>(customers.size()), random.Range(2, 4));
    // A fresh copy each day: a customer is visited at most once a day but can come up again on
    // another.
    std::vector<int> pool = customers;
    for (int k = 0; k < count; ++k) {
      const size_t pick = random.Below(static_cast<uint32_t>(pool.size()));
      stops.push_back(places[static_cast<size_t>(pool[pick])].Node);
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    stops.push_back(depot);
    // Captures by reference, so each position takes the time, driver and metres as they stand at
    // the call. These must be updated before it is called.
    auto record = [&](Vec2 at) {
      const GeoPoint g = frame.ToGeo(at);
      GpsPosition p;
      p.Lat = g.Lat;
      p.Lon = g.Lon;
      p.Time = TourTimeText(day, static_cast<int>(now));
      p.Driver = EncodeLatin1Text(DriverName(driver));
      p.Colour = kDriverColours[driver];
      p.Km = odometer + static_cast<int64_t>(metres / 1000);
      log.push_back(std::move(p));
    };
    int from = depot;
    record(places[0].At);
    for (size_t s = 0; s < stops.size(); ++s) {
      const std::vector<Step> way = router.Route(from, stops[s]);
      // Starts at zero for each leg, because the arrival before it is recorded separately.
      double sinceRecord = 0;  // [s] of driving since the last position
      for (size_t k = 1; k < way.size(); ++k) {
        const double length = Distance(way[k - 1].At, way[k].At);
        const double speed = way[k - 1].Speed;
        double done = 0;  // [m] of this segment
        // Sets a position each time 300 s of driving are full, possibly several on one segment. At
        // 20 m/s with 100 s already counted, a 12000 m segment gets positions at 4000 and 10000 m,
        // and 100 s carry over. A segment without length does not enter the loop, so done / length
        // is not a division by zero.
        while (sinceRecord + (length - done) / speed >= kRecordEvery) {
          const double part = (kRecordEvery - sinceRecord) * speed;
          done += part;
          metres += part;
          now += kRecordEvery - sinceRecord;
          sinceRecord = 0;
          record(Lerp(way[k - 1].At, way[k].At, done / length));
        }
        sinceRecord += (length - done) / speed;
        now += (length - done) / speed;
        metres += length - done;
      }
      if (!way.empty()) record(way.back().At);
      from = stops[s];
      if (s + 1 == stops.size()) break;
      now += random.Range(20, 45) * 60;  // unloading
      // The change comes after the second stop's unloading. Day 7 starts with driver 3 and goes on
      // with driver 0.
      if (handOver && s == 1) driver = (driver + 1) % 4;
      // The same place again with the departure time, so the stop shows as a pause and a new
      // driver appears from here on.
      if (!way.empty()) record(way.back().At);
    }
  }
  // Reversed, since the result lists the newest position first.
  out.Positions.assign(log.rbegin(), log.rend());
  return out;
}

}  // namespace mapset
