/*
 * Builds the text of a GPS file from the inside out: coordinates and colours become strings, these
 * fill the wpt and upt elements, and FormatGpsFile wraps them, in the order given, before
 * WriteGpsFile stores the whole text at once. Each coordinate is tested by converting its text
 * back as the viewer does, so ReadBack must keep matching that conversion.
 */
#include "tools/mapset/writer/gps_file_writer.h"

#include <cstdio>
#include <cstdlib>

#include "tools/mapset/writer/output_file.h"

namespace mapset {

namespace {

// What the viewer makes of the text: atof, times 10^7, truncated toward zero.
int64_t ReadBack(const std::string& text) {
  return static_cast<int64_t>(std::strtod(text.c_str(), nullptr) * 10000000.0);
}

std::string Degrees(int64_t units, int decimals) {
  // Integer digits, so no binary fraction creeps into the text.
  const bool negative = units < 0;
  // The sign is printed apart because a whole part of 0 cannot carry it: -5 becomes -0.0000005.
  const int64_t magnitude = negative ? -units : units;
  char text[48];
  if (decimals == 7) {
    std::snprintf(text, sizeof text, "%s%lld.%07lld", negative ? "-" : "", static_cast<long long>(magnitude / 10000000),
                  static_cast<long long>(magnitude % 10000000));
  } else {
    // Half a unit further from zero: the product can no longer fall short.
    const int64_t tenths = magnitude * 10 + 5;
    // 501234567 gives tenths of 5012345675 and the text 50.12345675; times 10^7 that is
    // 501234567.5, which truncates to the value wanted.
    std::snprintf(text, sizeof text, "%s%lld.%08lld", negative ? "-" : "", static_cast<long long>(tenths / 100000000),
                  static_cast<long long>(tenths % 100000000));
  }
  return text;
}

}  // namespace

std::string FormatGpsDegrees(int32_t value) {
  std::string text = Degrees(value, 7);
  // The double nearest to seven decimals can lie just below the value, and truncation then loses a
  // whole unit.
  if (ReadBack(text) != value) text = Degrees(value, 8);
  return text;
}

// Opaque colours come out negative, as their top bit is set: 0xFFFF0000 becomes -65536.
std::string FormatGpsColour(uint32_t argb) { return std::to_string(static_cast<int32_t>(argb)); }

// Time and Driver are inserted byte for byte, so they must arrive already escaped and encoded.
std::string FormatGpsPosition(const GpsPosition& p) {
  return "  <wpt lat=\"" + FormatGpsDegrees(p.Lat) + "\" lon=\"" + FormatGpsDegrees(p.Lon) + "\" user=\"" +
         std::to_string(p.User) + "\">\r\n" + "    <name>" + p.Time + "</name>\r\n" + "    <driver>" + p.Driver +
         "</driver>\r\n" + "    <color>" + FormatGpsColour(p.Colour) + "</color>\r\n" + "    <km>" +
         std::to_string(p.Km) + "</km>\r\n" + "  </wpt>\r\n";
}

std::string FormatGpsLocation(const GpsLocation& l) {
  return "  <upt lat=\"" + FormatGpsDegrees(l.Lat) + "\" lon=\"" + FormatGpsDegrees(l.Lon) + "\" user=\"0\">\r\n" +
         "    <name>" + l.Name + "</name>\r\n" + "    <color>" + FormatGpsColour(l.Colour) + "</color>\r\n" +
         "  </upt>\r\n";
}

std::string FormatGpsFile(const std::vector<GpsPosition>& positions, const std::vector<GpsLocation>& locations) {
  std::string out = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<gps version=\"1.0\">\r\n";
  for (const GpsPosition& p : positions) out += FormatGpsPosition(p);
  for (const GpsLocation& l : locations) out += FormatGpsLocation(l);
  out += "</gps>\r\n";
  return out;
}

void WriteGpsFile(const std::string& path, const std::vector<GpsPosition>& positions,
                  const std::vector<GpsLocation>& locations) {
  WriteWholeFile(path, FormatGpsFile(positions, locations));
}

}  // namespace mapset
