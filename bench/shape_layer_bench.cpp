// Drawing of the two boundary layers on a 1600 x 800 drawing area, a world
// view and a town view, beside a plain pass over the same bytes.
//
//   shape_layer_bench [STATES.shp [BORDERS.shp]] [--runs N]
//
// Without files it takes the national boundaries from the shared data when
// they are there and writes a synthetic states file the size of the 10 m
// states and provinces (4,596 polygon records, about 34 MB) into a temp
// folder. Prints medians in ms and the ratios:
//   town / box walk   : the town drawing against a walk that tests every
//                       record's box and draws nothing;
//   world / raster    : the world drawing against drawing the same projected
//                       points straight onto a surface;
//   list / walk       : the record walk through the loader's record list
//                       against the walk over the bytes, both with the caches
//                       holding other bytes, as in a frame.

#include "bench/bench_support.h"
#include "mapdata/shapefile.h"
#include "platform/graphics.h"
#include "render/coordinates.h"
#include "render/engine.h"
#include "render/layer.h"
#include "render/map_objects.h"
#include "render/shape_layer.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 800;
constexpr int kStatesRecords = 4596;
constexpr int64_t kStatesBytes = 34000000;  // about the size of the 10 m file

const std::string kSharedBorders = QUORVANE_SHARED_DATA "/naturalearth/ne_10m_admin_0_boundary_lines_land.shp";

struct Lcg {
  uint64_t s = 20261215;
  double Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  }
};

void PutBe32(std::string& out, int32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(static_cast<uint32_t>(v) >> s));
}
void PutLe32(std::string& out, int32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<char>(static_cast<uint32_t>(v) >> s));
}
void PutLeF64(std::string& out, double v) {
  const auto u = std::bit_cast<uint64_t>(v);
  for (int s = 0; s < 64; s += 8) out.push_back(static_cast<char>(u >> s));
}

// Jagged rings around random centres on the land latitudes, enough points per
// record to reach the size of the real file.
std::string SyntheticStates() {
  Lcg rng;
  const int pointsPerRecord = static_cast<int>((kStatesBytes - 100) / kStatesRecords / 16);
  std::string body;
  for (int r = 0; r < kStatesRecords; ++r) {
    const double cx = -170.0 + 340.0 * rng.Next(), cy = -55.0 + 125.0 * rng.Next();
    const double radius = 0.2 + 2.5 * rng.Next();
    std::vector<double> xs, ys;
    for (int i = 0; i < pointsPerRecord; ++i) {
      const double a = 2.0 * M_PI * i / (pointsPerRecord - 1);
      const double rr = radius * (0.8 + 0.2 * rng.Next());
      xs.push_back(i + 1 == pointsPerRecord ? xs.front() : cx + rr * std::cos(a));
      ys.push_back(i + 1 == pointsPerRecord ? ys.front() : cy + rr * std::sin(a));
    }
    std::string c;
    PutLe32(c, 5);
    PutLeF64(c, *std::min_element(xs.begin(), xs.end()));
    PutLeF64(c, *std::min_element(ys.begin(), ys.end()));
    PutLeF64(c, *std::max_element(xs.begin(), xs.end()));
    PutLeF64(c, *std::max_element(ys.begin(), ys.end()));
    PutLe32(c, 1);
    PutLe32(c, pointsPerRecord);
    PutLe32(c, 0);
    for (int i = 0; i < pointsPerRecord; ++i)
      PutLeF64(c, xs[static_cast<size_t>(i)]), PutLeF64(c, ys[static_cast<size_t>(i)]);
    PutBe32(body, r + 1);
    PutBe32(body, static_cast<int32_t>(c.size() / 2));
    body += c;
  }
  std::string out;
  PutBe32(out, 9994);
  out.append(20, '\0');
  PutBe32(out, static_cast<int32_t>((100 + body.size()) / 2));
  PutLe32(out, 1000);
  PutLe32(out, 5);
  out.append(64, '\0');
  return out + body;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

template <typename F>
double TimeMs(int runs, F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return Median(ms);
}

// As TimeMs, with the caches filled with other bytes before each run, as
// the other layers of a frame leave them.
template <typename F>
double TimeColdMs(int runs, F&& f) {
  static std::vector<uint8_t> other(size_t{64} << 20);
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    for (size_t b = 0; b < other.size(); b += 64) ++other[b];
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return Median(ms);
}

// A layer as the loader and the pipeline leave it before drawing: its file
// loaded, its records listed.
std::unique_ptr<COSMThread> MakeLayer(const std::string& path, const std::string& bytes, platform::Argb c1,
                                      platform::Argb c2, float width) {
  auto layer = std::make_unique<COSMThread>();
  layer->Kind = kLayerShapes;
  layer->ShapeFile = path;
  layer->DataBuffer = std::make_unique<uint8_t[]>(bytes.size() + 1);
  std::memcpy(layer->DataBuffer.get(), bytes.data(), bytes.size());
  layer->DataSize = static_cast<int64_t>(bytes.size());
  layer->ShapeRecords = ListLayerShapeRecords(*layer);
  layer->Colour1 = c1;
  layer->Colour2 = c2;
  layer->LineWidth = width;
  layer->DrawArea = {0, 0, kWidth, kHeight};
  layer->LayerImage = std::make_unique<platform::Bitmap>(kWidth, kHeight);
  layer->LayerGraphics = std::make_unique<platform::Surface>(*layer->LayerImage);
  return layer;
}

void Clear(COSMThread& layer) { layer.LayerGraphics->FillRectangleI(0xFF000000, 0, 0, kWidth, kHeight); }

class Nothing : public ShapePartVisitor {
public:
  void Part(const ShapePart&) override { ++parts; }
  int64_t parts = 0;
};

// The projected parts of a view, to draw them alone.
class Projector : public ShapePartVisitor {
public:
  explicit Projector(const ScreenProjection& p) : projection(p) {}
  void Part(const ShapePart& part) override {
    std::vector<platform::PointF> pts;
    for (int32_t i = 0; i < part.Count; ++i) {
      const PixelPointF p = projection.Apply(part.Lon(i), part.Lat(i));
      pts.push_back({p.X, p.Y});
    }
    parts.emplace_back(part.Type, std::move(pts));
    points += part.Count;
  }
  const ScreenProjection& projection;
  std::vector<std::pair<int32_t, std::vector<platform::PointF>>> parts;
  int64_t points = 0;
};

// About 2 km of latitude: over Heidelberg in a real file, over the first
// synthetic state otherwise.
COSMRect64 TownView(bool realFile) {
  double lon = 8.69, lat = 49.41;
  if (!realFile) {
    Lcg rng;
    lon = -170.0 + 340.0 * rng.Next();
    lat = -55.0 + 125.0 * rng.Next();
  }
  const auto cx = static_cast<int64_t>(lon * 1e7), cy = static_cast<int64_t>(lat * 1e7);
  return COSMRect64(cy - 100000, cx - 200000, cx + 200000, cy + 100000);
}

ShapeQuery QueryOf(const COSMRect64& view) {
  const DrawArea area{0, 0, kWidth, kHeight};
  const COSMPoint64 sw = ScreenToWorld(area, view, 0.0, 0.0);
  const COSMPoint64 ne = ScreenToWorld(area, view, kWidth, kHeight);
  return {sw.Lat, sw.Lon, ne.Lon, ne.Lat};
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int runs = 7;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else files.emplace_back(argv[i]);
  }
  // Timing lines of every drawing would swamp the figures.
  std::fflush(stderr);
  if (std::freopen("/dev/null", "w", stderr) == nullptr) return 1;

  QTemporaryDir temp;
  std::string statesPath, statesBytes, bordersPath = files.size() > 1 ? files[1] : kSharedBorders, bordersBytes;
  if (!files.empty()) {
    statesPath = files[0];
    if (!ReadFile(statesPath, statesBytes)) return std::printf("cannot read %s\n", statesPath.c_str()), 1;
  } else {
    statesPath = temp.path().toStdString() + "/ne_10m_admin_1_states_provinces.shp";
    statesBytes = SyntheticStates();
    std::ofstream(statesPath, std::ios::binary) << statesBytes;
  }
  const bool haveBorders = ReadFile(bordersPath, bordersBytes);
  std::printf("states: %s (%.1f MB)%s\n", statesPath.c_str(), statesBytes.size() / 1e6,
              files.empty() ? ", synthetic" : "");
  std::printf("borders: %s\n", haveBorders ? bordersPath.c_str() : "not at hand");

  auto states = MakeLayer(statesPath, statesBytes, 0xFFE1DED8, 0xFFE1DED8, 1.0f);
  auto borders = haveBorders ? MakeLayer(bordersPath, bordersBytes, 0, 0xFFD3C3CC, 2.0f) : nullptr;

  // Plain pass: add up the file as 64-bit words.
  volatile uint64_t sink = 0;
  const double plain = TimeMs(runs, [&] {
    uint64_t sum = 0;
    for (size_t i = 0; i + 8 <= statesBytes.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, statesBytes.data() + i, 8);
      sum += w;
    }
    sink = sum;
  });

  struct View {
    const char* Name;
    COSMRect64 Rect;
  } views[] = {
      {"world", DefaultWorldRect()},
      {"town", TownView(!files.empty())},
  };
  for (const View& v : views) {
    states->Engine->ViewRect = v.Rect;
    if (borders) borders->Engine->ViewRect = v.Rect;
    const ShapeQuery query = QueryOf(v.Rect);

    Nothing none;
    ShapeWalkCounts counts;
    WalkShapeRecords(states->DataBuffer.get(), states->DataSize, query, none, {}, &counts);
    const ShapeQuery nowhere{0, 0, -1, -1};  // meets no box: the walk and the box tests alone
    const double walk = TimeMs(runs, [&] {
      Nothing n;
      WalkShapeRecords(states->DataBuffer.get(), states->DataSize, nowhere, n);
    });
    // What a frame pays before drawing: the walk over the bytes, or through
    // the list, with the caches holding other bytes.
    const double coldWalk = TimeColdMs(runs, [&] {
      Nothing n;
      WalkShapeRecords(states->DataBuffer.get(), states->DataSize, nowhere, n);
    });
    const double coldList = TimeColdMs(runs, [&] {
      Nothing n;
      WalkShapeRecords(states->DataBuffer.get(), states->DataSize, *states->ShapeRecords, nowhere, n);
    });
    const double drawStates = TimeMs(runs, [&] {
      Clear(*states);
      DrawBoundaryShapes(*states->Engine, *states);
    });
    const double drawBorders = borders ? TimeMs(runs,
                                                [&] {
                                                  Clear(*borders);
                                                  DrawBoundaryShapes(*borders->Engine, *borders);
                                                })
                                       : 0.0;

    // The same points drawn straight onto the surface.
    const ScreenProjection projection(states->DrawArea, v.Rect);
    Projector projected(projection);
    WalkShapeRecords(states->DataBuffer.get(), states->DataSize, query, projected);
    const double raster = TimeMs(runs, [&] {
      Clear(*states);
      for (const auto& [type, pts] : projected.parts)
        DrawPolygonPart(*states->LayerGraphics, pts.data(), static_cast<int32_t>(pts.size()), 0xFFE1DED8, 0xFFE1DED8,
                        1.0f, platform::DashStyle::Solid);
    });

    std::printf("\n%s view: %lld of %lld records meet it, %lld points\n", v.Name, static_cast<long long>(counts.Drawn),
                static_cast<long long>(counts.Records), static_cast<long long>(projected.points));
    std::printf("  plain pass over the states bytes   %8.2f ms\n", plain);
    std::printf("  record walk with box tests only    %8.2f ms  (%.2f x plain)\n", walk, walk / plain);
    std::printf("  the same, caches holding other bytes %6.2f ms; through the record list %.2f ms (%.2f x)\n", coldWalk,
                coldList, coldWalk > 0 ? coldList / coldWalk : 0.0);
    std::printf("  states layer drawing               %8.2f ms  (%.2f x plain, %.2f x box walk)\n", drawStates,
                drawStates / plain, drawStates / walk);
    if (borders) std::printf("  borders layer drawing              %8.2f ms\n", drawBorders);
    std::printf("  raster of the projected points     %8.2f ms  (states drawing %.2f x raster)\n", raster,
                raster > 0 ? drawStates / raster : 0.0);
  }
  return sink == 42 ? 1 : 0;
}
