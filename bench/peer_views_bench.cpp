// Per-frame drawing time of chosen views of one map set, for side-by-side runs
// against another renderer that draws the same region (bench/peer_compare.sh).
//
//   peer_views_bench MAP_FOLDER [--size WxH] [--frames N] [--out-prefix P]
//                    NAME=MINLAT,MINLON,MAXLON,MAXLAT ...
//
// Boxes in world units (degrees x 10,000,000), in the order quorvane-render
// --view takes them. The set is loaded once, as in the viewer; each view is
// then drawn N + 1 times in full (N = 5 by default), the first frame is left
// out (it also pays for first touches of memory) and the median and minimum
// of the others are printed, beside one plain bitmap copy of the same size
// measured in the same run. With --out-prefix the last frame of each view is
// written to P<NAME>.png, to see that the view shows what it should. The
// number of objects the last frame drew (from the layers' debug lines) is
// printed too: a view's layers depend on its span, so the count says how much
// of the set the figure covers.

#include "bench/bench_support.h"
#include "platform/graphics.h"
#include "platform/system_info.h"
#include "render/engine.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct View {
  std::string Name;
  COSMRect64 Rect;
};

struct Options {
  std::string Folder;
  int Width = 1920, Height = 1050;  // [px]
  int Frames = 5;
  std::string OutPrefix;
  std::vector<View> Views;
};

bool ParseInt(const std::string& text, int64_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// NAME=MINLAT,MINLON,MAXLON,MAXLAT
bool ParseView(const std::string& text, View& view) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  view.Name = text.substr(0, eq);
  int64_t v[4] = {};
  size_t start = eq + 1;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos || !ParseInt(text.substr(start, comma - start), v[i])) return false;
    start = comma + 1;
  }
  view.Rect = COSMRect64(v[0], v[1], v[2], v[3]);
  return v[3] > v[0] && v[2] > v[1];
}

// Returns an error text, or empty.
std::string ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--size" && hasValue) {
      const std::string value = argv[++i];
      const size_t x = value.find('x');
      int64_t w = 0, h = 0;
      if (x == std::string::npos || !ParseInt(value.substr(0, x), w) || !ParseInt(value.substr(x + 1), h) || w < 1 ||
          h < 1 || w > 20000 || h > 20000)
        return "bad --size " + value;
      o.Width = static_cast<int>(w);
      o.Height = static_cast<int>(h);
    } else if (arg == "--frames" && hasValue) {
      int64_t n = 0;
      if (!ParseInt(argv[++i], n) || n < 1 || n > 1000) return "bad --frames";
      o.Frames = static_cast<int>(n);
    } else if (arg == "--out-prefix" && hasValue) {
      o.OutPrefix = argv[++i];
    } else if (arg.find('=') != std::string::npos) {
      View view;
      if (!ParseView(arg, view)) return "bad view " + arg + " (expected NAME=MINLAT,MINLON,MAXLON,MAXLAT)";
      o.Views.push_back(view);
    } else if (o.Folder.empty() && arg.rfind("--", 0) != 0) {
      o.Folder = arg;
    } else {
      return "unknown option " + arg;
    }
  }
  if (o.Folder.empty()) return "a map folder is required";
  if (o.Views.empty()) return "at least one view is required";
  return {};
}

// The debug lines the drawing writes to standard error while `draw` runs.
template <typename Draw>
std::string CaptureStderr(const std::string& path, Draw draw) {
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (saved < 0 || fd < 0) {
    if (saved >= 0) ::close(saved);
    if (fd >= 0) ::close(fd);
    draw();
    return {};
  }
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
  draw();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sum of the objects the layers report as drawn.
long DrawnObjects(const std::string& debug) {
  const std::string key = "drawed elements = ";
  long sum = 0;
  for (size_t at = debug.find(key); at != std::string::npos; at = debug.find(key, at + key.size()))
    sum += std::atol(debug.c_str() + at + key.size());
  return sum;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const std::string error = ParseOptions(argc, argv, o);
  if (!error.empty()) {
    std::fprintf(stderr,
                 "peer_views_bench: %s\nusage: peer_views_bench MAP_FOLDER [--size WxH] [--frames N] "
                 "[--out-prefix P] NAME=MINLAT,MINLON,MAXLON,MAXLAT ...\n",
                 error.c_str());
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  QTemporaryDir temp;
  const std::string settings = temp.filePath(QStringLiteral("HKLM.ini")).toStdString();
  std::ofstream(settings) << "[Software\\TURVEN\\Tachograph]\nMapPath=" << o.Folder << "\n";
  ::setenv("QUORVANE_HKLM", settings.c_str(), 1);
  // The layer area is the desktop less a 4 px band: make it exactly W x H.
  platform::SetDesktopClientRect({0, 0, o.Width, o.Height + 4});
  QuietStderr();  // the drawing's debug lines

  CVUVErir engine;
  auto start = std::chrono::steady_clock::now();
  engine.SetUpLayers();
  engine.LoadMapObjects();
  engine.Loading.store(0, std::memory_order_release);
  const double loadMs = Ms(start, std::chrono::steady_clock::now());

  platform::Bitmap picture(o.Width, o.Height);
  platform::Bitmap other(o.Width, o.Height);
  std::printf("map area %dx%d, set loaded in %.0f ms, frames 2 to %d of each view\n", o.Width, o.Height, loadMs,
              o.Frames + 1);
  const platform::RectF whole{0, 0, static_cast<float>(o.Width), static_cast<float>(o.Height)};
  std::vector<double> copies;
  const std::string debugPath = temp.filePath(QStringLiteral("debug.txt")).toStdString();
  for (const View& view : o.Views) {
    engine.ViewRect = view.Rect;
    std::vector<double> frames;
    long drawn = 0;
    for (int i = 0; i <= o.Frames; ++i) {
      platform::Surface surface(picture);
      engine.Dirty = 1;
      double ms = 0.0;
      auto draw = [&] {
        start = std::chrono::steady_clock::now();
        engine.ComposeMap(surface, {0, 0, o.Width, o.Height});
        ms = Ms(start, std::chrono::steady_clock::now());
      };
      if (i == o.Frames) {
        drawn = DrawnObjects(CaptureStderr(debugPath, draw));
      } else {
        draw();
      }
      if (i > 0) frames.push_back(ms);
      // The reference between frames, so both see the same state of the machine.
      platform::Surface target(other);
      start = std::chrono::steady_clock::now();
      target.DrawBitmap(picture, whole, whole, platform::ColourKey::None);
      copies.push_back(Ms(start, std::chrono::steady_clock::now()));
    }
    std::printf("view %s: median %.1f ms (min %.1f) over %d, %ld objects drawn\n", view.Name.c_str(), Median(frames),
                *std::min_element(frames.begin(), frames.end()), o.Frames, drawn);
    if (!o.OutPrefix.empty() && !platform::SaveBitmapPng(picture, o.OutPrefix + view.Name + ".png"))
      std::printf("cannot write %s%s.png\n", o.OutPrefix.c_str(), view.Name.c_str());
  }
  std::printf("reference: one bitmap copy of the picture, median %.2f ms\n", Median(copies));
  return 0;
}
