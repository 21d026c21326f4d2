/*
 * Turns the settlements, the road number symbols and the land into the side files of the map set.
 * WritePlaceLists makes one record per settlement, files it under its kind and in the search list,
 * invents quarters for the cities, and writes once all records exist. Positions in plane metres
 * pass through the land's Frame to become geographic ones, for the places as well as for the
 * shapes. Names of places go through the emitter's Store, while the shapes need no emitter at all.
 */
#include "tools/mapset/sample/side_lists.h"

#include <algorithm>

#include "tools/mapset/writer/shapefile_writer.h"

namespace mapset {

namespace {

// A capital shares the word of a city; only ListOf tells the two apart. The return after the
// switch serves values outside the enum.
const char* ClassWord(PlaceKind kind) {
  switch (kind) {
    case PlaceKind::Capital:
    case PlaceKind::City: return "city";
    case PlaceKind::Town: return "town";
    case PlaceKind::Village: return "village";
    case PlaceKind::Hamlet: return "hamlet";
    case PlaceKind::Dwelling: return "isolated_dwelling";
  }
  return "hamlet";
}

// Hamlets and farms share the last list, so five lists hold six kinds.
int ListOf(PlaceKind kind) {
  switch (kind) {
    case PlaceKind::Capital: return 0;
    case PlaceKind::City: return 1;
    case PlaceKind::Town: return 2;
    case PlaceKind::Village: return 3;
    default: return 4;
  }
}

}  // namespace

PlaceCounts WritePlaceLists(const Land& land, const std::vector<Settlement>& places, Emitter& emitter, uint64_t seed) {
  const Frame& frame = land.Plane();
  const MapFileSet& files = emitter.Writer().Files();
  std::vector<PlaceRecord> lists[5], search, quarters;
  Random random = Random::For(seed, 70);
  for (size_t i = 0; i < places.size(); ++i) {
    const Settlement& s = places[i];
    PlaceRecord r;
    r.Id = static_cast<int64_t>(i) + 1;
    r.At = frame.ToGeo(s.At);
    r.Value = static_cast<double>(s.Population);
    r.DefaultName = emitter.Store(s.Name);
    r.LocalName = emitter.Store(s.LocalName);
    r.MinorityName = emitter.Store(s.MinorityName);
    r.OldName = emitter.Store(s.OldName);
    r.ClassWord = ClassWord(s.Kind);
    lists[ListOf(s.Kind)].push_back(r);
    // Every settlement is in two lists, its kind's and this one; quarters go only into their own.
    search.push_back(r);
    if (s.Kind != PlaceKind::Capital && s.Kind != PlaceKind::City) continue;
    // Quarters of the cities.
    static const std::vector<std::string> kQuarters = {
        "Altstadt",       "Neustadt",    "Bahnhofsviertel", "Südvorstadt",   "Oststadt", "Weststadt",
        "Am Schlosspark", "Gartenstadt", "Hafenviertel",    "Mühlenviertel", "Lindenau", "Nordend"};
    std::vector<std::string> names = kQuarters;
    // Takes four to eight of the twelve names. A chosen name is erased below, so no city has the
    // same quarter twice.
    for (int k = random.Range(4, 8); k > 0 && !names.empty(); --k) {
      const size_t pick = random.Below(static_cast<uint32_t>(names.size()));
      PlaceRecord q;
      // Ids run on from the places: with 100 places the first quarter gets 101, whichever city it
      // belongs to.
      q.Id = static_cast<int64_t>(places.size() + quarters.size()) + 1;
      q.At = frame.ToGeo(s.At + Heading(random.Uniform(0, 2 * kPi)) * (s.Radius * random.Uniform(0.3, 0.8)));
      // A sixth to a fourteenth of the city's people: 120000 give between 8571 and 20000. Each
      // share is drawn by itself, so they need not add up to the whole.
      q.Value = std::floor(static_cast<double>(s.Population) / random.Range(6, 14));
      q.DefaultName = emitter.Store(random.Chance(0.5) ? s.Name + "-" + names[pick] : names[pick]);
      q.ClassWord = "suburb";
      quarters.push_back(q);
      names.erase(names.begin() + static_cast<std::ptrdiff_t>(pick));
    }
  }
  // Only the search list is reordered; the others keep the order in which their records were made.
  SortSearchList(search);

  // Seas around the land and the continent's name on it, far enough apart
  // to be read in a view of the whole world.
  const RegionPlan& plan = land.Plan();
  const double lat = plan.HalfHeight + 1400000, lon = plan.HalfWidth + 1500000;  // [m]
  struct Label {
    const char* Name;
    Vec2 At;
    const char* Word;
  };
  const Label labels[] = {{"Nördliches Mustermeer", {0, lat}, "ocean"},
                          {"Westliche See", {-lon, 0}, "ocean"},
                          {"Südmeer", {0, -lat}, "ocean"},
                          {"Ranovisches Meer", {lon, plan.HalfHeight * 0.3}, "ocean"},
                          {"Musteria", {0, 0}, "continent"}};
  std::vector<PlaceRecord> oceans;
  for (const Label& l : labels) {
    PlaceRecord r;
    // Counts from 1 again, so these ids are unique only within this list.
    r.Id = static_cast<int64_t>(oceans.size()) + 1;
    r.At = frame.ToGeo(l.At);
    r.DefaultName = emitter.Store(l.Name);
    r.ClassWord = l.Word;
    oceans.push_back(r);
  }

  WritePlaceFile(files.SideFile(SideFileKind::Oceans), oceans);
  // Entry k is the file for index k of ListOf, so the two must keep the same order.
  const SideFileKind kinds[5] = {SideFileKind::C0, SideFileKind::C1, SideFileKind::C2, SideFileKind::C3,
                                 SideFileKind::C4};
  for (int k = 0; k < 5; ++k) WritePlaceFile(files.SideFile(kinds[k]), lists[k]);
  WritePlaceFile(files.SideFile(SideFileKind::Cs), search);
  WritePlaceFile(files.SideFile(SideFileKind::Cs1), quarters);
  PlaceCounts counts;
  counts.Lists[0] = oceans.size();
  // Slot 0 holds the oceans, which moves list k to slot k + 1: the capitals of list 0 are counted
  // in slot 1.
  for (int k = 0; k < 5; ++k) counts.Lists[k + 1] = lists[k].size();
  counts.Lists[6] = search.size();
  counts.Lists[7] = quarters.size();
  return counts;
}

void WriteSymbolLists(Emitter& emitter, SymbolLists& symbols) {
  const MapFileSet& files = emitter.Writer().Files();
  WriteSymbolFile(files.SideFile(SideFileKind::Ss1), symbols[0]);
  WriteSymbolFile(files.SideFile(SideFileKind::Ss2), symbols[1]);
  WriteSymbolFile(files.SideFile(SideFileKind::Ss3), symbols[2]);
}

void WriteLandShapes(const Land& land, const MapFileSet& files) {
  const Frame& frame = land.Plane();
  auto part = [&](const Line& line, bool hole) {
    ShapePart p;
    p.Hole = hole;
    for (const Vec2& v : line) p.Points.push_back({frame.LonDegrees(v.X), frame.LatDegrees(v.Y)});
    return p;
  };
  auto nation = [](Country c) { return c == Country::Musterland ? "Musterland" : "Ranovien"; };
  // A fixed date instead of today's, because the same seed and scale must give the same bytes.
  const ShapeDate date{2025, 2, 14};

  std::vector<ShapeRecord> states;
  for (const State& s : land.States()) {
    ShapeRecord r;
    // The outer ring goes first, then the holes, each marked as such by its flag.
    r.Parts.push_back(part(s.Ring, false));
    for (const Line& hole : s.Holes) r.Parts.push_back(part(hole, true));
    // Values belong to the fields listed below by position, so a new field needs its value at the
    // same place here.
    r.Values = {s.Name, nation(s.Nation), s.Nation == Country::Musterland ? "Land" : "Kraj", s.Code};
    states.push_back(std::move(r));
  }
  WriteShapefileSet(files.StatesShapeFile(), ShapeType::Polygon,
                    {{"name", 'C', 60, 0}, {"admin", 'C', 40, 0}, {"type", 'C', 20, 0}, {"iso_3166_2", 'C', 8, 0}},
                    states, date);

  std::vector<ShapeRecord> borders;
  for (const Line& piece : land.Borders()) {
    ShapeRecord r;
    r.Parts.push_back(part(piece, false));
    // The same for every piece; only the geometry differs between border records.
    r.Values = {"International boundary", "Musterland \u2013 Ranovien", "Musterland", "Ranovien"};
    borders.push_back(std::move(r));
  }
  WriteShapefileSet(
      files.BordersShapeFile(), ShapeType::PolyLine,
      {{"featurecla", 'C', 40, 0}, {"name", 'C', 60, 0}, {"adm0_left", 'C', 20, 0}, {"adm0_right", 'C', 20, 0}},
      borders, date);
}

}  // namespace mapset
