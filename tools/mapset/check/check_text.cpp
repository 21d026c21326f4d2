// The bounds file, the map information file and the place and
// street-symbol lists.
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "mapdata/object_index.h"
#include "platform/byte_order.h"
#include "tools/mapset/check/checker.h"

namespace mapset {

namespace {

constexpr size_t kFieldLimit = 1023;  // [bytes] the viewer keeps of a field

// A decimal number filling the whole field.
bool WholeNumber(const std::string& field, double& value) {
  // strtod reads nothing from an empty string and leaves end at its start, which is also its
  // finish, so without this test an empty field would pass as 0.
  if (field.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on overflow but never clears it, so a value left by an earlier call would
  // fail a good field. "1e999" sets ERANGE here and is refused.
  errno = 0;
  value = std::strtod(field.c_str(), &end);
  // The end test refuses trailing text: "52x" stops after two of its three characters. value is
  // written even when the result is false, so callers must test the result first.
  return errno == 0 && end == field.c_str() + field.size();
}

// The same test in base 10: "12.5" stops at the point and fails, "010" is ten, and a number too
// large for the type sets ERANGE and fails.
bool WholeInteger(const std::string& field, int64_t& value) {
  if (field.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(field.c_str(), &end, 10);
  return errno == 0 && end == field.c_str() + field.size();
}

// Calls line(number, fields) for every line; reports what the viewer
// would read differently from the text.
template <class LineCheck>
int64_t ForEachLine(const std::string& path, Report& out, LineCheck&& line) {
  std::string text;
  if (!platform::ReadWholeFile(path, text)) {
    out.Problem(Severity::Error, "unreadable", ShortName(path) + " cannot be read");
    return 0;
  }
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) {
    out.Problem(Severity::Error, "nul-byte",
                "a zero byte at offset " + Grouped(static_cast<int64_t>(zero)) + " ends the viewer's reading there");
    text.resize(zero);
  }
  // Counts each line that ends in a line feed, including those with a wrong number of fields. A
  // tail without one is not counted, hence lines + 1 in its message.
  int64_t lines = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      out.Problem(Severity::Error, "line-no-newline",
                  "line " + Grouped(lines + 1) + " has no line feed: the viewer does not read it");
      break;
    }
    std::string body = text.substr(at, end - at);
    // Drops the carriage return of a CRLF ending, which would otherwise become part of field 9 and
    // spoil its number or class word.
    if (!body.empty() && body.back() == '\r') body.pop_back();
    std::vector<std::string> fields;
    // The field is pushed before the loop can end, so n tabs give n + 1 fields and empty ones are
    // kept. A blank line has one field and is reported; a good line has eight tabs.
    for (size_t from = 0;;) {
      const size_t tab = body.find('\t', from);
      fields.push_back(body.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    ++lines;
    const std::string where = "line " + Grouped(lines);
    if (fields.size() != 9) {
      out.Problem(Severity::Error, "line-fields",
                  where + ": " + std::to_string(fields.size()) + " fields instead of 9");
    } else {
      // A field of exactly 1,023 bytes passes and 1,024 is reported. Such a line still goes to the
      // callback with its fields uncut.
      for (size_t f = 0; f < fields.size(); ++f)
        if (fields[f].size() > kFieldLimit)
          out.Problem(Severity::Error, "field-too-long",
                      where + ": field " + std::to_string(f + 1) + " has " +
                          Grouped(static_cast<int64_t>(fields[f].size())) + " bytes, the viewer keeps 1,023");
      // Reached only with nine fields, which is why the callbacks index f[0] to f[8] without a
      // size check.
      line(where, fields);
    }
    at = end + 1;
  }
  return lines;
}

bool KnownClassWord(const std::string& w, bool oceans) {
  // rfind with position 0 can match only at the start, so this is a prefix test: "ocean" passes
  // through "ocea". It is case-sensitive, and an empty word matches nothing.
  if (oceans) return w.rfind("ocea", 0) == 0 || w.rfind("cont", 0) == 0;
  for (const char* known : {"city", "town", "village", "hamlet", "isolated_dwelling", "suburb"})
    if (w.rfind(known, 0) == 0) return true;
  return false;
}

}  // namespace

// Returns true only when bounds was filled and its minimums do not exceed its maximums; the caller
// then uses it as the reference box. On a missing, unreadable or short file bounds is left
// untouched.
bool CheckBoundsFile(const std::string& path, GeoBox& bounds, Report& out) {
  out.File(ShortName(path));
  std::string bytes;
  if (!platform::PathExists(path)) {
    out.Problem(Severity::Warning, "missing-file", "no bounds: the first view is not fitted to the map");
    return false;
  }
  if (!platform::ReadWholeFile(path, bytes)) {
    out.Problem(Severity::Error, "unreadable", ShortName(path) + " cannot be read");
    return false;
  }
  if (bytes.size() != 16) {
    out.Problem(Severity::Error, "bounds-size", Grouped(static_cast<int64_t>(bytes.size())) + " bytes instead of 16");
    // A longer file is reported, but its first 16 bytes are still used. A shorter one must stop
    // here, since the loads below read 16 bytes.
    if (bytes.size() < 16) return false;
  }
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  // Four signed little-endian 32-bit values in the order south, west, north, east.
  bounds.MinLat = platform::LoadLeI32(b);
  bounds.MinLon = platform::LoadLeI32(b + 4);
  bounds.MaxLat = platform::LoadLeI32(b + 8);
  bounds.MaxLon = platform::LoadLeI32(b + 12);
  out.Found("south " + Degrees(bounds.MinLat) + ", west " + Degrees(bounds.MinLon) + ", north " +
            Degrees(bounds.MaxLat) + ", east " + Degrees(bounds.MaxLon));
  if (bounds.MinLat > bounds.MaxLat || bounds.MinLon > bounds.MaxLon)
    out.Problem(Severity::Error, "bounds-inverted", "south above north or west east of east");
  // The limits are 90 and 180 degrees in steps of 1e-7 degree. Crossing them is reported but does
  // not change the result, which depends on the order of the edges alone.
  if (bounds.MinLat < -900000000 || bounds.MaxLat > 900000000 || bounds.MinLon < -1800000000 ||
      bounds.MaxLon > 1800000000)
    out.Problem(Severity::Error, "coordinate-range", "the bounds reach beyond the world");
  return bounds.MinLat <= bounds.MaxLat && bounds.MinLon <= bounds.MaxLon;
}

void CheckInfoFile(const std::string& path, Report& out) {
  out.File(ShortName(path));
  std::string text;
  if (!platform::PathExists(path)) {
    out.Problem(Severity::Warning, "missing-file", "the viewer shows \"Karteninfo konnte nicht gefunden werden\"");
    return;
  }
  if (!platform::ReadWholeFile(path, text)) {
    out.Problem(Severity::Error, "unreadable", ShortName(path) + " cannot be read");
    return;
  }
  // The viewer takes the children of the second top-level node, so the
  // document element must follow a declaration.
  const size_t declaration = text.find("<?");
  // The search resumes at the end of the declaration: in "<?xml?><map>" the "?>" is at 5 and the
  // element at 7. If "?>" is absent, the search starts at npos and finds nothing, which the next
  // test reports.
  const size_t element = text.find('<', declaration == std::string::npos ? 0 : text.find("?>", declaration));
  if (declaration == std::string::npos || element == std::string::npos || text.compare(element, 2, "<?") == 0) {
    out.Problem(Severity::Error, "info-structure",
                "no declaration before the document element: the viewer shows \"Karteninfo nicht vorhanden\"");
    return;
  }
  auto child = [&](const std::string& name, std::string& value) {
    // Starting after the '<' of the document element keeps that element's own tag from matching.
    // The tag must match exactly, up to its '>'.
    const size_t open = text.find("<" + name + ">", element + 1);
    if (open == std::string::npos) return false;
    const size_t from = open + name.size() + 2;
    // The value ends at the next '<'. If there is none, the count is still at least what remains,
    // so substr takes the rest of the text.
    value = text.substr(from, text.find('<', from) - from);
    return true;
  };
  std::string name, date;
  if (!child("name", name)) out.Problem(Severity::Warning, "info-field", "no child element name");
  if (!child("date", date)) out.Problem(Severity::Warning, "info-field", "no child element date");
  out.Found("the viewer shows \"Karte: " + name + " " + date + "\"");
}

void CheckPlaceFile(const std::string& path, bool oceans, Report& out) {
  out.File(ShortName(path));
  // Absence is tested first because it is only a warning, while ForEachLine reports a file it
  // cannot read as an error.
  if (!platform::PathExists(path)) {
    out.Problem(Severity::Warning, "missing-file", "the list stays empty");
    return;
  }
  int64_t named = 0;
  const int64_t lines = ForEachLine(path, out, [&](const std::string& where, const std::vector<std::string>& f) {
    double lat = 0, lon = 0, value = 0;
    // Parsing comes first, so the range is compared only for a field that is a number. Field
    // numbers in messages count from 1: f[4] is field 5.
    if (!WholeNumber(f[1], lat) || lat < -900000000.0 || lat > 900000000.0)
      out.Problem(Severity::Error, "bad-number", where + ": latitude '" + f[1] + "' is not a world latitude");
    if (!WholeNumber(f[2], lon) || lon < -1800000000.0 || lon > 1800000000.0)
      out.Problem(Severity::Error, "bad-number", where + ": longitude '" + f[2] + "' is not a world longitude");
    // An empty value is allowed; only text that is not a number is reported.
    if (!f[3].empty() && !WholeNumber(f[3], value))
      out.Problem(Severity::Warning, "bad-number", where + ": value '" + f[3] + "' is not a number");
    if (f[4].empty()) out.Problem(Severity::Warning, "empty-name", where + ": no name in field 5");
    // Counts a line once, however many of its three other names are filled.
    if (!f[5].empty() || !f[6].empty() || !f[7].empty()) ++named;
    if (!KnownClassWord(f[8], oceans))
      out.Problem(Severity::Note, "class-word", where + ": class word '" + f[8] + "' counts as an isolated dwelling");
  });
  out.Found(Grouped(lines) + " places, " + Grouped(named) + " with other names in fields 6 to 8");
}

void CheckSymbolFile(const std::string& path, Report& out) {
  out.File(ShortName(path));
  if (!platform::PathExists(path)) {
    out.Problem(Severity::Warning, "missing-file", "the list stays empty");
    return;
  }
  const int64_t lines = ForEachLine(path, out, [&](const std::string& where, const std::vector<std::string>& f) {
    int64_t id = 0, symbolClass = 0, lat = 0, lon = 0;
    if (!WholeInteger(f[0], id))
      out.Problem(Severity::Error, "bad-number", where + ": id '" + f[0] + "' is not a number");
    if (!WholeInteger(f[2], symbolClass))
      out.Problem(Severity::Error, "bad-number", where + ": class '" + f[2] + "' is not a number");
    // Coordinates here must be integers, whereas the place lists also accept a fraction such as
    // "521234567.5".
    if (!WholeInteger(f[7], lat) || lat < -900000000 || lat > 900000000)
      out.Problem(Severity::Error, "bad-number", where + ": latitude '" + f[7] + "' is not a world latitude");
    if (!WholeInteger(f[8], lon) || lon < -1800000000 || lon > 1800000000)
      out.Problem(Severity::Error, "bad-number", where + ": longitude '" + f[8] + "' is not a world longitude");
    const std::string& text = f[6];
    // The length counts bytes, not characters. "A7" passes; "a7" fails on its first byte and
    // "A1234567" on its length of 8. The empty test must come first, as it guards text[0].
    const bool drawable = !text.empty() && text.size() <= 7 &&
                          ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'));
    if (!drawable)
      out.Problem(Severity::Warning, "symbol-text",
                  where + ": text '" + text + "' is not drawn (1 to 7 bytes, starting with A to Z or a digit)");
  });
  out.Found(Grouped(lines) + " road-number symbols");
}

}  // namespace mapset
