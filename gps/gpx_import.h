#pragma once
// Turning GPX files (tracks, routes and waypoints of phones, bike computers
// and trackers) into a GPS file of ours, in memory.

#include <cstdint>
#include <string>
#include <string_view>

// Largest GPX input converted [bytes]; the GPS file made from it is about
// as large again, and the records read from that larger still.
constexpr uint64_t kGpxMaxBytes = uint64_t{1} << 30;

// Converts GPX 1.0 or 1.1 (namespaced or not, extensions passed over) into
// the text of a GPS file: each track segment and route point becomes a wpt
// with the time stamp "dd.mm.yyyy hh:mm:ss" in the machine's local time,
// the driver `driverName` (empty: the track's own driver or name) and one
// colour per track, the odometer left empty; each waypoint becomes a upt
// location. A point without time gets the date of its track's nearest
// point with one (so it does not split the day) or no stamp at all.
// Refuses broken XML, DOCTYPE declarations (no entity is ever expanded),
// input over kGpxMaxBytes and files without any point. Returns 0, or -1
// with a reason in *error; *gpsXml is only written on success.
int ConvertGpxToGpsXml(std::string_view gpx, const std::string& driverName, std::string* gpsXml, std::string* error);

// The same from a file, whose size is checked before it is read.
int ConvertGpxFileToGpsXml(const std::string& path, const std::string& driverName, std::string* gpsXml,
                           std::string* error);

// True when the path ends in ".gpx" (any case).
bool IsGpxPath(std::string_view path);
