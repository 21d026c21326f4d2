/*
 * Formats places, street symbols, bounds and map information, and writes each to a small file. The
 * two list formats pass their fields through AppendField, which keeps separators out of the text
 * so that the field count of a line holds. Records are written in the order given, so a search
 * list has to go through SortSearchList before WritePlaceFile.
 */
#include "tools/mapset/writer/side_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/mapset/writer/byte_order.h"
#include "tools/mapset/writer/output_file.h"

namespace mapset {

namespace {

void AppendField(std::string& line, const std::string& field, char end) {
  // If 512 two-byte characters come in, the limit of 1023 falls inside the last one; the cut moves
  // back to 1022 and keeps 511 characters.
  size_t length = std::min(field.size(), kMaxSideField);
  // Cutting before a continuation byte would leave half a character.
  if (length < field.size())
    while (length > 0 && (static_cast<unsigned char>(field[length]) & 0xC0) == 0x80) --length;
  for (size_t i = 0; i < length; ++i) {
    const char c = field[i];
    // Swaps one byte for one byte, so the length limit still holds; a zero byte becomes a space as
    // well.
    line.push_back(c == '\t' || c == '\r' || c == '\n' || c == '\0' ? ' ' : c);
  }
  line.push_back(end);
}

std::string Number(double v) {
  char text[64];
  // Whole numbers below 1e15 are printed without decimals, others with three: 1234 gives "1234",
  // 0.5 gives "0.500".
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", v);
  } else {
    std::snprintf(text, sizeof text, "%.3f", v);
  }
  return text;
}

}  // namespace

std::string FormatPlaceLine(const PlaceRecord& p) {
  std::string line;
  AppendField(line, std::to_string(p.Id), '\t');
  AppendField(line, std::to_string(p.At.Lat), '\t');
  AppendField(line, std::to_string(p.At.Lon), '\t');
  AppendField(line, Number(p.Value), '\t');
  AppendField(line, p.DefaultName, '\t');
  AppendField(line, p.LocalName, '\t');
  AppendField(line, p.MinorityName, '\t');
  AppendField(line, p.OldName, '\t');
  AppendField(line, p.ClassWord, '\n');
  return line;
}

// Returns a reference into p, so p must outlive the result.
const std::string& SearchName(const PlaceRecord& p) {
  if (!p.LocalName.empty()) return p.LocalName;
  if (!p.MinorityName.empty()) return p.MinorityName;
  if (!p.OldName.empty()) return p.OldName;
  return p.DefaultName;
}

void SortSearchList(std::vector<PlaceRecord>& places) {
  auto key = [](const std::string& s) {
    // Read as unsigned, so the lead bytes of non-ASCII letters sort after the ASCII ones; an empty
    // name gets 0 and comes first.
    const int c = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
    return c >= 'a' && c <= 'z' ? c - 32 : c;
  };
  std::stable_sort(places.begin(), places.end(), [&](const PlaceRecord& a, const PlaceRecord& b) {
    const std::string& na = SearchName(a);
    const std::string& nb = SearchName(b);
    const int ka = key(na), kb = key(nb);
    // The folded first byte decides before the full bytes do. "Berlin", "aachen", "Aalen" have the
    // keys 66, 65, 65 and become "Aalen", "aachen", "Berlin"; plain byte order would put "aachen"
    // last and break up the A group.
    return ka != kb ? ka < kb : na < nb;
  });
}

std::string FormatSymbolLine(const SymbolRecord& s) {
  std::string line;
  AppendField(line, std::to_string(s.Id), '\t');
  AppendField(line, s.Kind, '\t');
  AppendField(line, std::to_string(s.SymbolClass), '\t');
  AppendField(line, std::to_string(s.Along), '\t');
  AppendField(line, s.RoadName, '\t');
  AppendField(line, s.Country, '\t');
  AppendField(line, s.Text, '\t');
  AppendField(line, std::to_string(s.At.Lat), '\t');
  // The last field takes the line feed in place of a TAB.
  AppendField(line, std::to_string(s.At.Lon), '\n');
  return line;
}

void WritePlaceFile(const std::string& path, const std::vector<PlaceRecord>& places) {
  OutputFile out(path);
  for (const PlaceRecord& p : places) out.Write(FormatPlaceLine(p));
  out.Close();
}

void WriteSymbolFile(const std::string& path, const std::vector<SymbolRecord>& symbols) {
  OutputFile out(path);
  for (const SymbolRecord& s : symbols) out.Write(FormatSymbolLine(s));
  out.Close();
}

std::string EncodeBounds(const GeoBox& box) {
  std::string bytes;
  // The fields carry no labels, so their order is the format: both minimums first, latitude before
  // longitude.
  PutLeI32(bytes, box.MinLat);
  PutLeI32(bytes, box.MinLon);
  PutLeI32(bytes, box.MaxLat);
  PutLeI32(bytes, box.MaxLon);
  return bytes;
}

void WriteBoundsFile(const std::string& path, const GeoBox& box) { WriteWholeFile(path, EncodeBounds(box)); }

std::string FormatInfoFile(const std::string& name, const std::string& date) {
  // The viewer shows the element texts unchanged, so no white space inside them.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mapinfo>\n"
         "  <name>" +
         name +
         "</name>\n"
         "  <date>" +
         date +
         "</date>\n"
         "</mapinfo>\n";
}

void WriteInfoFile(const std::string& path, const std::string& name, const std::string& date) {
  WriteWholeFile(path, FormatInfoFile(name, date));
}

}  // namespace mapset
