#include "locations/location_exchange.h"

#include "gps/gps_load.h"
#include "platform/file_io.h"
#include "platform/temp_file.h"
#include "render/layer.h"
#include "xml/xml_parse.h"

#include <charconv>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kProduct = "MELVO-Trevisk";

// Degrees × 10^7 as decimal degrees with seven decimals. to_chars rounds like
// printf("%0.7f") in the C locale, and never uses a locale's comma.
void AppendDegrees(std::string& out, int32_t world) {
  char digits[64];
  const double degrees = static_cast<double>(world) / 10000000.0;
  const auto result = std::to_chars(digits, digits + sizeof digits, degrees, std::chars_format::fixed, 7);
  out.append(digits, result.ptr);
}

void AppendElement(std::string& out, const char* name, std::string_view text) {
  out += "    <";
  out += name;
  out += '>';
  out += text;
  out += "</";
  out += name;
  out += '>';
  out += kLineEnd;
}

// The layers whose locations take part in the exchange.
template <typename Visit>
void ForEachExchangeLayer(const CVUVErir& mainEngine, Visit visit) {
  for (const auto& layer : mainEngine.Layers) {
    if (!layer || !layer->Engine) continue;
    CGpsEngineData* data = FindGpsData(*layer->Engine);
    if (data != nullptr && !data->Days.empty()) visit(*data);
  }
}

std::unique_ptr<COSMGPS> LocationFrom(const CXMLObject& node, std::vector<std::pair<std::string, std::string>>& pairs) {
  auto record = std::make_unique<COSMGPS>();
  node.GetAttributes(&pairs);
  // Later occurrences overwrite earlier ones.
  for (auto& [name, value] : pairs) {
    if (name == "lat") {
      record->Lat = ParseGpsDegrees(value);
    } else if (name == "lon") {
      record->Lon = ParseGpsDegrees(value);
    }
  }
  CGpsText COSMGPS::*const members[] = {
      &COSMGPS::Id,       &COSMGPS::Name, &COSMGPS::Location,   &COSMGPS::Zip,        &COSMGPS::AddLocation,
      &COSMGPS::AreaCode, &COSMGPS::Type, &COSMGPS::DeleteFlag, &COSMGPS::DeleteDate, &COSMGPS::DeleteUser};
  const char* const names[] = {"id",       "name", "location",   "zip",        "addlocation",
                               "areacode", "type", "deleteflag", "deletedate", "deleteuser"};
  for (const auto& child : node.Children) {
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
      if (child->Name == names[i]) {
        (*record).*members[i] = child->Text;
        break;
      }
    }
  }
  return record;
}

}  // namespace

std::string OlcHeader(const std::string& creator) {
  return std::string("<olc version=\"1.1\" creator=\" ") + kProduct + " " + creator + "\">" + kLineEnd;
}

std::string OlcBlock(const COSMGPS& location) {
  std::string out;
  out.reserve(256 + location.Name.size() + location.Location.size());
  out += "  <wpt lat=\"";
  AppendDegrees(out, location.Lat);
  out += "\" lon=\"";
  AppendDegrees(out, location.Lon);
  out += "\">";
  out += kLineEnd;
  AppendElement(out, "id", location.Id);
  AppendElement(out, "name", location.Name);
  AppendElement(out, "location", location.Location);
  AppendElement(out, "zip", location.Zip);
  AppendElement(out, "addlocation", location.AddLocation);
  AppendElement(out, "areacode", location.AreaCode);
  AppendElement(out, "type", location.Type);
  AppendElement(out, "deleteflag", location.DeleteFlag);
  AppendElement(out, "deletedate", location.DeleteDate);
  AppendElement(out, "deleteuser", location.DeleteUser);
  out += "  </wpt>";
  out += kLineEnd;
  return out;
}

std::string OlcFooter() { return std::string("</olc>") + kLineEnd; }

int WriteLocationFile(const CVUVErir& mainEngine, const std::string& creator, const OlcSink& sink) {
  try {
    if (!sink(OlcHeader(creator))) return -1;
    bool written = true;
    ForEachExchangeLayer(mainEngine, [&](const CGpsEngineData& data) {
      for (const auto& location : data.Locations) {
        // Each block goes out on its own, so a large list never sits twice in memory.
        if (written && location) written = sink(OlcBlock(*location));
      }
    });
    if (!written) return -1;
    return sink(OlcFooter()) ? 0 : -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

bool ReadOlcLocations(const CXMLParse& document, GpsRecordList& out) {
  out.clear();
  const CXMLObject* olc = nullptr;
  for (const auto& node : document.Root.Children) {
    if (node->Name == "olc") olc = node.get();
  }
  if (olc == nullptr) return false;
  std::vector<std::pair<std::string, std::string>> pairs;  // reused per record
  out.reserve(olc->Children.size());
  for (const auto& child : olc->Children) out.push_back(LocationFrom(*child, pairs));
  return true;
}

OlcReadBack ReadLocationFile(CVUVErir& mainEngine, const std::string& path) {
  if (!platform::PathExists(path)) return OlcReadBack::Missing;
  // A folder or a pipe in the file's place would give an empty document or
  // block the reader: both count as unreadable.
  if (!platform::IsReadableFile(path)) return OlcReadBack::Unreadable;
  try {
    CXMLParse document;
    if (!document.LoadChecked(path)) return OlcReadBack::Unreadable;
    GpsRecordList read;
    if (!ReadOlcLocations(document, read)) return OlcReadBack::NoOlc;

    // Build every layer's copy first, so running out of memory half-way
    // leaves all layers as they were.
    std::vector<std::pair<CGpsEngineData*, GpsRecordList>> replacements;
    ForEachExchangeLayer(mainEngine, [&](CGpsEngineData& data) {
      GpsRecordList copy;
      copy.reserve(read.size());
      for (const auto& record : read) copy.push_back(std::make_unique<COSMGPS>(*record));
      replacements.emplace_back(&data, std::move(copy));
    });
    for (auto& [data, locations] : replacements) {
      data->Locations = std::move(locations);
      data->SelectedLocation = -1;
      // Counts the change, so a kept drawing of the GPS layer is redone.
      RebuildDayList(*data);
    }
    return OlcReadBack::Replaced;
  } catch (const std::bad_alloc&) {
    return OlcReadBack::Unreadable;
  }
}
