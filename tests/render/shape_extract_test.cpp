// The boundary layers on a real extract: the map-set tool imports an
// OpenStreetMap extract with the Natural Earth files, the engine composes the
// whole set, and the pixels show the land behind the roads and the national
// border where the border file runs.
#include "mapdata/shapefile.h"
#include "render/engine.h"
#include "render/layer.h"
#include "render/pipeline.h"
#include "tests/support/map_folder_setting.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kRealData = QUORVANE_TEST_DATA_DIR;
constexpr int kWidth = 800;
constexpr int kHeight = 400;
constexpr uint32_t kLand = 0xFFE1DED8;
constexpr uint32_t kBorder = 0xFFD3C3CC;

// Gathers the points of all parts into one list. Where a part ends is lost, which does no harm
// here because each point is looked up in the picture by itself.
class Points : public ShapePartVisitor {
public:
  void Part(const ShapePart& part) override {
    for (int32_t i = 0; i < part.Count; ++i) World.emplace_back(part.Lon(i), part.Lat(i));
  }
  std::vector<std::pair<double, double>> World;
};

}  // namespace

TEST(ShapeLayerRealExtract, LandBehindTheRoadsAndTheBorderWhereItRuns) {
  const std::string input = kRealData + "/osm/heidelberg.test.osm.pbf";
  const std::string ne = kRealData + "/naturalearth/";
  // The data is optional: without it the test is skipped, not failed.
  if (!std::filesystem::exists(input) || !std::filesystem::exists(ne + "countries_10m_dach_clip.shp") ||
      !std::filesystem::exists(ne + "ne_10m_admin_0_boundary_lines_land.shp")) {
    GTEST_SKIP() << "the extract or the Natural Earth files are not at hand";
  }
  TempFolder dir;
  const std::string set = dir / "set";
  // The paths stand in single quotes so that the shell keeps one with spaces as a single argument.
  const std::string import = std::string(QUORVANE_TEST_BIN_DIR "/quorvane-mapset import '") + input + "' --out '" +
                             set + "' --states '" + ne + "countries_10m_dach_clip.shp' --borders '" + ne +
                             "ne_10m_admin_0_boundary_lines_land.shp' > /dev/null 2>&1";
  ASSERT_EQ(std::system(import.c_str()), 0);

  // Declared before the engine, so the folder setting and the budget are still in force when the
  // engine is destroyed.
  ScopedMapFolderSetting setting(dir, set);
  ScopedEnvVar budget("QUORVANE_MEMORY_BUDGET", "1000000000");
  platform::SetDesktopClientRect({0, 0, kWidth, kHeight + 4});

  CVUVErir engine;
  testing::internal::CaptureStderr();
  engine.SetUpLayers();
  engine.LoadMapObjects();
  // Loading ran on this thread, so the test clears the flag itself before composing.
  engine.Loading.store(0, std::memory_order_release);
  platform::Bitmap picture(kWidth, kHeight);
  platform::Surface surface(picture);
  ASSERT_EQ(engine.ComposeMap(surface, {0, 0, kWidth, kHeight}), 0);
  testing::internal::GetCapturedStderr();

  // Roads lie on land: no road pixel touches the water-blue background.
  int64_t land = 0, roads = 0, roadsOnWater = 0;
  // The outermost rows and columns are left out so that all four neighbours of a pixel exist.
  for (int y = 1; y + 1 < kHeight; ++y)
    for (int x = 1; x + 1 < kWidth; ++x) {
      const uint32_t c = picture.Pixel(x, y);
      if (c == kLand) ++land;
      // Whatever is not land, border, background or margin counts as road, so other drawn content
      // is included.
      if (c == kLand || c == kBorder || c == kBackgroundColour || c == kMarginColour) continue;
      ++roads;
      for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        if (picture.Pixel(x + dx, y + dy) == kBackgroundColour) {
          ++roadsOnWater;
          // One water neighbour is enough; stopping here counts the pixel once.
          break;
        }
    }
  EXPECT_GT(land, int64_t{kWidth} * kHeight / 10);
  EXPECT_GT(roads, 100);
  // Allows about one in a hundred: with 5000 road pixels up to 50 may touch water, with 150 only
  // one.
  EXPECT_LT(roadsOnWater, roads / 100 + 1);

  // The border colour within two pixels of the border's points in the picture.
  const COSMThread& borders = *engine.Layers[1];
  Points points;
  // The rectangle spans the whole world, so the file's points are not narrowed to the view; those
  // outside the picture are dropped below.
  ASSERT_EQ(ReadShapefile(borders, {-900000000, -1800000000, 1800000000, 900000000}, points), 0);
  int inside = 0, onBorder = 0;
  for (const auto& [lon, lat] : points.World) {
    // Uses the layer's own drawing area and the engine's view, so the points land where the
    // drawing put them.
    const PixelPointF p = WorldToScreen(borders.DrawArea, engine.ViewRect, lon, lat);
    const int x = static_cast<int>(p.X), y = static_cast<int>(p.Y);
    // The rim of three pixels keeps the search of two pixels each way inside the picture.
    if (x < 3 || y < 3 || x >= kWidth - 3 || y >= kHeight - 3) continue;
    ++inside;
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy)
      for (int dx = -2; dx <= 2 && !found; ++dx) found = picture.Pixel(x + dx, y + dy) == kBorder;
    onBorder += found ? 1 : 0;
  }
  // With only a handful of points the share below would prove little.
  ASSERT_GT(inside, 5) << "the border does not run through this view";
  // Nine tenths in whole numbers: of 20 points inside, 18 must lie on the border colour.
  EXPECT_GE(onBorder * 10, inside * 9) << onBorder << " of " << inside;
}
