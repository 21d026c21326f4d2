#include "gps/gps_load.h"

#include "gps/gps_layer.h"
#include "platform/file_io.h"
#include "render/layer.h"
#include "render/layer_drawers.h"
#include "render/layer_loaders.h"
#include "xml/xml_parse.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

constexpr uint32_t kPointColour = 0xFF30F030;  // default of a track point
constexpr uint32_t kLocationColour = 0;        // default of a location
constexpr const char* kAllDrivers = "alle Fahrer";
constexpr const char* kAllDays = "alle Tage";
constexpr size_t kDayKeyBytes = 10;

// The numbers in the file use points whatever locale the process runs in.
locale_t CLocale() {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

void CommasToPoints(std::string& text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
}

// The children of the document element, converted as they are read so a
// huge file is never held as a tree.
class GpsCollector : public CXMLChildSink {
public:
  GpsCollector() {
    drivers.push_back(std::make_unique<std::string>(kAllDrivers));
    known.insert(*drivers.back());
  }

  void Take(std::unique_ptr<CXMLObject> child) override {
    if (child->Name == "wpt") {
      points.push_back(Build(*child, kPointColour));
      const std::string& driver = points.back()->Driver;
      if (known.find(driver) == known.end()) {
        drivers.push_back(std::make_unique<std::string>(driver));
        known.insert(*drivers.back());
      }
    } else if (child->Name == "upt") {
      locations.push_back(Build(*child, kLocationColour));
    }
    spare = std::move(child);
  }

  std::unique_ptr<CXMLObject> Reuse() override { return std::move(spare); }

  GpsRecordList points;
  GpsRecordList locations;
  std::vector<std::unique_ptr<std::string>> drivers;

private:
  std::unique_ptr<COSMGPS> Build(CXMLObject& node, uint32_t colour) {
    auto record = std::make_unique<COSMGPS>();
    record->Color = colour;
    node.GetAttributes(&pairs);
    // Later occurrences overwrite earlier ones.
    for (auto& [name, value] : pairs) {
      if (name == "lat") {
        record->Lat = ParseGpsDegrees(std::move(value));
      } else if (name == "lon") {
        record->Lon = ParseGpsDegrees(std::move(value));
      } else if (name == "user") {
        record->User = ParseGpsUser(std::move(value));
      }
    }
    // The node is ours and dropped afterwards: its texts can be moved.
    for (const auto& child : node.Children) {
      if (child->Name == "name") {
        record->Name = std::move(child->Text);
      } else if (child->Name == "driver") {
        record->Driver = std::move(child->Text);
      } else if (child->Name == "color") {
        record->Color = ParseGpsColour(child->Text);
      } else if (child->Name == "km") {
        record->Km = std::move(child->Text);
      }
    }
    return record;
  }

  std::vector<std::pair<std::string, std::string>> pairs;  // reused per record
  std::unique_ptr<CXMLObject> spare;  // the last node, read into again
  std::unordered_set<std::string_view> known;  // views of the strings in drivers
};

}  // namespace

double AtofC(const std::string& text) {
  const locale_t c = CLocale();
  return c != nullptr ? ::strtod_l(text.c_str(), nullptr, c) : std::strtod(text.c_str(), nullptr);
}

int32_t AtoiC(const std::string& text) {
  const locale_t c = CLocale();
  const long value = c != nullptr ? ::strtol_l(text.c_str(), nullptr, 10, c) : std::strtol(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t ParseGpsDegrees(std::string text) {
  CommasToPoints(text);
  const double world = AtofC(text) * 10000000.0;
  if (std::isnan(world)) return 0;
  if (world >= 2147483648.0) return INT32_MAX;
  if (world <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(world);
}

int32_t ParseGpsUser(std::string text) {
  CommasToPoints(text);
  return AtoiC(text);
}

uint32_t ParseGpsColour(const std::string& text) {
  const double value = AtofC(text);
  int64_t whole = 0;
  if (std::isnan(value)) {
    whole = 0;
  } else if (value >= 9223372036854775808.0) {
    whole = INT64_MAX;
  } else if (value < -9223372036854775808.0) {
    whole = INT64_MIN;
  } else {
    whole = static_cast<int64_t>(value);
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

namespace {

// Reads the file into the lists when it is whole; otherwise says why not and
// leaves them alone.
GpsFileStatus TakeGpsFile(const std::string& path, CGpsEngineData& data) {
  if (path.empty()) return GpsFileStatus::NoFile;
  if (!platform::PathExists(path)) return GpsFileStatus::Missing;
  {
    platform::ReadOnlyFile probe;
    if (platform::IsFolder(path) || !probe.Open(path)) return GpsFileStatus::Unreadable;
    if (probe.Size() == 0) return GpsFileStatus::Empty;
  }
  GpsCollector collector;
  CXMLParse document;
  // A file read only in part for lack of memory is not taken.
  if (!document.LoadChecked(path, &collector)) return GpsFileStatus::Unreadable;
  // Only a file with a declaration (or anything) before the document element
  // is taken.
  if (document.Root.Children.size() < 2) return GpsFileStatus::Unusable;
  // A document element without its end is a file cut short (a copy or an
  // export that stopped): its points would be a plausible but wrong track.
  if (document.Root.Children[1]->Closed == 0) return GpsFileStatus::Incomplete;
  data.GpsPoints = std::move(collector.points);
  data.Locations = std::move(collector.locations);
  data.Drivers = std::move(collector.drivers);
  return GpsFileStatus::Loaded;
}

}  // namespace

GpsFileStatus ReadGpsFile(CVUVErir& engine) {
  GpsFileStatus status = GpsFileStatus::Unreadable;
  try {
    CGpsEngineData& data = GpsDataOf(engine);
    try {
      status = TakeGpsFile(engine.GpsFile, data);
    } catch (const std::bad_alloc&) {
      status = GpsFileStatus::Unreadable;
    }
    data.LastRead = status;
    RebuildDayList(data);
    if (status == GpsFileStatus::Loaded) ResetSelections(data);
  } catch (const std::bad_alloc&) {
    // Out of memory: the lists keep what they held; the day list may be
    // short and is rebuilt by the next load.
  }
  return status;
}

int LoadGpsFile(CVUVErir& engine) {
  ReadGpsFile(engine);
  return 0;
}

std::string GpsFileNotice(GpsFileStatus status, const std::string& path) {
  const char* what = nullptr;
  switch (status) {
    case GpsFileStatus::Loaded:
    case GpsFileStatus::NoFile: return {};
    case GpsFileStatus::Missing: what = "GPS-Datei nicht gefunden: "; break;
    case GpsFileStatus::Unreadable: what = "GPS-Datei nicht lesbar: "; break;
    case GpsFileStatus::Empty: what = "GPS-Datei leer: "; break;
    case GpsFileStatus::Unusable: what = "GPS-Datei unbrauchbar: "; break;
    case GpsFileStatus::Incomplete: what = "GPS-Datei unvollst\xC3\xA4ndig: "; break;
  }
  const size_t slash = path.find_last_of('/');
  return what + (slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string GpsLayerNotice(const CVUVErir& mainEngine) {
  for (const auto& layer : mainEngine.Layers) {
    if (layer->Kind != 4 || !layer->Engine) continue;
    const CGpsEngineData* data = FindGpsData(*layer->Engine);
    if (data == nullptr) continue;
    std::string notice = GpsFileNotice(data->LastRead, layer->Engine->GpsFile);
    if (!notice.empty()) return notice;
  }
  return {};
}

int RebuildDayList(CVUVErir& engine) { return RebuildDayList(GpsDataOf(engine)); }

int RebuildDayList(CGpsEngineData& data) {
  ++data.Revision;
  data.Days.clear();
  auto all = std::make_unique<COSMGPS>();
  all->Name = kAllDays;
  all->Lon = 0;
  all->Lat = static_cast<int32_t>(data.GpsPoints.size()) - 1;
  data.Days.push_back(std::move(all));
  for (size_t i = 0; i < data.GpsPoints.size(); ++i) {
    const std::string& name = data.GpsPoints[i]->Name;
    const std::string_view key(name.data(), name.size() < kDayKeyBytes ? name.size() : kDayKeyBytes);
    COSMGPS& last = *data.Days.back();
    if (key != last.Name) {
      auto day = std::make_unique<COSMGPS>();
      day->Lon = day->Lat = static_cast<int32_t>(i);
      day->Name.assign(key);
      data.Days.push_back(std::move(day));
    } else {
      last.Lat = static_cast<int32_t>(i);
    }
  }
  return 0;
}

void RegisterGpsSubsystem() {
  SetGpsFileLoader(&LoadGpsFile);
  SetGpsLayerDrawer(&DrawGpsLayer, &GpsLayerDrawingIsCurrent);
}

int OpenGpsFile(CVUVErir& mainEngine, const std::string& path) {
  mainEngine.GpsFile.clear();
  if (!platform::PathExists(path)) return -1;
  mainEngine.GpsFile = path;
  for (const auto& layer : mainEngine.Layers) {
    if (layer->Kind != 4 || !layer->Engine) continue;
    layer->Engine->GpsFile = path;
    LoadGpsFile(*layer->Engine);
  }
  return 0;
}
