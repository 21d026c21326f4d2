// The GPS layer against the map it is drawn on: 100,000 positions in one
// view (dense: one small cluster, most numbers rejected; sparse: spread over
// the whole view), points, lines, numbers and legend, beside a full redraw
// of the sample map set at the same size and view. Then the number placement
// alone for 10k, 100k and 1M positions, to show it grows linearly, and a
// repaint that reuses the layer's picture.
//
//   gps_layer_bench [--runs N]

#include "bench/bench_support.h"
#include "gps/gps_labels.h"
#include "gps/gps_layer.h"
#include "gps/gps_load.h"
#include "platform/graphics.h"
#include "render/engine.h"
#include "render/layer.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1050;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A GPS layer like the one the window has, filled with a synthetic tour.
struct GpsLayer {
  explicit GpsLayer(const COSMRect64& view, const ::DrawArea& area) {
    layer.Kind = kLayerGps;
    layer.DrawArea = area;
    layer.LayerImage = std::make_unique<platform::Bitmap>(static_cast<int>(area.Width), static_cast<int>(area.Height));
    layer.LayerGraphics = std::make_unique<platform::Surface>(*layer.LayerImage);
    CVUVErir& own = *layer.Engine;
    own.ViewRect = view;
    own.AreaWidth = area.Width;
    own.AreaHeight = area.Height;
    own.ShowPoints = own.ShowLines = own.ShowNumbers = 1;
    data = &GpsDataOf(own);
  }

  // count positions of four drivers wandering inside a box of `spread` of the
  // view's spans around its centre.
  void Fill(int count, double spread) {
    const COSMRect64& v = layer.Engine->ViewRect;
    std::mt19937 random(7);
    const double lonSpan = static_cast<double>(v.MaxLon - v.MinLon) * spread;
    const double latSpan = static_cast<double>(v.MaxLat - v.MinLat) * spread;
    const double lon0 = (v.MinLon + v.MaxLon) / 2.0, lat0 = (v.MinLat + v.MaxLat) / 2.0;
    std::uniform_real_distribution<double> step(-0.01, 0.01);
    double x = 0, y = 0;
    data->GpsPoints.clear();
    for (int i = 0; i < count; ++i) {
      x = std::clamp(x + step(random), -0.5, 0.5);
      y = std::clamp(y + step(random), -0.5, 0.5);
      auto p = std::make_unique<COSMGPS>();
      p->Lon = static_cast<int32_t>(lon0 + x * lonSpan);
      p->Lat = static_cast<int32_t>(lat0 + y * latSpan);
      char name[32];
      std::snprintf(name, sizeof name, "0%d.03.2024 08:00:00", 1 + i * 4 / count);
      p->Name = name;
      p->Driver = "Fahrer " + std::to_string(i % 4);
      p->Color = 0xFF000000u | (0x30F030u + static_cast<uint32_t>(i % 4) * 0x402000u);
      data->GpsPoints.push_back(std::move(p));
    }
    RebuildDayList(*data);
  }

  double Draw() {
    layer.LayerGraphics->FillRectangle(0xFF000000, platform::RectF{0, 0, layer.DrawArea.Width, layer.DrawArea.Height});
    const auto start = Clock::now();
    DrawGpsLayer(*layer.Engine, layer);
    return Ms(start, Clock::now());
  }

  COSMThread layer;
  CGpsEngineData* data = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = RunsFromArgs(argc, argv, 7);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  QTemporaryDir temp;
  QuietStderr();  // the drawing's debug lines are not the figures

  // The reference: a full redraw of the sample map set.
  const std::string folder = temp.filePath(QStringLiteral("musterland")).toStdString();
  const std::string write = std::string("\"") + QUORVANE_BIN_DIR + "/quorvane-mapset\" sample --out \"" + folder +
                            "\" > /dev/null";
  if (std::system(write.c_str()) != 0) {
    std::printf("cannot write the sample map set\n");
    return 1;
  }
  const std::string settings = temp.filePath(QStringLiteral("HKLM.ini")).toStdString();
  std::ofstream(settings) << "[Software\\TURVEN\\Tachograph]\nMapPath=" << folder << "\n";
  ::setenv("QUORVANE_HKLM", settings.c_str(), 1);
  platform::SetDesktopClientRect({0, 0, kWidth, kHeight + 4});
  CVUVErir map;
  map.SetUpLayers();
  map.LoadMapObjects();
  map.Loading.store(0, std::memory_order_release);
  // A town-sized view in the middle of the set.
  const COSMRect64 b = map.ViewRect;
  const int64_t midLat = (b.MinLat + b.MaxLat) / 2, midLon = (b.MinLon + b.MaxLon) / 2, span = 1000000;
  map.ViewRect = COSMRect64(midLat - span / 2, midLon - span, midLon + span, midLat + span / 2);
  platform::Bitmap window(kWidth, kHeight);
  std::vector<double> redraw;
  for (int r = 0; r < runs; ++r) {
    platform::Surface surface(window);
    map.Dirty = 1;
    const auto start = Clock::now();
    map.ComposeMap(surface, {0, 0, kWidth, kHeight});
    redraw.push_back(Ms(start, Clock::now()));
  }
  const double mapMs = Median(redraw);
  const FittedArea fitted = FitDrawArea(kWidth, kHeight);
  const ::DrawArea area{static_cast<float>(fitted.X), static_cast<float>(fitted.Y), static_cast<float>(fitted.Width),
                        static_cast<float>(fitted.Height)};
  std::printf("map area %dx%d, %d runs, medians\n", kWidth, kHeight, runs);
  std::printf("full map redraw of the sample (0.1 deg view): %.1f ms\n\n", mapMs);

  GpsLayer gps(map.ViewRect, area);
  struct Shape {
    const char* name;
    double spread;
  };
  for (const Shape& shape : {Shape{"dense (5% of the view)", 0.05}, Shape{"sparse (whole view)", 1.0}}) {
    gps.Fill(100000, shape.spread);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(runs));
    for (int r = 0; r < runs; ++r) times.push_back(gps.Draw());
    const double ms = Median(times);
    std::printf("GPS layer, 100,000 positions, %s: %.1f ms; ratio to the map redraw %.2f\n", shape.name, ms,
                ms / mapMs);
  }

  // Number placement alone, spread over the view: the time per position stays flat.
  std::printf("\nnumber placement alone (positions over the whole view):\n");
  for (int count : {10000, 100000, 1000000}) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(0, area.Width), y(0, area.Height);
    std::vector<PixelPointF> at(static_cast<size_t>(count));
    for (PixelPointF& p : at) p = {x(random), y(random)};
    const std::vector<uint8_t> passes(static_cast<size_t>(count), 1);
    std::vector<double> times;
    size_t drawn = 0;
    for (int r = 0; r < runs; ++r) {
      const auto start = Clock::now();
      drawn = PlaceGpsLabels(at, passes, 0, count).size();
      times.push_back(Ms(start, Clock::now()));
    }
    const double ms = Median(times);
    std::printf("  %8d positions: %7.2f ms, %.3f us a position, %zu numbers drawn\n", count, ms, ms * 1000.0 / count,
                drawn);
  }

  // A repaint that changes nothing the layer shows reuses its picture.
  gps.Fill(100000, 1.0);
  gps.Draw();
  std::vector<double> reuse;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    const bool current = GpsLayerDrawingIsCurrent(*gps.layer.Engine, gps.layer);
    reuse.push_back(Ms(start, Clock::now()));
    if (!current) std::printf("the picture was not reused\n");
  }
  std::printf("\nrepaint without change, 100,000 positions: check %.3f ms instead of a drawing\n", Median(reuse));
  return 0;
}
