// The boundary layers through the whole drawing path: shapefiles written
// into a map folder, the map composed, pixels read back.
#include "render/engine.h"
#include "render/layer.h"
#include "render/pipeline.h"
#include "render/shape_layer.h"
#include "render/styles.h"
#include "tests/support/map_folder_setting.h"
#include "tests/support/temp_folder.h"
#include "tools/mapset/writer/shapefile_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

using mapset::ShapePart;
using mapset::ShapeRecord;
using mapset::ShapeType;

constexpr int kMapWidth = 200;  // a 200 x 100 drawing area without margins
constexpr int kMapHeight = 100;
constexpr uint32_t kLand = 0xFFE1DED8;
constexpr uint32_t kBorder = 0xFFD3C3CC;
constexpr uint32_t kKey = 0xFF000000;

// A view centred on (lon, lat) in degrees whose latitude span is `span` world units.
COSMRect64 ViewAt(double lon, double lat, int64_t span) {
  const auto cx = static_cast<int64_t>(lon * 1e7), cy = static_cast<int64_t>(lat * 1e7);
  return COSMRect64(cy - span / 2, cx - span, cx + span, cy + span / 2);
}

ShapePart Ring(double x0, double y0, double x1, double y1, bool hole = false) {
  ShapePart part;
  part.Points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  part.Hole = hole;
  return part;
}

ShapePart Line(std::vector<mapset::ShapePoint> points) {
  ShapePart part;
  part.Points = std::move(points);
  return part;
}

class ShapeLayerTest : public ::testing::Test {
protected:
  void SetUp() override { platform::SetDesktopClientRect({0, 0, kMapWidth, kMapHeight + 4}); }

  void WriteShapes(const std::string& name, ShapeType type, const std::vector<ShapeRecord>& records) {
    std::ofstream(dir / name, std::ios::binary) << mapset::EncodeShapes(type, records).Shp;
  }
  void WriteStates(const std::vector<ShapeRecord>& records) {
    WriteShapes("ne_10m_admin_1_states_provinces.shp", ShapeType::Polygon, records);
  }
  void WriteBorders(const std::vector<ShapeRecord>& records) {
    WriteShapes("ne_10m_admin_0_boundary_lines_land.shp", ShapeType::PolyLine, records);
  }

  // Composes the map of the view; the picture stays in `picture`.
  void Compose(CVUVErir& engine, const COSMRect64& view, bool load = true) {
    if (engine.Layers.empty()) {
      engine.SetUpLayers();
      if (load) engine.LoadMapObjects();
      engine.Loading.store(0, std::memory_order_release);
    }
    engine.ViewRect = view;
    engine.Dirty = 1;
    platform::Surface surface(picture);
    testing::internal::CaptureStderr();
    engine.ComposeMap(surface, {0, 0, kMapWidth, kMapHeight});
    log = testing::internal::GetCapturedStderr();
  }

  TempFolder dir;
  ScopedMapFolderSetting setting{dir, dir.Path()};
  ScopedEnvVar budget{"QUORVANE_MEMORY_BUDGET", "1000000000"};
  platform::Bitmap picture{kMapWidth, kMapHeight};
  std::string log;
};

int CountInRow(const platform::Bitmap& bmp, int y, uint32_t colour) {
  int n = 0;
  for (int x = 0; x < bmp.Width(); ++x) n += bmp.Pixel(x, y) == colour ? 1 : 0;
  return n;
}

std::vector<uint32_t> Pixels(const platform::Bitmap& bmp) {
  std::vector<uint32_t> out;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.Pixel(x, y));
  return out;
}

bool AllPixels(const platform::Bitmap& bmp, uint32_t colour) {
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (bmp.Pixel(x, y) != colour) return false;
  return true;
}

// True when the layer's last drawing put nothing into its area: its surface
// says nothing was touched there, and every pixel there is without colour
// (the key, or memory no drawing has reached).
bool LayerHoldsNothing(const COSMThread& layer) {
  const int width = static_cast<int>(layer.DrawArea.Width), height = static_cast<int>(layer.DrawArea.Height);
  const platform::RectI touched = layer.LayerGraphics->Touched();
  if (std::min(touched.Right, width) > touched.Left && std::min(touched.Bottom, height) > touched.Top) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((layer.LayerImage->Pixel(x, y) & 0x00FFFFFFu) != 0) return false;
  return true;
}

}  // namespace

TEST_F(ShapeLayerTest, StatesFillTheLandAndBordersAreTwoPixelLines) {
  // 10° of latitude: one pixel is 0.1°, the equator on row 50, 0° E at column 100.
  WriteStates({{{Ring(-5, -3, 5, 3)}, {}}});
  WriteBorders({{{Line({{0, -4}, {0, 4}})}, {}}});
  for (bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "loaded" : "from disk");
    CVUVErir engine;
    Compose(engine, ViewAt(0, 0, 100000000), loaded);
    EXPECT_EQ(engine.Layers[0]->DataSize > 0, loaded);
    EXPECT_EQ(picture.Pixel(70, 30), kLand);
    EXPECT_EQ(picture.Pixel(130, 70), kLand);
    EXPECT_EQ(picture.Pixel(30, 50), kBackgroundColour);
    EXPECT_EQ(picture.Pixel(100, 10), kBackgroundColour);
    // The national border over land and over water alike, 2 px wide
    // although the layer's LineWidth is at least 10 at this span.
    EXPECT_GE(engine.Layers[1]->LineWidth, 10.0f);
    for (int y : {15, 50, 85}) EXPECT_EQ(CountInRow(picture, y, kBorder), 2) << "row " << y;
    EXPECT_EQ(CountInRow(picture, 5, kBorder), 0);
    EXPECT_NE(log.find("ms for shape file ( " + dir.Path() + "/ne_10m_admin_1_states_provinces.shp )"),
              std::string::npos)
        << log;
  }
}

TEST_F(ShapeLayerTest, EveryRingIsFilledHolesIncluded) {
  WriteStates({{{Ring(-5, -3, 5, 3), Ring(-2, -1, 2, 1, true)}, {}}});
  CVUVErir engine;
  Compose(engine, ViewAt(0, 0, 100000000));
  EXPECT_EQ(picture.Pixel(100, 50), kLand);  // inside the inner ring
  EXPECT_EQ(picture.Pixel(60, 50), kLand);
  EXPECT_EQ(picture.Pixel(20, 50), kBackgroundColour);
}

TEST_F(ShapeLayerTest, ViewOverWaterLeavesTheLayersEmpty) {
  WriteStates({{{Ring(-5, -3, 5, 3)}, {}}});
  WriteBorders({{{Line({{0, -4}, {0, 4}})}, {}}});
  CVUVErir engine;
  Compose(engine, ViewAt(100, 40, 10000000));
  EXPECT_TRUE(LayerHoldsNothing(*engine.Layers[0]));
  EXPECT_TRUE(LayerHoldsNothing(*engine.Layers[1]));
  EXPECT_TRUE(AllPixels(picture, kBackgroundColour));
}

TEST_F(ShapeLayerTest, DeepZoomIntoALargeAreaFillsTheWholePicture) {
  // At a span of 1,000 units the square's corners lie millions of pixels away.
  WriteStates({{{Ring(-50, -30, 50, 30)}, {}}});
  WriteBorders({{{Line({{0.00001, -40}, {0.00001, 40}})}, {}}});
  CVUVErir engine;
  Compose(engine, ViewAt(0, 0, 1000));
  EXPECT_EQ(picture.Pixel(5, 5), kLand);
  EXPECT_EQ(picture.Pixel(195, 95), kLand);
  EXPECT_EQ(CountInRow(picture, 50, kBorder), 2);
  EXPECT_EQ(CountInRow(picture, 1, kBorder), 2);
}

TEST_F(ShapeLayerTest, SameViewTwiceGivesTheSameBitmaps) {
  WriteStates({{{Ring(-5, -3, 5, 3), Ring(3, 1, 9, 4)}, {}}, {{Ring(-9, -4, -6, 0)}, {}}});
  WriteBorders({{{Line({{0, -4}, {1, 0}, {-1, 3}})}, {}}});
  CVUVErir engine;
  Compose(engine, ViewAt(0.5, 0.5, 100000000));
  const std::vector<uint32_t> first = Pixels(*engine.Layers[0]->LayerImage);
  const std::vector<uint32_t> firstBorders = Pixels(*engine.Layers[1]->LayerImage);
  EXPECT_NE(std::count(first.begin(), first.end(), kLand), 0);
  Compose(engine, ViewAt(0.5, 0.5, 100000000));
  EXPECT_EQ(first, Pixels(*engine.Layers[0]->LayerImage));
  EXPECT_EQ(firstBorders, Pixels(*engine.Layers[1]->LayerImage));
}

TEST_F(ShapeLayerTest, RecordsInTheAreaMarginsAreDrawn) {
  // At 50° N the view is stretched east-west and leaves margins beside it in
  // the drawing area; a state wholly east of the view lies in the margin.
  const COSMRect64 view = ViewAt(10, 50, 10000000);
  const double d = static_cast<double>(view.MaxLon - view.MinLon) / 100.0;  // world units
  const double west = (static_cast<double>(view.MaxLon) + d) / 1e7,
               east = (static_cast<double>(view.MaxLon) + 4 * d) / 1e7;
  WriteStates({{{Ring(west, 49.9, east, 50.1)}, {}}});
  CVUVErir engine;
  Compose(engine, view);
  const COSMThread& states = *engine.Layers[0];
  const PixelPointF edge = WorldToScreen(states.DrawArea, view, static_cast<double>(view.MaxLon), 50e7);
  ASSERT_LT(edge.X, kMapWidth - 10.0f) << "no margin east of the view";
  const PixelPointF centre = WorldToScreen(states.DrawArea, view, (west + east) / 2 * 1e7, 50e7);
  ASSERT_LT(centre.X, static_cast<float>(kMapWidth));
  EXPECT_EQ(states.LayerImage->Pixel(static_cast<int>(centre.X), static_cast<int>(centre.Y)), kLand);
}

TEST_F(ShapeLayerTest, MissingOrDamagedFilesLeaveTheLayersEmpty) {
  std::ofstream(dir / "ne_10m_admin_1_states_provinces.shp", std::ios::binary) << std::string(102, 'x');
  CVUVErir engine;
  Compose(engine, ViewAt(0, 0, 100000000));
  EXPECT_TRUE(LayerHoldsNothing(*engine.Layers[0]));
  EXPECT_TRUE(LayerHoldsNothing(*engine.Layers[1]));
}

TEST(DrawPolygonPart, OutlineThenEvenOddFill) {
  platform::Bitmap bmp(40, 40);
  platform::Surface surface(bmp);
  surface.FillRectangleI(kKey, 0, 0, 40, 40);
  const platform::PointF square[] = {{5, 5}, {30, 5}, {30, 30}, {5, 30}};
  EXPECT_EQ(DrawPolygonPart(surface, square, 4, 0xFF0000FF, 0xFF00FF00, 3.0f, platform::DashStyle::Solid), 0);
  EXPECT_EQ(bmp.Pixel(17, 17), 0xFF00FF00u);
  EXPECT_EQ(bmp.Pixel(17, 4), 0xFF0000FFu);  // outer half of the outline
  EXPECT_EQ(bmp.Pixel(17, 6), 0xFF00FF00u);  // inner half covered by the fill
  EXPECT_EQ(bmp.Pixel(2, 2), kKey);

  const platform::PointF twice[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  platform::Bitmap other(40, 40);
  platform::Surface s2(other);
  s2.FillRectangleI(kKey, 0, 0, 40, 40);
  DrawPolygonPart(s2, twice, 8, 0, 0xFF00FF00, 1.0f, platform::DashStyle::Solid);
  EXPECT_EQ(other.Pixel(15, 15), 0xFF00FF00u);
  EXPECT_EQ(other.Pixel(5, 5), kKey);  // covered twice: outside by the even-odd rule

  // A transparent fill leaves only the outline.
  platform::Bitmap third(40, 40);
  platform::Surface s3(third);
  s3.FillRectangleI(kKey, 0, 0, 40, 40);
  DrawPolygonPart(s3, square, 4, 0xFF0000FF, 0, 1.0f, platform::DashStyle::Solid);
  EXPECT_EQ(third.Pixel(17, 17), kKey);
  EXPECT_EQ(third.Pixel(17, 5), 0xFF0000FFu);
  EXPECT_EQ(DrawPolygonPart(s3, square, 1, 0xFF0000FF, 0, 1.0f, platform::DashStyle::Solid), -1);
}
