// A country-sized map set against the scale-1 sample: load time, peak memory
// and full redraws at the whole view, a 1° box and a 0.1° box.
//
//   country_scale_bench [--big DIR] [--wide DIR] [--small DIR] [--dense DIR]
//                       [--scale S] [--runs N]
//
// DIR of --big (or QUORVANE_COUNTRY_SET) holds the big set. When that folder
// has no set yet, the sample is written there first at --scale (default 400,
// some 10 million objects and 2.4 GB, about a minute and a half on a fast
// machine), so later runs reuse it. Up to scale 8 the sample's land grows
// denser and beyond it wider, so the big set has 8 × the density of the
// scale-1 set. --wide (or QUORVANE_COUNTRY_WIDE_SET, default the big set's
// folder with "-wide" appended) holds a set of the same scale whose land
// stays at the scale-1 density and grows wider instead (written the same way
// when missing, some 3 GB). --small (or QUORVANE_COUNTRY_SMALL_SET) names the
// scale-1 set; without it the scale-1 sample is written to a temp folder.
// --dense (or QUORVANE_COUNTRY_DENSE_SET) names the scale-8 set, whose land
// has the big set's density; without it that is written to a temp folder.
// Each set is measured in a child process of its own, so that load time and
// peak memory are its own. The 1° and 0.1° boxes of every set lie around the
// same point, the middle of the scale-1 set. Prints per view the median
// redraw with the records the index scans examined and the objects drawn,
// then the ratios of the 0.1° box of each big set against the small set of
// the same density, beside the goal of 1.5, and of the dense big set against
// the scale-1 set. Each view is drawn twice over: with the block boxes the
// loader makes for in-memory indexes, and after dropping them (every record
// of a part read, the scan as it was without them) as the reference.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/graphics.h"
#include "platform/system_info.h"
#include "render/engine.h"
#include "render/layer.h"
#include "tools/mapset/sample/sample.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1920;
constexpr int kHeight = 1050;
constexpr const char* kMarker = "MELVOMapData.bounds";

enum View { kWhole, kOneDegree, kTenthDegree, kViews };
enum Scan { kWithBlocks, kPlain, kScans };
constexpr const char* kScanNames[kScans] = {"block boxes", "plain scan"};
constexpr const char* kViewNames[kViews] = {"whole view", "1 deg box", "0.1 deg box"};
constexpr int64_t kViewSpans[kViews] = {0, 10000000, 1000000};  // [degrees x 10^7] latitude span; 0: fitted view

// What a child sends back through its pipe (plain numbers only).
struct SetFigures {
  bool Ok = false;
  double LoadMs = 0;
  double PeakMiB = 0;
  int64_t CentreLat = 0;
  int64_t CentreLon = 0;
  double RedrawMs[kScans][kViews] = {};
  int64_t Examined[kScans][kViews] = {};
  int64_t Drawn[kScans][kViews] = {};
  int64_t PlacesMs[kScans][kViews] = {};  // the place names layer, from the debug line of the last redraw
};

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Sums the "drawed elements = D from E" lines of one redraw.
void SumLayerLines(const std::string& debug, int64_t& drawn, int64_t& examined) {
  const std::string key = "drawed elements = ";
  drawn = examined = 0;
  for (size_t at = debug.find(key); at != std::string::npos; at = debug.find(key, at + 1)) {
    const char* p = debug.c_str() + at + key.size();
    char* end = nullptr;
    drawn += std::strtoll(p, &end, 10);
    const char* from = std::strstr(end, " from ");
    if (from != nullptr) examined += std::strtoll(from + 6, nullptr, 10);
  }
}

// Index records of a set: the sizes of its index files and index parts / 40.
int64_t IndexRecords(const std::string& folder) {
  int64_t bytes = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string prefix = "MELVOMapData.si";
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0) continue;
    const bool whole = digits == std::string::npos;
    const bool part = !whole && rest.size() == digits + 2 && rest[digits] == 'p';
    if (whole || part) bytes += static_cast<int64_t>(entry.file_size(ec));
  }
  return bytes / 40;
}

// Redraws each view `runs` times; the figures of view v go to ms[v], examined[v], drawn[v], placesMs[v].
void MeasureViews(CVUVErir& engine, const COSMRect64& fitted, const SetFigures& f, int runs,
                  const std::string& capturePath, platform::Bitmap& window, double* ms, int64_t* examined,
                  int64_t* drawn, int64_t* placesMs) {
  for (int v = 0; v < kViews; ++v) {
    const int64_t span = kViewSpans[v];
    // The same shape as the redraw bench's boxes: twice as wide as high in degrees.
    engine.ViewRect = span == 0 ? fitted
                                : COSMRect64(f.CentreLat - span / 2, f.CentreLon - span, f.CentreLon + span,
                                             f.CentreLat + span / 2);
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
      platform::Surface surface(window);
      engine.Dirty = 1;
      StderrCapture capture(capturePath);
      const auto start = std::chrono::steady_clock::now();
      engine.ComposeMap(surface, {0, 0, kWidth, kHeight});
      times.push_back(Ms(start, std::chrono::steady_clock::now()));
      const std::string debug = capture.Finish();
      if (r == 0) SumLayerLines(debug, drawn[v], examined[v]);
      const size_t places = debug.rfind(" ms for oceans and cities");
      const size_t number = places == std::string::npos ? places : debug.rfind("= ", places);
      if (number != std::string::npos) placesMs[v] = std::atoll(debug.c_str() + number + 2);
    }
    ms[v] = Median(times);
  }
}

// Loads the set and redraws each view `runs` times (in the child).
SetFigures MeasureSet(const std::string& folder, bool centreGiven, int64_t centreLat, int64_t centreLon, int runs) {
  SetFigures f;
  int argc = 1;
  char name[] = "country_scale_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QTemporaryDir temp;
  const std::string settings = temp.filePath(QStringLiteral("HKLM.ini")).toStdString();
  std::ofstream(settings) << "[Software\\TURVEN\\Tachograph]\nMapPath=" << folder << "\n";
  ::setenv("QUORVANE_HKLM", settings.c_str(), 1);
  platform::SetDesktopClientRect({0, 0, kWidth, kHeight + 4});
  const std::string capturePath = temp.filePath(QStringLiteral("debug.txt")).toStdString();

  CVUVErir engine;
  {
    StderrCapture quiet(capturePath);
    const auto start = std::chrono::steady_clock::now();
    engine.SetUpLayers();
    engine.LoadMapObjects();
    f.LoadMs = Ms(start, std::chrono::steady_clock::now());
    quiet.Finish();
  }
  engine.Loading.store(0, std::memory_order_release);
  const COSMRect64 fitted = engine.ViewRect;
  f.CentreLat = centreGiven ? centreLat : (fitted.MinLat + fitted.MaxLat) / 2;
  f.CentreLon = centreGiven ? centreLon : (fitted.MinLon + fitted.MaxLon) / 2;

  platform::Bitmap window(kWidth, kHeight);
  for (int s = 0; s < kScans; ++s) {
    if (s == kPlain) {
      for (auto& layer : engine.Layers) {
        layer->IndexBlocks.clear();
        for (auto& part : layer->IndexParts) part->PartBlocks.clear();
      }
    }
    MeasureViews(engine, fitted, f, runs, capturePath, window, f.RedrawMs[s], f.Examined[s], f.Drawn[s], f.PlacesMs[s]);
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  f.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  f.Ok = true;
  return f;
}

void QuietStdout() {
  std::fflush(stdout);
  const int quiet = ::open("/dev/null", O_WRONLY);
  if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
}

// Measures the set in a child process; Ok is false when the child failed.
SetFigures MeasureInChild(const std::string& folder, bool centreGiven, int64_t centreLat, int64_t centreLon, int runs) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(fds[0]);
    QuietStdout();  // the loader's memory report and set-up lines
    const SetFigures f = MeasureSet(folder, centreGiven, centreLat, centreLon, runs);
    const bool sent = ::write(fds[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  SetFigures f;
  const bool got = ::read(fds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return f;
}

bool HasSet(const std::string& folder) { return !folder.empty() && fs::exists(fs::path(folder) / kMarker); }

bool WriteSampleSet(const std::string& folder, double scale, double maxDensity = mapset::kDefaultMaxDensity) {
  std::printf("writing the sample at scale %g, density up to %g, to %s ...\n", scale, maxDensity, folder.c_str());
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  try {
    mapset::SampleOptions options;
    options.Folder = folder;
    options.Scale = scale;
    options.MaxDensity = maxDensity;
    mapset::WriteSample(options);
  } catch (const std::exception& e) {
    std::printf("cannot write the sample: %s\n", e.what());
    return false;
  }
  std::printf("  written in %.1f s\n", Ms(start, std::chrono::steady_clock::now()) / 1000.0);
  return true;
}

void PrintSet(const char* title, const std::string& folder, const SetFigures& f) {
  std::printf("\n%s: %s\n", title, folder.c_str());
  std::printf("  index records %lld, load %.0f ms, peak memory %.0f MiB\n",
              static_cast<long long>(IndexRecords(folder)), f.LoadMs, f.PeakMiB);
  for (int s = 0; s < kScans; ++s) {
    for (int v = 0; v < kViews; ++v) {
      std::printf("  %-12s %-11s redraw median %8.1f ms  %9lld records examined  %7lld drawn  place names %4lld ms\n",
                  kViewNames[v], kScanNames[s], f.RedrawMs[s][v], static_cast<long long>(f.Examined[s][v]),
                  static_cast<long long>(f.Drawn[s][v]), static_cast<long long>(f.PlacesMs[s][v]));
    }
  }
}

std::string Option(int argc, char** argv, const std::string& name, const char* variable) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return argv[i + 1];
  }
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = RunsFromArgs(argc, argv, 5);
  const std::string big = Option(argc, argv, "--big", "QUORVANE_COUNTRY_SET");
  std::string wide = Option(argc, argv, "--wide", "QUORVANE_COUNTRY_WIDE_SET");
  std::string small = Option(argc, argv, "--small", "QUORVANE_COUNTRY_SMALL_SET");
  const std::string scaleText = Option(argc, argv, "--scale", "QUORVANE_COUNTRY_SCALE");
  const double scale = scaleText.empty() ? 400.0 : std::atof(scaleText.c_str());
  if (big.empty()) {
    std::printf(
        "usage: country_scale_bench --big DIR [--wide DIR] [--small DIR] [--dense DIR] [--scale S] [--runs N]\n"
        "  (or QUORVANE_COUNTRY_SET=DIR); the big sets are written when their folders hold none\n");
    return 2;
  }
  if (wide.empty()) wide = fs::path(big).lexically_normal().string() + "-wide";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

  if (!HasSet(big) && !WriteSampleSet(big, scale)) return 1;
  if (!HasSet(wide) && !WriteSampleSet(wide, scale, 1.0)) return 1;
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path() / ("quorvane-country-" + std::to_string(::getpid()));
  // A reference set: the named folder, else the sample at that scale written
  // to the temp folder. Empty when it cannot be had.
  const auto referenceSet = [&](std::string named, const char* folder, double referenceScale) -> std::string {
    if (named.empty()) {
      named = (temp / folder).string();
      return WriteSampleSet(named, referenceScale) ? named : std::string();
    }
    if (HasSet(named)) return named;
    std::printf("no map set in %s\n", named.c_str());
    return std::string();
  };
  small = referenceSet(small, "scale1", 1.0);
  // The scale-8 set holds the same landscape per square degree as the big
  // one, so its 0.1° box is the like-for-like reference of that set, as the
  // scale-1 set is of the wide one.
  const std::string dense = referenceSet(Option(argc, argv, "--dense", "QUORVANE_COUNTRY_DENSE_SET"), "scale8", 8.0);
  if (small.empty() || dense.empty()) return 1;

  std::printf("map area %dx%d, medians of %d redraws per view\n", kWidth, kHeight, runs);
  const SetFigures reference = MeasureInChild(small, false, 0, 0, runs);
  const auto around = [&](const std::string& folder) {
    return reference.Ok ? MeasureInChild(folder, true, reference.CentreLat, reference.CentreLon, runs) : SetFigures{};
  };
  const SetFigures same = around(dense);
  const SetFigures country = around(big);
  const SetFigures widened = around(wide);
  fs::remove_all(temp, ec);
  if (!reference.Ok || !same.Ok || !country.Ok || !widened.Ok) {
    std::printf("a measuring child failed\n");
    return 1;
  }
  std::printf("boxes around %.4f N %.4f E (the middle of the scale-1 set)\n",
              static_cast<double>(reference.CentreLat) / 1e7, static_cast<double>(reference.CentreLon) / 1e7);
  PrintSet("scale-1 set (reference)", small, reference);
  PrintSet("scale-8 set (the big set's density)", dense, same);
  PrintSet("big set", big, country);
  PrintSet("wide big set (the scale-1 density)", wide, widened);

  const auto compare = [&](const char* name, const SetFigures& set, const char* againstName, const SetFigures& against,
                           bool goal) {
    for (int s = 0; s < kScans; ++s) {
      const double ratio = set.RedrawMs[s][kTenthDegree] / against.RedrawMs[s][kTenthDegree];
      if (goal) {
        std::printf("\n0.1 deg box, %s / %s, %s: %.2f (goal at most 1.5: %s)\n", name, againstName, kScanNames[s],
                    ratio, ratio <= 1.5 ? "met" : "not met");
      } else {
        std::printf("\n0.1 deg box, %s / %s, %s: %.2f (different densities: no goal)\n", name, againstName,
                    kScanNames[s], ratio);
      }
      if (against.Examined[s][kTenthDegree] > 0) {
        std::printf("  records examined there, %s / %s: %.2f\n", name, againstName,
                    static_cast<double>(set.Examined[s][kTenthDegree]) /
                        static_cast<double>(against.Examined[s][kTenthDegree]));
      }
      if (against.Drawn[s][kTenthDegree] > 0) {
        std::printf(
            "  objects drawn there, %s / %s: %.2f\n", name, againstName,
            static_cast<double>(set.Drawn[s][kTenthDegree]) / static_cast<double>(against.Drawn[s][kTenthDegree]));
      }
    }
  };
  compare("wide big", widened, "scale 1", reference, true);
  compare("big", country, "scale 8", same, true);
  compare("big", country, "scale 1", reference, false);
  return 0;
}
