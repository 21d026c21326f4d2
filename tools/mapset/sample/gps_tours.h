#pragma once
// Two weeks of delivery tours of one lorry from its depot in the capital to
// customers in towns and villages, recorded as the tachograph viewer
// exports them: positions on the roads, newest first, with drivers, colours
// and odometer readings.

#include <vector>

#include "tools/mapset/sample/network.h"
#include "tools/mapset/writer/gps_file_writer.h"

namespace mapset {

struct GpsTours {
  std::vector<GpsPosition> Positions;  // newest first
  std::vector<GpsLocation> Locations;  // depot, then customers
};

GpsTours BuildGpsTours(const Network& network, const std::vector<Settlement>& places, const Frame& frame,
                       uint64_t seed);

// "dd.mm.yyyy hh:mm:ss" of a day counted from 3 March 2025 and a second of that day.
std::string TourTimeText(int day, int second);

}  // namespace mapset
