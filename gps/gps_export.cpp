/*
 * Turns stored GPS records into GPX or KML text and, on request, puts that text into a file. Both
 * formats share one path: a selection step groups undeleted points into tracks and collects
 * locations, then a format-specific builder appends everything to one string. The selection holds
 * only views, pointers and indices into the engine data, so that data must stay alive and
 * unchanged until the text is finished. The file writers build the whole document in memory before
 * touching the disk and report failure by return code, while the document functions just return
 * the string.
 */
#include "gps/gps_export.h"

#include "gps/gps_filters.h"
#include "gps/gps_time.h"
#include "gps/utf8_append.h"
#include "platform/file_replace.h"
#include "render/name_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kDayKeyBytes = 10;
// Our own additions to a GPX file (driver, colour, odometer), so an export
// read back by the import keeps them; other programs pass them over.
constexpr const char* kOwnNamespace = "urn:melvo-kartix:gps:1";

// One track of the export: the points of one driver on one day.
struct Track {
  std::string_view Driver;  // raw bytes, as in the records
  std::string_view Day;     // first 10 bytes of the time stamp
  uint32_t Colour = 0;      // ARGB, of the first point
  // Indices into GpsPoints, ascending. A finished track has at least one, which the KML builder
  // relies on for front() and back().
  std::vector<int32_t> Points;
};

struct Selection {
  std::vector<Track> Tracks;
  std::vector<const COSMGPS*> Locations;
};

bool IsDeleted(const COSMGPS& record) { return record.DeleteFlag == std::string_view("1"); }

// Makes one pass over the point range and finds each point's track by a hash key, so tracks stand
// in the order of their first point. Points of one driver and day share a track even when another
// driver's points lie between them.
Selection Select(const CGpsEngineData& data, int32_t day, int32_t span, int32_t driver) {
  Selection out;
  // The view's own arithmetic: a negative span wraps and takes the last day.
  const auto last = day != 0 ? static_cast<int32_t>(static_cast<uint32_t>(day) + static_cast<uint32_t>(span)) : 0;
  int32_t first = 0, end = 0;
  if (DayRangeToPointRange(data, day, last, first, end)) {
    // Driver 0 or an index outside the list leaves this null, which switches the driver test off.
    const std::string* chosen = driver != 0 && IsValidIndex(driver, data.Drivers.size())
                                    ? data.Drivers[static_cast<size_t>(driver)].get()
                                    : nullptr;
    std::unordered_map<std::string, size_t> byKey;
    // The range comes from the day entries, not from the point list, so both ends are clamped
    // before indexing.
    const int32_t stop = std::min<int32_t>(end, static_cast<int32_t>(data.GpsPoints.size()));
    std::string key;
    for (int32_t i = std::max(first, 0); i < stop; ++i) {
      const COSMGPS& p = *data.GpsPoints[static_cast<size_t>(i)];
      if (IsDeleted(p)) continue;
      const std::string_view driverText(p.Driver.data(), p.Driver.size());
      if (chosen != nullptr && driverText != std::string_view(*chosen)) continue;
      const std::string_view dayText(p.Name.data(), std::min(p.Name.size(), kDayKeyBytes));
      key.assign(driverText);
      // The zero byte keeps a driver text's end from running into the day and matching another
      // pair.
      key.push_back('\0');
      key.append(dayText);
      // The map stores the index the new track is about to get. An index stays valid when the
      // vector moves its tracks on growth; a pointer would not.
      auto [it, added] = byKey.try_emplace(key, out.Tracks.size());
      if (added) {
        Track track;
        track.Driver = driverText;
        track.Day = dayText;
        track.Colour = p.Color | 0xFF000000u;
        out.Tracks.push_back(std::move(track));
      }
      out.Tracks[it->second].Points.push_back(i);
    }
  }
  // Locations ignore day and driver, so they are exported even when the day range fails or holds
  // no point.
  for (const auto& location : data.Locations) {
    if (!IsDeleted(*location)) out.Locations.push_back(location.get());
  }
  return out;
}

// A stored text (code page bytes, entities, UTF-8 mixed) as escaped UTF-8
// character data; characters XML cannot carry become U+FFFD.
void AppendText(std::string& out, std::string_view stored) {
  for (const char16_t c : DecodeNameText(stored)) {
    switch (c) {
      case u'&': out += "&amp;"; break;
      case u'<': out += "&lt;"; break;
      case u'>': out += "&gt;"; break;
      case u'"': out += "&quot;"; break;
      case u'\'': out += "&apos;"; break;
      default: {
        const bool allowed = c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c < 0xD800) ||
                             (c >= 0xE000 && c < 0xFFFE);
        AppendUtf8(out, allowed ? c : u'\uFFFD');
      }
    }
  }
}

// Degrees × 10^7 as an exact decimal with seven places.
void AppendDegrees(std::string& out, int32_t value) {
  // Widened first, because the smallest int32_t has no positive counterpart in 32 bits.
  const int64_t v = value;
  const uint64_t magnitude = static_cast<uint64_t>(v < 0 ? -v : v);
  char digits[32];
  char* p = digits;
  if (v < 0) *p++ = '-';
  p = std::to_chars(p, digits + sizeof digits, magnitude / 10000000).ptr;
  *p++ = '.';
  // Digits are filled from the right, which keeps leading zeros: 520000123 gives 52 and fraction
  // 123, written as 52.0000123. The sign is written separately, so -5 becomes -0.0000005 and keeps
  // its minus.
  uint64_t fraction = magnitude % 10000000;
  for (int i = 6; i >= 0; --i) {
    p[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  out.append(digits, static_cast<size_t>(p + 7 - digits));
}

// Positions outside the globe's ranges (damaged records) are brought into
// them, since GPX and KML readers refuse them: latitudes are clamped,
// longitudes wrapped into [-180°, 180°).
void AppendLat(std::string& out, int32_t lat) { AppendDegrees(out, std::clamp(lat, -900000000, 900000000)); }

void AppendLon(std::string& out, int32_t lon) {
  // Shifting by 180° makes the wrap a plain remainder: 1900000000 (190°) gives 3700000000,
  // remainder 100000000, hence -170°. Exactly 180° becomes -180°.
  int64_t wrapped = (static_cast<int64_t>(lon) + 1800000000) % 3600000000;
  // The remainder keeps the sign of the dividend: -190° leaves -100000000 here, and adding a full
  // turn leads to 170°.
  if (wrapped < 0) wrapped += 3600000000;
  AppendDegrees(out, static_cast<int32_t>(wrapped - 1800000000));
}

// The driver as the legend names it (blank: "Unbekannter Fahrer").
std::string DriverLabel(std::string_view raw) { return DisplayDriverName(std::string(raw)); }

void AppendTrackName(std::string& out, const Track& track) {
  AppendText(out, DriverLabel(track.Driver));
  if (!track.Day.empty()) {
    out.push_back(' ');
    AppendText(out, track.Day);
  }
}

// Uses the low eight bits only, so callers can pass a shifted colour without masking it.
void AppendHex(std::string& out, uint32_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back(kHex[(byte >> 4) & 0xF]);
  out.push_back(kHex[byte & 0xF]);
}

// The UTC time of a record's stamp, when it has one.
bool UtcTime(CGpsClock& clock, const COSMGPS& p, int64_t* utc) {
  platform::LocalDateTime local;
  return ParseGpsTimeStamp(std::string_view(p.Name.data(), p.Name.size()), &local) && clock.LocalToUtc(local, utc);
}

void AppendUtc(std::string& out, int64_t utc) {
  // All 20 characters are appended with no search for a terminator, so the formatter must fill the
  // whole array.
  char text[20];
  FormatXmlDateTime(utc, text);
  out.append(text, sizeof text);
}

int Write(const std::string& document, const std::string& path, std::string* error) {
  std::string reason;
  if (platform::ReplaceFileContents(path, document, reason)) return 0;
  if (error != nullptr) *error = path + ": " + reason;
  return -1;
}

// The element order matters: the GPX 1.1 schema wants waypoints before tracks, and inside a track
// the name, then the extensions, then the segment.
std::string Gpx(const CGpsEngineData& data, const Selection& chosen) {
  CGpsClock clock;
  std::string out;
  size_t points = 0;
  for (const Track& t : chosen.Tracks) points += t.Points.size();
  out.reserve(1024 + points * 110 + chosen.Locations.size() * 120);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"MELVO-Kartix\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:mk=\"";
  out += kOwnNamespace;
  out += "\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
  int64_t utc = 0;
  for (const COSMGPS* l : chosen.Locations) {
    out += " <wpt lat=\"";
    AppendLat(out, l->Lat);
    out += "\" lon=\"";
    AppendLon(out, l->Lon);
    out += "\">";
    if (!l->Name.empty()) {
      out += "<name>";
      AppendText(out, std::string_view(l->Name.data(), l->Name.size()));
      out += "</name>";
    }
    if (!l->Location.empty()) {
      out += "<desc>";
      AppendText(out, std::string_view(l->Location.data(), l->Location.size()));
      out += "</desc>";
    }
    out += "</wpt>\n";
  }
  for (const Track& t : chosen.Tracks) {
    out += " <trk>\n  <name>";
    AppendTrackName(out, t);
    out += "</name>\n  <extensions><mk:driver>";
    // The raw driver text goes here, not the label, so a blank driver stays blank instead of
    // turning into the placeholder name.
    AppendText(out, t.Driver);
    out += "</mk:driver><mk:color>";
    for (int shift = 24; shift >= 0; shift -= 8) AppendHex(out, t.Colour >> shift);
    out += "</mk:color></extensions>\n  <trkseg>\n";
    for (const int32_t i : t.Points) {
      const COSMGPS& p = *data.GpsPoints[static_cast<size_t>(i)];
      out += "   <trkpt lat=\"";
      AppendLat(out, p.Lat);
      out += "\" lon=\"";
      AppendLon(out, p.Lon);
      out += "\">";
      // A stamp that yields no UTC time is written as the point's name instead, so its text is not
      // lost.
      if (UtcTime(clock, p, &utc)) {
        out += "<time>";
        AppendUtc(out, utc);
        out += "</time>";
      } else if (!p.Name.empty()) {
        out += "<name>";
        AppendText(out, std::string_view(p.Name.data(), p.Name.size()));
        out += "</name>";
      }
      if (!p.Km.empty()) {
        out += "<extensions><mk:km>";
        AppendText(out, std::string_view(p.Km.data(), p.Km.size()));
        out += "</mk:km></extensions>";
      }
      out += "</trkpt>\n";
    }
    out += "  </trkseg>\n </trk>\n";
  }
  out += "</gpx>\n";
  return out;
}

std::string Kml(const CGpsEngineData& data, const Selection& chosen) {
  CGpsClock clock;
  std::string out;
  size_t points = 0;
  for (const Track& t : chosen.Tracks) points += t.Points.size();
  out.reserve(1024 + points * 24 + chosen.Tracks.size() * 400 + chosen.Locations.size() * 120);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
      " <name>MELVO-Kartix</name>\n";
  for (const Track& t : chosen.Tracks) {
    out += " <Placemark>\n  <name>";
    AppendTrackName(out, t);
    out += "</name>\n";
    int64_t begin = 0, end = 0;
    const COSMGPS& front = *data.GpsPoints[static_cast<size_t>(t.Points.front())];
    const COSMGPS& back = *data.GpsPoints[static_cast<size_t>(t.Points.back())];
    // Only the first and last point are looked at, and the span is left out unless both have a
    // time. Points follow record order, which need not be time order, so min and max keep begin
    // from lying after end.
    if (UtcTime(clock, front, &begin) && UtcTime(clock, back, &end)) {
      out += "  <TimeSpan><begin>";
      AppendUtc(out, std::min(begin, end));
      out += "</begin><end>";
      AppendUtc(out, std::max(begin, end));
      out += "</end></TimeSpan>\n";
    }
    // KML colours run alpha, blue, green, red.
    out += "  <Style><LineStyle><color>";
    // The stored ARGB value 0xFF112233 becomes ff332211.
    AppendHex(out, t.Colour >> 24);
    AppendHex(out, t.Colour);
    AppendHex(out, t.Colour >> 8);
    AppendHex(out, t.Colour >> 16);
    out += "</color><width>3</width></LineStyle></Style>\n";
    // A line needs two points; a single one is placed as a point.
    out += t.Points.size() > 1 ? "  <LineString><tessellate>1</tessellate><coordinates>\n" : "  <Point><coordinates>\n";
    for (const int32_t i : t.Points) {
      const COSMGPS& p = *data.GpsPoints[static_cast<size_t>(i)];
      out += "   ";
      // KML wants longitude before latitude and no blank around the comma, because white space
      // separates one position from the next.
      AppendLon(out, p.Lon);
      out.push_back(',');
      AppendLat(out, p.Lat);
      out.push_back('\n');
    }
    out += t.Points.size() > 1 ? "  </coordinates></LineString>\n" : "  </coordinates></Point>\n";
    out += " </Placemark>\n";
  }
  for (const COSMGPS* l : chosen.Locations) {
    out += " <Placemark><name>";
    AppendText(out, std::string_view(l->Name.data(), l->Name.size()));
    out += "</name><Point><coordinates>";
    AppendLon(out, l->Lon);
    out.push_back(',');
    AppendLat(out, l->Lat);
    out += "</coordinates></Point></Placemark>\n";
  }
  out += "</Document>\n</kml>\n";
  return out;
}

// Common path of both file writers; `make` picks the format. Running out of memory while selecting
// or building becomes -1 before the write step is reached, so the target file is still untouched
// then.
int Export(std::string (*make)(const CGpsEngineData&, const Selection&), const CGpsEngineData& data, int32_t day,
           int32_t span, int32_t driver, const std::string& path, std::string* error) {
  std::string document;
  try {
    const Selection chosen = Select(data, day, span, driver);
    if (chosen.Tracks.empty() && chosen.Locations.empty()) {
      if (error != nullptr) *error = "no positions to export";
      return -1;
    }
    document = make(data, chosen);
  } catch (const std::bad_alloc&) {
    if (error != nullptr) *error = "out of memory";
    return -1;
  }
  return Write(document, path, error);
}

}  // namespace

// Unlike in the file writer, an empty selection is no error here: the result is a GPX frame
// without tracks or waypoints. Running out of memory reaches the caller as an exception.
std::string GpxDocument(const CGpsEngineData& data, int32_t day, int32_t span, int32_t driver) {
  return Gpx(data, Select(data, day, span, driver));
}

std::string KmlDocument(const CGpsEngineData& data, int32_t day, int32_t span, int32_t driver) {
  return Kml(data, Select(data, day, span, driver));
}

int WriteGpxFile(const CGpsEngineData& data, int32_t day, int32_t span, int32_t driver, const std::string& path,
                 std::string* error) {
  return Export(&Gpx, data, day, span, driver, path, error);
}

int WriteKmlFile(const CGpsEngineData& data, int32_t day, int32_t span, int32_t driver, const std::string& path,
                 std::string* error) {
  return Export(&Kml, data, day, span, driver, path, error);
}
