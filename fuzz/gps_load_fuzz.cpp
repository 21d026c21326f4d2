// Fuzz target for reading GPS files and everything computed from the lists.
// Each input is written to a file and loaded into a GPS layer, once as it is
// and once spelt out in the file's own tokens behind a declaration. After
// every load the lists must hold together: "alle Fahrer" first and drivers
// distinct, each point's driver listed, the day entries covering the points
// in order; filters, list texts, bounds, distances and the drawing of the
// GPS layer must not crash, and the distances must be numbers. Read in
// stretches on several threads, the spelt-out document must give what one
// reader gives.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

#include "gps/gps_distance.h"
#include "gps/gps_filters.h"
#include "gps/gps_layer.h"
#include "gps/gps_load.h"
#include "render/layer.h"

namespace {

const char* const kTokens[] = {"<wpt ",   "<upt ",    "lat=\"", "lon=\"", "user=\"", "\"",       ">",
                               "/>",      "</wpt>",   "</upt>", "<name>", "</name>", "<driver>", "</driver>",
                               "<color>", "</color>", "<km>",   "</km>",  "1",       "9",        "0",
                               ",",       ".",        "-",      "e",      "x",       " ",        "01.02.2024 ",
                               "\xFC",    "Fahrer",   "\n",     "1e999",  "nan",     "0x7f"};

// One scratch file per run, removed at exit.
struct ScratchFile {
  ScratchFile() {
    char name[] = "/tmp/quorvane-gps-fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    path = name;
  }
  ~ScratchFile() { ::unlink(path.c_str()); }
  std::string path;
};

const std::string& FilePath() {
  static const ScratchFile file;
  return file.path;
}

void Verify(CVUVErir& main) {
  CGpsEngineData* data = FindGpsData(*main.Layers[0]->Engine);
  if (data == nullptr || data->Days.empty() || data->Days[0]->Name != "alle Tage") std::abort();
  const auto n = static_cast<int32_t>(data->GpsPoints.size());
  if (data->Days[0]->Lon != 0 || data->Days[0]->Lat != n - 1) std::abort();
  int32_t next = 0;
  for (size_t d = 1; d < data->Days.size(); ++d) {
    if (data->Days[d]->Lon != next || data->Days[d]->Lat < next) std::abort();
    next = data->Days[d]->Lat + 1;
  }
  if (next != n) std::abort();
  if (n > 0) {
    if (data->Drivers.empty() || *data->Drivers[0] != "alle Fahrer") std::abort();
    std::set<std::string> drivers;
    for (const auto& d : data->Drivers) {
      if (!drivers.insert(*d).second) std::abort();
    }
    for (const auto& p : data->GpsPoints) {
      if (p->Driver != "alle Fahrer" && drivers.count(p->Driver.str()) == 0) std::abort();
    }
  }

  const GpsComboTexts texts = FillFilterCombos(main);
  if (texts.Drivers.size() != data->Drivers.size()) std::abort();
  GpsComboState state;
  for (int32_t day = 0; day < static_cast<int32_t>(data->Days.size()) + 1; ++day) {
    OnDaySelected(main, state, day);
    OnSpanSelected(main, day % 5);
    OnDriverSelected(main, state, day % 3);
    const RouteKm km = RouteDistances(main);
    if (!std::isfinite(km.Odometer) || !std::isfinite(km.StraightLine)) std::abort();
    UpdateRouteStatus(main);
    int64_t a, b, c, e;
    GpsBounds(main, &a, &b, &c, &e);
    for (int32_t i = 0; i < n && i < 64; ++i) {
      TrackColour(*data, i);
      PointPassesLegendFilter(*data, i);
      IsPointInSelectedDays(main, i);
    }
    SegmentHitTest(main, ClientRect{0, 0, 64, 32}, PixelPoint{day, 16});
    COSMThread& layer = *main.Layers[0];
    CVUVErir& own = *layer.Engine;
    own.ShowPoints = 1;
    own.ShowLines = 1;
    own.ShowNumbers = day % 2;
    own.ViewRect = day % 3 == 0 ? DefaultWorldRect() : COSMRect64(-1000, -2000, 2000, 1000);
    data->HoverSegment = day - 1;
    DrawGpsLayer(own, layer);
  }
}

void LoadAndVerify(CVUVErir& main, const std::string& bytes) {
  if (std::FILE* f = std::fopen(FilePath().c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  LoadGpsFile(*main.Layers[0]->Engine);
  Verify(main);
}

bool SameRecords(const GpsRecordList& a, const GpsRecordList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const COSMGPS& x = *a[i];
    const COSMGPS& y = *b[i];
    if (x.User != y.User || x.Lon != y.Lon || x.Lat != y.Lat || x.Color != y.Color || x.Name != y.Name.str() ||
        x.Driver != y.Driver.str() || x.Km != y.Km.str() || x.Id != y.Id.str() || x.Location != y.Location.str())
      return false;
  }
  return true;
}

// Read whole and read in stretches on threads of their own: the same outcome.
void CompareParts(const std::string& bytes) {
  CGpsEngineData whole, parts;
  const GpsFileStatus one = ReadGpsBytes(bytes, 1, whole);
  const GpsFileStatus three = ReadGpsBytes(bytes, 3, parts);
  if (one != three || !SameRecords(whole.GpsPoints, parts.GpsPoints) ||
      !SameRecords(whole.Locations, parts.Locations) || whole.Drivers.size() != parts.Drivers.size())
    std::abort();
  for (size_t i = 0; i < whole.Drivers.size(); ++i) {
    if (*whole.Drivers[i] != *parts.Drivers[i]) std::abort();
  }
  // The day list made while reading, against one made from the points.
  if (one == GpsFileStatus::Loaded) {
    const GpsRecordList read = std::move(parts.Days);
    RebuildDayList(parts);
    if (!SameRecords(read, parts.Days) || !SameRecords(whole.Days, parts.Days)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVUVErir main;
  main.GpsFile = FilePath();
  main.AreaWidth = 64;
  main.AreaHeight = 32;
  main.ViewRect = DefaultWorldRect();
  auto layer = std::make_unique<COSMThread>();
  layer->Kind = kLayerGps;
  layer->Engine->GpsFile = FilePath();
  layer->DrawArea = ::DrawArea{0, 0, 64, 32};
  layer->LayerImage = std::make_unique<platform::Bitmap>(64, 32);
  layer->LayerGraphics = std::make_unique<platform::Surface>(*layer->LayerImage);
  main.Layers.push_back(std::move(layer));

  LoadAndVerify(main, std::string(reinterpret_cast<const char*>(data), size));
  std::string spelt = "<?xml version=\"1.0\"?>\n<olc>";
  for (size_t i = 0; i < size; ++i) spelt += kTokens[data[i] % (sizeof kTokens / sizeof kTokens[0])];
  LoadAndVerify(main, spelt);
  CompareParts(spelt);
  return 0;
}
