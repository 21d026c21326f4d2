#pragma once
// The GPS file as the tachograph viewer exports it: an XML declaration, then
// one document element with a wpt element per recorded position (newest
// first) and a upt element per location.

#include <cstdint>
#include <string>
#include <vector>

namespace mapset {

struct GpsPosition {
  int32_t Lat = 0;      // degrees × 10^7
  int32_t Lon = 0;      // degrees × 10^7
  int32_t User = 0;     // 0 recorded, 1 added by the user
  std::string Time;     // "dd.mm.yyyy hh:mm:ss"
  std::string Driver;   // stored bytes (Windows-1252); empty for an unknown driver
  uint32_t Colour = 0;  // ARGB of the driver's track
  int64_t Km = 0;       // odometer reading [km]
};

struct GpsLocation {
  int32_t Lat = 0;      // degrees × 10^7
  int32_t Lon = 0;      // degrees × 10^7
  std::string Name;     // stored bytes
  uint32_t Colour = 0;  // ARGB
};

// A coordinate in decimal degrees that reads back to exactly value when
// multiplied by 10^7 and truncated, as the viewer converts it: seven
// decimals, or eight where the seventh alone would read back one unit short.
std::string FormatGpsDegrees(int32_t value);

// A colour as the exporter writes it: the ARGB value as a signed 32-bit decimal.
std::string FormatGpsColour(uint32_t argb);

// One wpt element (two spaces of indent, lines ending in CR LF).
std::string FormatGpsPosition(const GpsPosition& position);
std::string FormatGpsLocation(const GpsLocation& location);

std::string FormatGpsFile(const std::vector<GpsPosition>& positions, const std::vector<GpsLocation>& locations);
void WriteGpsFile(const std::string& path, const std::vector<GpsPosition>& positions,
                  const std::vector<GpsLocation>& locations);

}  // namespace mapset
