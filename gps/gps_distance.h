#pragma once
// Track distances of the selected days and the hit test of the pointer
// against a track segment.

#include "gps/gps_data.h"
#include "render/coordinates.h"

#include <cstdint>
#include <string>

// The segment i (point i to point i + 1) under a pointer given in map-area
// pixels over mapRect, or -1. Only segments whose start point is in the
// selected days and passes the legend filter count. layer null: the GPS
// layer of the main engine.
int32_t SegmentHitTest(const CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point,
                       const COSMThread* layer = nullptr);

struct RouteKm {
  double Odometer = 0.0;      // [km], positive when the readings fall along the list
  double StraightLine = 0.0;  // [km]
};

// Sums over every layer with a day list: odometer steps between recorded
// points (user positions passed over) and straight-line distances between
// consecutive points, for the selected days.
RouteKm RouteDistances(const CVUVErir& mainEngine);

// Great-circle distance [km] between two records on a sphere of radius
// 6378.388 km; identical positions give 0.
double StraightLineKm(const COSMGPS& a, const COSMGPS& b);

// The status text: "Strecke Original: <o> km (Luftlinie: <s> km)" with two
// decimals when the straight-line distance is above 0, else "Bereit.".
std::string UpdateRouteStatus(const CVUVErir& mainEngine);
