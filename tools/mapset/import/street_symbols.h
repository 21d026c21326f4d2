#pragma once
// Road-number shields placed along the roads that carry a "ref": motorways
// to ss1, trunk and primary roads to ss2, other numbered roads to ss3.
//
// Extracts cut a road into many short ways, often one per carriageway, so
// shields are not placed per way: every way offers candidate points (its
// middle, or one every spacing along a long way), and a candidate is taken
// only when no shield of the same number stands within the list's spacing
// and no other shield within kMinShieldGap.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/mapset/writer/geo_types.h"
#include "tools/mapset/writer/side_files.h"

class MapFileSet;

namespace mapset {

// Distance between shields of the same number per list, and between any two
// shields. [m]
inline constexpr std::array<double, 3> kShieldSpacing = {20000, 12000, 8000};
inline constexpr double kMinShieldGap = 600;

// The texts a "ref" value holds: parts separated by ';', trimmed, empty
// parts left out.
std::vector<std::string_view> SplitRefs(std::string_view ref);

// A number as the viewer draws it (1 to 7 bytes, beginning with A to Z or 0
// to 9): inner runs of spaces become one; a text too long loses its spaces
// ("St 21835" → "St21835"); a lower-case first letter is raised. Empty when
// nothing fits; adapted is set when the text was changed.
std::string FitShieldText(std::string_view ref, bool& adapted);

struct ShieldCounts {
  std::array<int64_t, 3> Placed{};
  int64_t Adapted = 0;  // numbers changed to fit
  int64_t LeftOut = 0;  // numbers that cannot be drawn (too long, other letters)
};

// A road section as the placer sees it.
struct RoadSection {
  int List = 0;           // 1 to 3
  int64_t ObjectId = 0;   // the section's object id
  std::string_view Kind;  // highway value
  int32_t StyleClass = 0;
  std::string_view Ref;   // raw "ref" value, UTF-8
  std::string_view Name;  // stored display name
  std::span<const GeoPoint> Points;
};

class ShieldPlacer {
public:
  void AddRoad(const RoadSection& road);
  void Write(const MapFileSet& files) const;

  const ShieldCounts& Counts() const { return counts_; }
  const std::vector<SymbolRecord>& List(int list) const { return lists_[static_cast<size_t>(list - 1)]; }

private:
  struct Cell {
    int32_t X, Y;
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    size_t operator()(const Cell& c) const {
      return std::hash<uint64_t>()((static_cast<uint64_t>(static_cast<uint32_t>(c.X)) << 32) ^
                                   static_cast<uint32_t>(c.Y));
    }
  };
  using Grid = std::unordered_map<Cell, std::vector<GeoPoint>, CellHash>;

  // True when no point of the grid lies within distance of p.
  static bool Free(const Grid& grid, double cellMetres, GeoPoint p, double distance);
  static void Put(Grid& grid, double cellMetres, GeoPoint p);

  std::array<std::vector<SymbolRecord>, 3> lists_;
  // Per list and number, the shields placed so far; and all shields.
  std::array<std::unordered_map<std::string, Grid>, 3> byText_;
  Grid all_;
  ShieldCounts counts_;
};

// Distance between two points on the sphere, short-range form. [m]
double GroundDistance(GeoPoint a, GeoPoint b);

}  // namespace mapset
