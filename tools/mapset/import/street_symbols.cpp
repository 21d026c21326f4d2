/*
 * Turns the road-number text of road sections into point symbols, collected in three lists and
 * then written out as one side file each. AddRoad splits the text, fits each number to the
 * drawable form, measures the section and walks along it from candidate to candidate. A candidate
 * becomes a symbol only when two kinds of grid are clear around it, one per list and number and
 * one for all symbols. The grids persist between calls, so sections added earlier win the space.
 * Write takes the lists as they stand and belongs after the last AddRoad.
 */
#include "tools/mapset/import/street_symbols.h"

#include <cmath>

#include "mapdata/map_folder.h"
#include "tools/mapset/writer/name_encoding.h"

namespace mapset {

namespace {

constexpr double kEarthRadius = 6371000.0;  // [m]
constexpr double kPi = 3.14159265358979323846;
// Coordinates are whole numbers of 1e-7 degree: 515000000 is 51.5 degrees, or about 0.899 radians.
constexpr double kUnitToRadians = kPi / 180.0 / 1e7;
constexpr size_t kMaxShieldBytes = 7;

bool Space(char c) { return c == ' ' || c == '\t'; }

// Cell of the grid that spaces shields: square cells of cellMetres, the
// longitude scaled by the latitude so cells stay square.
struct CellPos {
  int32_t X, Y;
};
// Rounds down instead of towards zero; otherwise the cells on both sides of zero would merge into
// one of double width.
CellPos CellOf(GeoPoint p, double cellMetres) {
  const double lat = p.Lat * kUnitToRadians;
  const double y = p.Lat * kUnitToRadians * kEarthRadius / cellMetres;
  const double x = p.Lon * kUnitToRadians * kEarthRadius * std::cos(lat) / cellMetres;
  return {static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
}

}  // namespace

// Treats the short stretch as flat, shrinking the longitude by the cosine of the middle latitude.
// The conversion to double comes before the subtraction because two longitudes can differ by
// 3600000000, more than a signed 32-bit number holds.
double GroundDistance(GeoPoint a, GeoPoint b) {
  const double midLat = (static_cast<double>(a.Lat) + b.Lat) / 2 * kUnitToRadians;
  const double dy = (static_cast<double>(b.Lat) - a.Lat) * kUnitToRadians;
  const double dx = (static_cast<double>(b.Lon) - a.Lon) * kUnitToRadians * std::cos(midLat);
  return kEarthRadius * std::sqrt(dx * dx + dy * dy);
}

// The parts are views into the caller's text, which must outlive them. "A 7; B 27;" gives "A 7"
// and "B 27".
std::vector<std::string_view> SplitRefs(std::string_view ref) {
  std::vector<std::string_view> parts;
  while (true) {
    const size_t end = ref.find(';');
    std::string_view part = ref.substr(0, end);
    while (!part.empty() && Space(part.front())) part.remove_prefix(1);
    while (!part.empty() && Space(part.back())) part.remove_suffix(1);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) break;
    ref.remove_prefix(end + 1);
  }
  return parts;
}

std::string FitShieldText(std::string_view ref, bool& adapted) {
  adapted = false;
  std::string text;
  for (size_t i = 0; i < ref.size(); ++i) {
    const char c = Space(ref[i]) ? ' ' : ref[i];
    if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
    text.push_back(c);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Spaces are given up only when needed: "B 27" keeps its space, while "ABC 1234" with 8 bytes
  // becomes "ABC1234" with 7.
  if (text.size() > kMaxShieldBytes) {
    std::string packed;
    for (char c : text)
      if (c != ' ') packed.push_back(c);
    text = std::move(packed);
  }
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  const bool fits = !text.empty() && text.size() <= kMaxShieldBytes &&
                    ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'));
  // adapted is still false here, so a number is counted as left out or as adapted, not both.
  if (!fits) return {};
  adapted = text != ref;
  return text;
}

// Looks only at the nine cells around p, so cellMetres must not be smaller than distance. A point
// exactly at distance does not block.
bool ShieldPlacer::Free(const Grid& grid, double cellMetres, GeoPoint p, double distance) {
  const CellPos c = CellOf(p, cellMetres);
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx) {
      const auto it = grid.find(Cell{c.X + dx, c.Y + dy});
      if (it == grid.end()) continue;
      for (GeoPoint q : it->second)
        if (GroundDistance(p, q) < distance) return false;
    }
  return true;
}

// cellMetres must be the value used with Free on the same grid, or the lookup searches the wrong
// cells.
void ShieldPlacer::Put(Grid& grid, double cellMetres, GeoPoint p) {
  const CellPos c = CellOf(p, cellMetres);
  grid[Cell{c.X, c.Y}].push_back(p);
}

void ShieldPlacer::AddRoad(const RoadSection& road) {
  if (road.List < 1 || road.List > 3 || road.Points.size() < 2) return;
  std::vector<std::string> texts;
  for (std::string_view part : SplitRefs(road.Ref)) {
    bool adapted = false;
    std::string text = FitShieldText(part, adapted);
    if (text.empty()) {
      ++counts_.LeftOut;
      continue;
    }
    if (adapted) ++counts_.Adapted;
    texts.push_back(EncodeMapText(text, TextForm::Utf8));
  }
  if (texts.empty()) return;

  const size_t list = static_cast<size_t>(road.List - 1);
  const double spacing = kShieldSpacing[list];
  std::vector<double> along(road.Points.size(), 0.0);  // [m] from the section's start
  for (size_t i = 1; i < road.Points.size(); ++i)
    along[i] = along[i - 1] + GroundDistance(road.Points[i - 1], road.Points[i]);
  const double length = along.back();
  // Points that all coincide give no length to place anything on.
  if (length <= 0) return;

  // Candidates: the middle of a short section, else one every spacing,
  // starting half a spacing in.
  std::vector<double> candidates;
  // With a spacing of 20000, a section of 19000 m gets one candidate at 9500, and one of 50000 m
  // gets two, at 10000 and 30000.
  if (length < spacing) {
    candidates.push_back(length / 2);
  } else {
    for (double d = spacing / 2; d < length; d += spacing) candidates.push_back(d);
  }
  size_t segment = 1;
  for (size_t k = 0; k < candidates.size(); ++k) {
    // Candidates ascend, so segment carries on from the last one instead of starting over.
    const double d = candidates[k];
    while (segment + 1 < along.size() && along[segment] < d) ++segment;
    const GeoPoint a = road.Points[segment - 1], b = road.Points[segment];
    const double piece = along[segment] - along[segment - 1];
    // A repeated point makes a piece of zero length, which must not be divided by.
    const double t = piece > 0 ? (d - along[segment - 1]) / piece : 0;
    const GeoPoint at{static_cast<int32_t>(std::lround(a.Lat + t * (static_cast<double>(b.Lat) - a.Lat))),
                      static_cast<int32_t>(std::lround(a.Lon + t * (static_cast<double>(b.Lon) - a.Lon)))};
    if (!Free(all_, kMinShieldGap, at, kMinShieldGap)) continue;
    // Roads with several numbers show them by turns: candidate k starts
    // with number k, and the first one without a shield nearby is taken.
    for (size_t j = 0; j < texts.size(); ++j) {
      const std::string& text = texts[(k + j) % texts.size()];
      // The first use of a number creates its empty grid, which Free then finds clear.
      Grid& grid = byText_[list][text];
      if (!Free(grid, spacing, at, spacing)) continue;
      Put(grid, spacing, at);
      Put(all_, kMinShieldGap, at);
      SymbolRecord s;
      s.Id = road.ObjectId;
      s.Kind = std::string(road.Kind);
      s.SymbolClass = road.StyleClass;
      s.Along = std::llround(d);
      s.RoadName = std::string(road.Name);
      s.Text = text;
      s.At = at;
      lists_[list].push_back(std::move(s));
      ++counts_.Placed[list];
      break;
    }
  }
}

void ShieldPlacer::Write(const MapFileSet& files) const {
  WriteSymbolFile(files.SideFile(SideFileKind::Ss1), lists_[0]);
  WriteSymbolFile(files.SideFile(SideFileKind::Ss2), lists_[1]);
  WriteSymbolFile(files.SideFile(SideFileKind::Ss3), lists_[2]);
}

}  // namespace mapset
