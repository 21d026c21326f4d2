// The drawing that clears and composes only what layers touched, wakes on
// finished layers and leaves out the casings their fills hide, must give the
// same pixels as the drawing that clears and composes every bitmap whole and
// strokes every casing, frame after frame, while views and the window size
// change which layers draw where; and a view must look the same whatever was
// drawn before it.
#include "platform/graphics.h"
#include "render/engine.h"
#include "render/layer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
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

// The same view moved 90 degrees west, where the set has nothing.
COSMRect64 OffTheMap(const COSMRect64& view) {
  return COSMRect64(view.MinLat, view.MinLon - 900000000, view.MaxLon - 900000000, view.MaxLat);
}

// A small sample set in a temp folder, loaded into engines as the window
// would load it.
class SampleSet {
public:
  SampleSet() {
    const std::string folder = dir_ / "musterland";
    const std::string write = std::string(QUORVANE_TEST_BIN_DIR "/quorvane-mapset sample --scale 0.2 --out '") +
                              folder + "' > /dev/null";
    written_ = std::system(write.c_str()) == 0;
    std::ofstream(dir_ / "HKLM.ini") << "[Software\\TURVEN\\Tachograph]\nMapPath=" << folder << "\n";
  }

  bool Written() const { return written_; }

  void Load(CVUVErir& engine) const {
    const char* before = std::getenv("QUORVANE_HKLM");
    const std::string saved = before ? before : "";
    ::setenv("QUORVANE_HKLM", (dir_ / "HKLM.ini").c_str(), 1);
    platform::SetDesktopClientRect({0, 0, kWidth, kHeight + 4});
    engine.SetUpLayers();
    engine.LoadMapObjects();
    engine.Loading.store(0, std::memory_order_release);
    if (before) {
      ::setenv("QUORVANE_HKLM", saved.c_str(), 1);
    } else {
      ::unsetenv("QUORVANE_HKLM");
    }
  }

private:
  TempFolder dir_;
  bool written_ = false;
};

// Two engines on the set: one clears and composes only what layers touched,
// the other every bitmap whole, with every casing and every name's outline.
struct BothWays {
  explicit BothWays(const SampleSet& set) {
    whole.ClearEveryBitmap = true;
    whole.StrokeEveryCasing = true;
    whole.MeasureEveryName = true;
    set.Load(touched);
    set.Load(whole);
  }
  CVUVErir touched;
  CVUVErir whole;
};

void Draw(CVUVErir& engine, const COSMRect64& view, platform::Bitmap& bitmap) {
  engine.ViewRect = view;
  engine.Dirty = 1;
  platform::Surface surface(bitmap);
  ASSERT_EQ(engine.ComposeMap(surface, {0, 0, bitmap.Width(), bitmap.Height()}), 0);
}

int DifferingPixels(const platform::Bitmap& a, const platform::Bitmap& b) {
  int differing = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) differing += a.Pixel(x, y) != b.Pixel(x, y) ? 1 : 0;
  }
  return differing;
}

// The sample set and both engines, loaded for each test.
class PipelineIdentity : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(set.Written());
    ASSERT_EQ(engines.touched.BoundsKnown, 1);
    bounds = engines.touched.BoundsRect;
  }

  const SampleSet set;
  BothWays engines{set};
  COSMRect64 bounds;
};

}  // namespace

TEST_F(PipelineIdentity, SkippingBlankBitmapsKeepsEveryPixel) {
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
        const COSMRect64 view = offMap ? OffTheMap(View(bounds, span)) : View(bounds, span);
        platform::Bitmap a(width, height), b(width, height);
        Draw(engines.touched, view, a);
        Draw(engines.whole, view, b);
        EXPECT_EQ(DifferingPixels(a, b), 0);
      }
    }
  }
}

// Both ways of drawing clear what the drawing before left in the layers, so
// a view gives the same pixels whatever was drawn before it. Each engine
// draws a view once before the compared drawing: a first drawing of a text
// on a fresh engine may differ in a few glyph pixels.
TEST_F(PipelineIdentity, AViewLooksTheSameWhateverWasDrawnBefore) {
  // Streets, the whole region, nothing, a town: what one view's layers drew
  // lies where the next draws something else or nothing.
  const COSMRect64 views[] = {View(bounds, 1000000), View(bounds, bounds.MaxLat - bounds.MinLat),
                              OffTheMap(View(bounds, 1000000)), View(bounds, 20000000)};
  for (CVUVErir* engine : {&engines.touched, &engines.whole}) {
    platform::Bitmap warm(kWidth, kHeight);
    for (const COSMRect64& view : views) Draw(*engine, view, warm);
  }
  for (size_t k = 0; k < std::size(views); ++k) {
    SCOPED_TRACE(testing::Message() << "view " << k);
    CVUVErir fresh;
    set.Load(fresh);
    platform::Bitmap once(kWidth, kHeight), expected(kWidth, kHeight);
    Draw(fresh, views[k], once);
    Draw(fresh, views[k], expected);
    for (CVUVErir* engine : {&engines.touched, &engines.whole}) {
      platform::Bitmap got(kWidth, kHeight);
      Draw(*engine, views[k], got);
      EXPECT_EQ(DifferingPixels(got, expected), 0) << (engine == &engines.touched ? "touched parts" : "every bitmap");
    }
  }
}
