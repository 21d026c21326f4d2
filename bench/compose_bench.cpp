// Speed of the two drawing steps that dominate a full map drawing.
//
//   compose/keyed24   24 layers of 1920 x 1050, mostly the black key with
//                     roads and a few areas, composed through the black key
//                     onto one bitmap, as the pipeline does (target 15 ms);
//   compose/copy      one plain copy of such a bitmap through the surface
//                     (no key), and memcpy of the same number of bytes, to
//                     compare the keyed loop with a straight copy;
//   lines/200k        200,000 polylines of 2 to 10 points (steps of up to
//                     40 px in x and y, about 31 px a segment), 2 px wide,
//                     without anti-aliasing, through DrawLines onto one layer.
//
// Usage: compose_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/graphics.h"

namespace {

using platform::Argb;
using platform::Bitmap;
using platform::ColourKey;
using platform::Pen;
using platform::PointF;
using platform::RectF;
using platform::Surface;

constexpr int kWidth = 1920, kHeight = 1050;  // [px] a full-HD map area
constexpr int kLayers = 24;
constexpr Argb kKey = 0xFF000000;
constexpr Argb kWater = 0xFFB5D0D0;
constexpr Argb kRoadColours[] = {0xFFE98F9F, 0xFFFBBFAB, 0xFFFCD6A1, 0xFFF5F9BB, 0xFFFDFDFD, 0xFF6666FF, 0xFF303030};

// Polylines of 2 to 10 points with steps of up to 40 px, like projected roads.
std::vector<std::vector<PointF>> MakePolylines(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> x0(0, kWidth), y0(0, kHeight), step(-40, 40);
  std::uniform_int_distribution<int> points(2, 10);
  std::vector<std::vector<PointF>> lines(static_cast<size_t>(count));
  for (auto& line : lines) {
    line.resize(static_cast<size_t>(points(rng)));
    PointF p{x0(rng), y0(rng)};
    for (auto& q : line) {
      q = p;
      p.X += step(rng);
      p.Y += step(rng);
    }
  }
  return lines;
}

struct Layers {
  std::vector<std::unique_ptr<Bitmap>> bitmaps;
  Layers() {
    for (int i = 0; i < kLayers; ++i) {
      auto b = std::make_unique<Bitmap>(kWidth, kHeight);
      Surface s(*b);
      s.FillRectangleI(kKey, 0, 0, kWidth, kHeight);
      // Most layers hold a few thousand road pieces; every fourth some areas.
      const Argb colour = kRoadColours[i % 7];
      for (const auto& line : MakePolylines(3000 + 500 * (i % 5), 1000u + static_cast<uint32_t>(i))) {
        s.DrawLines(Pen{colour, 2.0f}, line.data(), static_cast<int32_t>(line.size()));
      }
      if (i % 4 == 0) {
        std::mt19937 rng(77u + static_cast<uint32_t>(i));
        std::uniform_int_distribution<int> x(0, kWidth - 200), y(0, kHeight - 120), w(20, 200), h(20, 120);
        for (int k = 0; k < 40; ++k) s.FillRectangleI(0xFFE1DED8, x(rng), y(rng), w(rng), h(rng));
      }
      bitmaps.push_back(std::move(b));
    }
  }
};

const Layers& TheLayers() {
  static const Layers layers;
  return layers;
}

const RectF kFull{0, 0, kWidth, kHeight};

void BM_ComposeKeyed(benchmark::State& state) {
  const Layers& layers = TheLayers();
  Bitmap target(kWidth, kHeight);
  Surface s(target);
  for (auto _ : state) {
    // The background fill belongs in the loop: the pipeline does it, and
    // after Qt's AVX2 fill an SSE2-encoded keyed loop ran 2.7 times slower.
    s.FillRectangleI(kWater, 0, 0, kWidth, kHeight);
    for (const auto& layer : layers.bitmaps) s.DrawBitmap(*layer, kFull, kFull, ColourKey::Black);
    benchmark::DoNotOptimize(target.Pixel(kWidth / 2, kHeight / 2));
  }
}

void BM_CopyPlain(benchmark::State& state) {
  const Layers& layers = TheLayers();
  Bitmap target(kWidth, kHeight);
  Surface s(target);
  for (auto _ : state) {
    s.DrawBitmap(*layers.bitmaps[0], kFull, kFull, ColourKey::None);
    benchmark::DoNotOptimize(target.Pixel(kWidth / 2, kHeight / 2));
  }
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> from(static_cast<size_t>(kWidth) * kHeight, 0xFF101010u);
  std::vector<uint32_t> to(from.size(), 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void BM_Polylines(benchmark::State& state) {
  const auto lines = MakePolylines(200000, 42u);
  Bitmap layer(kWidth, kHeight);
  Surface s(layer);
  const Pen pen{0xFFFBBFAB, 2.0f};
  for (auto _ : state) {
    s.FillRectangleI(kKey, 0, 0, kWidth, kHeight);
    for (const auto& line : lines) s.DrawLines(pen, line.data(), static_cast<int32_t>(line.size()));
    benchmark::DoNotOptimize(layer.Pixel(kWidth / 2, kHeight / 2));
  }
}

}  // namespace

BENCHMARK(BM_ComposeKeyed)->Name("compose/keyed24")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CopyPlain)->Name("compose/copy")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Memcpy)->Name("compose/memcpy")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Polylines)->Name("lines/200k")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
