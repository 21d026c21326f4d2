// Full redraws and cached repaints of a large map set on a 1920 x 1050 map
// area, through the viewer's own drawing path.
//
//   redraw_bench [MAP_FOLDER] [--runs N]
//
// Without a folder it writes a synthetic set of about 1.5 million objects
// into a temp folder: a dense town (street grid, about 40,000 streets with
// names), a 1-degree region of tracks, paths, service roads, rivers and
// railways, and a 10-degree network of major roads. Prints, per span, the
// median redraw with its thread and composition phases and the slowest
// layers (from the debug lines), then the cached repaint against one plain
// bitmap copy. An empty view (a 0.1° box far off the map, where no layer has
// anything to draw) gives the fixed cost of a frame; it and the 0.1° town
// view are printed last beside their goals and the bitmap copy.

#include "bench/bench_support.h"
#include "platform/graphics.h"
#include "platform/system_info.h"
#include "render/engine.h"
#include "tests/support/map_writer.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1050;
constexpr int32_t kTownLat = 500000000;  // 50° N
constexpr int32_t kTownLon = 100000000;  // 10° E

struct Lcg {
  uint64_t s = 20261215;
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  int32_t Range(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo + 1));
  }
};

// count objects of `points` points each, wandering from random starts inside
// a square of `half` units around the town, `step` units per point.
std::vector<TestObject> Scatter(Lcg& rng, int count, int points, int32_t half, int32_t step, bool names) {
  std::vector<TestObject> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TestObject o;
    o.Id = i + 1;
    int32_t lat = kTownLat + rng.Range(-half, half);
    int32_t lon = kTownLon + rng.Range(-half, half);
    for (int p = 0; p < points; ++p) {
      o.Points.push_back({lat, lon});
      lat += rng.Range(-step, step);
      lon += rng.Range(-step, step);
    }
    if (names && i % 3 == 0)
      o.Name =
          "Stra\xC3\x9F"
          "e " +
          std::to_string(i);
    out.push_back(std::move(o));
  }
  return out;
}

// A street grid: rows and columns of short named streets.
std::vector<TestObject> Grid(int side, int32_t spacing) {
  std::vector<TestObject> out;
  int64_t id = 1;
  const int32_t origin = -side / 2 * spacing;
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      const int32_t lat = kTownLat + origin + r * spacing;
      const int32_t lon = kTownLon + origin + c * spacing;
      TestObject across{id, {{lat, lon}, {lat, lon + spacing / 2}, {lat + 10, lon + spacing}}, ""};
      TestObject along{id + 1, {{lat, lon}, {lat + spacing / 2, lon + 10}, {lat + spacing, lon}}, ""};
      if (r % 2 == 0)
        across.Name =
            "Hauptstra\xDF"
            "e " +
            std::to_string(r);
      if (c % 2 == 0) along.Name = "M\xC3\xBChlweg " + std::to_string(c);
      out.push_back(std::move(across));
      out.push_back(std::move(along));
      id += 2;
    }
  }
  return out;
}

void WriteSyntheticSet(const std::string& folder) {
  const std::string base = folder + "/MELVOMapData.";
  Lcg rng;
  WriteTestLayer(base, 7, Grid(142, 7000));  // ~40,000 streets over 0.1°
  WriteTestLayer(base, 6, Scatter(rng, 20000, 6, 1500000, 3000, true));
  WriteTestLayer(base, 5, Scatter(rng, 20000, 8, 1500000, 5000, true));
  for (int n : {65, 66, 67, 68}) WriteTestLayer(base, n, Scatter(rng, 300000, 5, 5000000, 2000, false));
  for (int n : {69, 70, 71, 72, 73}) WriteTestLayer(base, n, Scatter(rng, 40000, 10, 5000000, 6000, false));
  for (int n : {12, 23, 34, 45, 56}) WriteTestLayer(base, n, Scatter(rng, 4000, 6, 20000000, 4000, false));
  for (int n : {1, 2, 3, 4}) WriteTestLayer(base, n, Scatter(rng, 3000, 120, 50000000, 40000, true));
  WriteTestBounds(base, kTownLat - 50000000, kTownLon - 50000000, kTownLat + 50000000, kTownLon + 50000000);
}

int Number(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      folder = arg;
    }
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  QTemporaryDir temp;
  if (folder.empty()) {
    folder = temp.path().toStdString();
    const auto start = std::chrono::steady_clock::now();
    WriteSyntheticSet(folder);
    std::printf("synthetic map set written in %.0f ms\n", Ms(start, std::chrono::steady_clock::now()));
  }
  const std::string settings = temp.filePath(QStringLiteral("HKLM.ini")).toStdString();
  std::ofstream(settings) << "[Software\\TURVEN\\Tachograph]\nMapPath=" << folder << "\n";
  ::setenv("QUORVANE_HKLM", settings.c_str(), 1);
  platform::SetDesktopClientRect({0, 0, kWidth, kHeight + 4});

  CVUVErir engine;
  {
    StderrCapture quiet(temp.filePath(QStringLiteral("load.txt")).toStdString());
    engine.SetUpLayers();
    engine.LoadMapObjects();
    quiet.Finish();
  }
  engine.Loading.store(0, std::memory_order_release);
  const COSMRect64 fitted = engine.ViewRect;
  const int64_t midLat = (fitted.MinLat + fitted.MaxLat) / 2;
  const int64_t midLon = (fitted.MinLon + fitted.MaxLon) / 2;

  platform::Bitmap window(kWidth, kHeight);
  const std::string capturePath = temp.filePath(QStringLiteral("debug.txt")).toStdString();
  std::printf("map area %dx%d, %d runs per view\n", kWidth, kHeight, runs);
  // Span 0 stands for the empty view: a 0.1° box of the South Pacific, far off
  // any map set of the region, so every layer goes through a frame that draws
  // nothing.
  double emptyMs = 0.0, townMs = 0.0;
  for (int64_t span : {0LL, 1000000LL, 10000000LL, 100000000LL}) {
    const bool empty = span == 0;
    if (empty) {
      engine.ViewRect = COSMRect64(-450000000, -1400000000, -1398000000, -449000000);  // 45° S, 140° W
    } else {
      engine.ViewRect = COSMRect64(midLat - span / 2, midLon - span, midLon + span, midLat + span / 2);
    }
    std::vector<double> total, threads, pictures;
    std::string medianDebug;
    for (int r = 0; r < runs; ++r) {
      platform::Surface surface(window);
      engine.Dirty = 1;
      StderrCapture capture(capturePath);
      const auto start = std::chrono::steady_clock::now();
      engine.ComposeMap(surface, {0, 0, kWidth, kHeight});
      total.push_back(Ms(start, std::chrono::steady_clock::now()));
      const std::string debug = capture.Finish();
      threads.push_back(Number(debug, "DrawThreads = "));
      pictures.push_back(Number(debug, "DrawPictures = "));
      if (r == runs / 2) medianDebug = debug;
    }
    if (empty) {
      emptyMs = Median(total);
      std::printf("\nempty view (off the map): redraw median %.1f ms (threads %.0f ms, composition %.0f ms)\n", emptyMs,
                  Median(threads), Median(pictures));
    } else {
      if (span == 1000000) townMs = Median(total);
      std::printf("\nspan %.1f deg: redraw median %.1f ms (threads %.0f ms, composition %.0f ms)\n",
                  static_cast<double>(span) / 1e7, Median(total), Median(threads), Median(pictures));
    }
    // Per-layer lines of one run: drawn objects, examined records, time.
    size_t at = 0;
    while ((at = medianDebug.find("drawed elements = ", at)) != std::string::npos) {
      const int drawn = Number(medianDebug.substr(at), "drawed elements = ");
      const int examined = Number(medianDebug.substr(at), " from ");
      const int ms = Number(medianDebug.substr(at), "whole time = ");
      const size_t open = medianDebug.find("( ", at), close = medianDebug.find(" )", at);
      const std::string file = medianDebug.substr(open + 2, close - open - 2);
      if (ms > 0 || drawn > 0) {
        std::printf("  %-16s %7d drawn of %8d examined, %4d ms\n", file.substr(file.rfind('/') + 1).c_str(), drawn,
                    examined, ms);
      }
      at = close;
    }
  }

  // Cached repaint: no change since the last drawing.
  std::vector<double> cached, copy;
  platform::Bitmap other(kWidth, kHeight);
  for (int r = 0; r < std::max(runs, 20); ++r) {
    platform::Surface surface(window);
    StderrCapture capture(capturePath);
    auto start = std::chrono::steady_clock::now();
    engine.ComposeMap(surface, {0, 0, kWidth, kHeight});
    cached.push_back(Ms(start, std::chrono::steady_clock::now()));
    capture.Finish();
    platform::Surface target(other);
    start = std::chrono::steady_clock::now();
    target.DrawBitmap(window, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, platform::ColourKey::None);
    copy.push_back(Ms(start, std::chrono::steady_clock::now()));
  }
  const double copyMs = Median(copy);
  std::printf("\ncached repaint median %.2f ms; one bitmap copy %.2f ms; ratio %.2f\n", Median(cached), copyMs,
              Median(cached) / copyMs);

  std::printf("\nfull redraws against one bitmap copy (%.2f ms) of the same run:\n", copyMs);
  std::printf("  empty view, fixed cost per frame  %8.1f ms  ratio %6.1f\n", emptyMs, emptyMs / copyMs);
  std::printf("  0.1 deg town view                 %8.1f ms  ratio %6.1f\n", townMs, townMs / copyMs);
  std::printf("  goal: fixed cost at most 5 ms     %8s\n", emptyMs <= 5.0 ? "met" : "not met");
  std::printf("  goal: town view at most 100 ms    %8s\n", townMs <= 100.0 ? "met" : "not met");
  return 0;
}
