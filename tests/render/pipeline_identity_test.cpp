// The drawing that clears and composes only what layers touched, and wakes on
// finished layers, must give the same pixels as the drawing that clears and
// composes every bitmap whole, frame after frame, while views and the window
// size change which layers draw where.
#include "platform/graphics.h"
#include "render/engine.h"
#include "render/layer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 240;

// The sample's middle at a latitude span, 2:1 like the picture.
COSMRect64 View(const COSMRect64& bounds, int64_t span) {
  const int64_t lat = (bounds.MinLat + bounds.MaxLat) / 2;
  const int64_t lon = (bounds.MinLon + bounds.MaxLon) / 2;
  return COSMRect64(lat - span / 2, lon - span, lon + span, lat + span / 2);
}

}  // namespace

TEST(PipelineIdentity, SkippingBlankBitmapsKeepsEveryPixel) {
  TempFolder dir;
  const std::string folder = dir / "musterland";
  const std::string write = std::string(QUORVANE_TEST_BIN_DIR "/quorvane-mapset sample --scale 0.2 --out '") + folder +
                            "' > /dev/null";
  ASSERT_EQ(std::system(write.c_str()), 0);
  std::ofstream(dir / "HKLM.ini") << "[Software\\TURVEN\\Tachograph]\nMapPath=" << folder << "\n";
  const char* before = std::getenv("QUORVANE_HKLM");
  const std::string saved = before ? before : "";
  ::setenv("QUORVANE_HKLM", (dir / "HKLM.ini").c_str(), 1);
  platform::SetDesktopClientRect({0, 0, kWidth, kHeight + 4});

  CVUVErir fast, plain;
  plain.ClearEveryBitmap = true;
  for (CVUVErir* engine : {&fast, &plain}) {
    engine->SetUpLayers();
    engine->LoadMapObjects();
    engine->Loading.store(0, std::memory_order_release);
  }
  if (before) {
    ::setenv("QUORVANE_HKLM", saved.c_str(), 1);
  } else {
    ::unsetenv("QUORVANE_HKLM");
  }
  ASSERT_EQ(fast.BoundsKnown, 1);
  const COSMRect64 bounds = fast.BoundsRect;

  // Whole region, towns, streets, back out, off the map, and in again: layers
  // start and stop drawing from one frame to the next. Then the same in a
  // smaller window and back, so drawings of the larger area lie beyond the
  // smaller one.
  const int64_t spans[] = {bounds.MaxLat - bounds.MinLat, 20000000, 1000000, 300000000, 1000000, 5000000};
  const std::pair<int, int> sizes[] = {{kWidth, kHeight}, {kWidth - 130, kHeight - 50}, {kWidth, kHeight}};
  int frame = 0;
  for (const auto& [width, height] : sizes) {
    for (const int64_t span : spans) {
      for (const bool offMap : {false, true}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame++ << " size " << width << "x" << height << " span " << span
                                        << (offMap ? " off the map" : ""));
        COSMRect64 view = View(bounds, span);
        if (offMap) view = COSMRect64(view.MinLat, view.MinLon - 900000000, view.MaxLon - 900000000, view.MaxLat);
        platform::Bitmap a(width, height), b(width, height);
        for (auto [engine, bitmap] : {std::pair{&fast, &a}, std::pair{&plain, &b}}) {
          engine->ViewRect = view;
          engine->Dirty = 1;
          platform::Surface surface(*bitmap);
          ASSERT_EQ(engine->ComposeMap(surface, {0, 0, width, height}), 0);
        }
        int differing = 0;
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) differing += a.Pixel(x, y) != b.Pixel(x, y) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0);
      }
    }
  }
}
