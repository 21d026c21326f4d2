#pragma once
// Writing the positions that are shown (chosen days, span, driver) as GPX 1.1
// or KML 2.2, for other map and tour programs.

#include "gps/gps_data.h"

#include <cstdint>
#include <string>

// The points of the day entries day .. day + span (day 0: all points, the
// span then counts for nothing, as in the view) of the driver with index
// `driver` in data.Drivers (0: all drivers), without deleted ones. Each run
// of one driver and one day becomes one track; the locations become
// waypoints. Times are the local time stamps of the points, written in UTC
// with the machine's time zone; a stamp that is no "dd.mm.yyyy hh:mm:ss"
// leaves its point without a time. The file is written beside `path` and
// renamed over it, so a failed write leaves whatever was there. Returns 0,
// or -1 with a reason in *error (when given).
int WriteGpxFile(const CGpsEngineData& data, int32_t day, int32_t span, int32_t driver, const std::string& path,
                 std::string* error);

// The same choice as KML: one LineString placemark per driver and day, drawn
// in the driver's colour, and one point placemark per location.
int WriteKmlFile(const CGpsEngineData& data, int32_t day, int32_t span, int32_t driver, const std::string& path,
                 std::string* error);

// The documents themselves, for tests and the command-line tool.
std::string GpxDocument(const CGpsEngineData& data, int32_t day, int32_t span, int32_t driver);
std::string KmlDocument(const CGpsEngineData& data, int32_t day, int32_t span, int32_t driver);
