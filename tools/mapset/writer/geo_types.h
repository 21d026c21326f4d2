#pragma once
// World positions as the map files store them.

#include <algorithm>
#include <climits>
#include <cstdint>

namespace mapset {

// Latitude first, as in the object records.
struct GeoPoint {
  int32_t Lat = 0;  // degrees × 10^7
  int32_t Lon = 0;  // degrees × 10^7

  bool operator==(const GeoPoint&) const = default;
};

// A bounding box; empty until the first point is added.
struct GeoBox {
  int32_t MinLat = INT32_MAX;  // degrees × 10^7
  int32_t MinLon = INT32_MAX;
  int32_t MaxLat = INT32_MIN;
  int32_t MaxLon = INT32_MIN;

  bool Empty() const { return MinLat > MaxLat; }
  void Add(GeoPoint p) {
    MinLat = std::min(MinLat, p.Lat);
    MaxLat = std::max(MaxLat, p.Lat);
    MinLon = std::min(MinLon, p.Lon);
    MaxLon = std::max(MaxLon, p.Lon);
  }
  void Add(const GeoBox& b) {
    if (b.Empty()) return;
    Add(GeoPoint{b.MinLat, b.MinLon});
    Add(GeoPoint{b.MaxLat, b.MaxLon});
  }
  bool operator==(const GeoBox&) const = default;
};

}  // namespace mapset
