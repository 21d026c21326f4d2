// The whole drawing path on small map sets written by the tests: pixels are
// read back from pictures composed by ComposeMap.
#include "render/engine.h"
#include "render/layer.h"
#include "render/layer_drawers.h"
#include "render/pipeline.h"
#include "render/styles.h"
#include "tests/support/map_folder_setting.h"
#include "tests/support/map_writer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int kMapWidth = 220;  // a 200 x 100 drawing area with 10 px margins left and right
constexpr int kMapHeight = 100;
constexpr int kMarginX = 10;
constexpr uint32_t kMotorwayColour = 0xFFE98F9F;  // style class 1
constexpr uint32_t kRiverColour = 0xFF6666FF;     // style class 73

bool IsDark(uint32_t argb) {
  return ((argb >> 16) & 0xFF) < 0x80 && ((argb >> 8) & 0xFF) < 0x80 && (argb & 0xFF) < 0x80;
}

// A view centred on the equator whose latitude span is `span` (2:1, so one
// pixel is span / 100 world units both ways).
COSMRect64 ViewOfSpan(int64_t span) { return COSMRect64(-span / 2, -span, span, span / 2); }

class PipelineTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::SetDesktopClientRect({0, 0, 200, 104});  // map area 200 x 100 below a 4 px band
  }
  void TearDown() override { SetGpsLayerDrawer(nullptr); }

  std::string Base() const { return dir.Path() + "/MELVOMapData."; }

  // Motorway (file 1) along the equator and a river (file 73) across it, both
  // scaled to the span so they look the same in every view.
  void WriteRoads(int64_t span, const std::string& motorwayName = "") {
    const auto u = static_cast<int32_t>(span / 100);  // world units per pixel
    WriteTestLayer(Base(), 1, {{7, {{0, -80 * u}, {0, 80 * u}}, motorwayName}});
    WriteTestLayer(Base(), 73, {{9, {{-40 * u, 0}, {40 * u, 0}}, ""}});
  }

  void Load(CVUVErir& engine, int64_t span) {
    engine.SetUpLayers();
    engine.LoadMapObjects();
    engine.Loading.store(0, std::memory_order_release);
    engine.ViewRect = ViewOfSpan(span);
  }

  TempFolder dir;
  ScopedMapFolderSetting setting{dir, dir.Path()};
  ScopedEnvVar budget{"QUORVANE_MEMORY_BUDGET", "1000000000"};
};

// Looks for a colour in a small vertical window around (x, y).
bool ColourNear(const platform::Bitmap& bmp, int x, int y, uint32_t colour) {
  for (int dy = -2; dy <= 2; ++dy) {
    if (bmp.Pixel(x, y + dy) == colour) return true;
  }
  return false;
}

}  // namespace

TEST_F(PipelineTest, ComposesBackgroundMarginsAndClassColoursInTableOrder) {
  WriteRoads(1000000);
  CVUVErir engine;
  Load(engine, 1000000);
  platform::Bitmap picture(kMapWidth, kMapHeight);
  platform::Surface surface(picture);
  ASSERT_EQ(engine.ComposeMap(surface, {0, 0, kMapWidth, kMapHeight}), 0);

  EXPECT_EQ(picture.Pixel(3, 50), kMarginColour);
  EXPECT_EQ(picture.Pixel(kMapWidth - 3, 50), kMarginColour);
  EXPECT_EQ(picture.Pixel(kMarginX + 5, 5), kBackgroundColour);
  EXPECT_TRUE(ColourNear(picture, kMarginX + 60, 50, kMotorwayColour));
  EXPECT_TRUE(ColourNear(picture, kMarginX + 100, 20, kRiverColour));
  // The motorway comes later in the table than the river: where they cross,
  // every row of the motorway shows the motorway.
  int motorwayRows = 0;
  for (int y = 45; y <= 55; ++y) {
    if (picture.Pixel(kMarginX + 60, y) != kMotorwayColour) continue;
    ++motorwayRows;
    EXPECT_EQ(picture.Pixel(kMarginX + 100, y), kMotorwayColour) << "row " << y;
  }
  EXPECT_GT(motorwayRows, 0);
  EXPECT_FLOAT_EQ(engine.AreaWidth, 200.0f);
  EXPECT_FLOAT_EQ(engine.AreaHeight, 100.0f);
}

TEST_F(PipelineTest, SpanDecidesWhichLayersAndCasingsAreDrawn) {
  struct Row {
    int64_t span;
    bool roadsDrawn;
  };
  for (Row row : {Row{225000000, false}, Row{1000000, true}}) {
    SCOPED_TRACE(row.span);
    WriteRoads(row.span);
    CVUVErir engine;
    engine.StrokeEveryCasing = true;  // the fills here would hide them all
    Load(engine, row.span);
    platform::Bitmap picture(kMapWidth, kMapHeight);
    platform::Surface surface(picture);
    engine.ComposeMap(surface, {0, 0, kMapWidth, kMapHeight});

    int drawnObjectLayers = 0;
    for (const auto& layer : engine.Layers) {
      if (layer->Kind == 2) drawnObjectLayers += layer->MergeState != 0 ? 1 : 0;
      EXPECT_EQ(layer->Busy.load(), 0);
    }
    EXPECT_EQ(drawnObjectLayers, row.roadsDrawn ? 21 : 0);
    EXPECT_EQ(ColourNear(picture, kMarginX + 60, 50, kMotorwayColour), row.roadsDrawn);

    // Casings: the motorway (row 23) has them at this span, the river (row 3) not.
    const COSMThread& motorway = *engine.Layers[22];
    const COSMThread& river = *engine.Layers[2];
    EXPECT_EQ(ColourNear(*motorway.CasingImage, 60, 50, 0xFF303030), row.roadsDrawn);
    EXPECT_FALSE(ColourNear(*river.CasingImage, 100, 20, 0xFF303030));
    // Every casing lies under every fill.
    for (int y = 0; y < kMapHeight; ++y) {
      for (int x = 0; x < kMapWidth; ++x) ASSERT_NE(picture.Pixel(x, y), 0xFF303030u) << x << "," << y;
    }
  }
}

TEST_F(PipelineTest, LabelsOnlyAboveFivePixelLineWidth) {
  struct Row {
    int64_t span;  // motorway LineWidth = 100 / span * 75 * 9 + 1.5
    bool labelled;
  };
  for (Row row : {Row{10000, true}, Row{100000, false}}) {
    SCOPED_TRACE(row.span);
    WriteRoads(row.span, "A1");
    CVUVErir engine;
    Load(engine, row.span);
    platform::Bitmap picture(kMapWidth, kMapHeight);
    platform::Surface surface(picture);
    engine.ComposeMap(surface, {0, 0, kMapWidth, kMapHeight});
    bool dark = false;
    for (int y = 35; y <= 65; ++y) {
      for (int x = kMarginX + 80; x <= kMarginX + 120; ++x) dark = dark || IsDark(picture.Pixel(x, y));
    }
    EXPECT_EQ(dark, row.labelled);
  }
}

TEST_F(PipelineTest, CasingsHiddenByTheirFillsAreLeftOutWithoutChangingAPixel) {
  // With the motorway's label on its road (large enough for glyph pixels in
  // the full text colour) and without.
  for (const int64_t span : {2000, 1000000}) {
    SCOPED_TRACE(span);
    WriteRoads(span, "A1");
    platform::Bitmap every(kMapWidth, kMapHeight), hidden(kMapWidth, kMapHeight);
    for (const bool strokeEvery : {true, false}) {
      CVUVErir engine;
      engine.StrokeEveryCasing = strokeEvery;
      Load(engine, span);
      platform::Surface surface(strokeEvery ? every : hidden);
      ASSERT_EQ(engine.ComposeMap(surface, {0, 0, kMapWidth, kMapHeight}), 0);
      // The motorway's casing is stroked only when every one is.
      const COSMThread& motorway = *engine.Layers[22];
      EXPECT_EQ(ColourNear(*motorway.CasingImage, 60, 50, 0xFF303030), strokeEvery);
    }
    int differing = 0;
    for (int y = 0; y < kMapHeight; ++y) {
      for (int x = 0; x < kMapWidth; ++x) differing += every.Pixel(x, y) != hidden.Pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
  }
}

namespace {
int gGpsDraws = 0;
int PaintGpsMarker(CVUVErir& engine, COSMThread& layer) {
  ++gGpsDraws;
  EXPECT_FLOAT_EQ(engine.AreaWidth, 200.0f);
  layer.LayerGraphics->FillRectangleI(0xFF30F030, 0, 0, 4, 4);
  return 0;
}
}  // namespace

TEST_F(PipelineTest, UnchangedRepaintReusesThePictureAndRedrawsOnlyTheGps) {
  WriteRoads(1000000);
  gGpsDraws = 0;
  SetGpsLayerDrawer(&PaintGpsMarker);
  CVUVErir engine;
  Load(engine, 1000000);
  platform::Bitmap picture(kMapWidth, kMapHeight);
  platform::Surface surface(picture);
  engine.ComposeMap(surface, {0, 0, kMapWidth, kMapHeight});
  EXPECT_EQ(engine.Dirty, 0);
  EXPECT_EQ(gGpsDraws, 1);
  EXPECT_EQ(picture.Pixel(kMarginX + 1, 1), 0xFF30F030u);

  // A mark in a layer bitmap would be wiped by a new drawing of the layers.
  engine.Layers[22]->LayerGraphics->FillRectangleI(0xFF123456, 0, 0, 1, 1);
  surface.FillRectangleI(0xFF000000, 0, 0, kMapWidth, kMapHeight);
  testing::internal::CaptureStderr();
  engine.ComposeMap(surface, {0, 0, kMapWidth, kMapHeight});
  const std::string debug = testing::internal::GetCapturedStderr();
  EXPECT_EQ(debug.find("Start of drawing threads"), std::string::npos);
  EXPECT_EQ(engine.Layers[22]->LayerImage->Pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(gGpsDraws, 2);
  EXPECT_TRUE(ColourNear(picture, kMarginX + 60, 50, kMotorwayColour));
  EXPECT_EQ(picture.Pixel(kMarginX + 1, 1), 0xFF30F030u);

  // A change of the view draws the layers anew.
  engine.Dirty = 1;
  testing::internal::CaptureStderr();
  engine.ComposeMap(surface, {0, 0, kMapWidth, kMapHeight});
  const std::string redraw = testing::internal::GetCapturedStderr();
  EXPECT_NE(redraw.find("-----------------------------------\r\nStart of drawing threads\r\n"), std::string::npos);
  EXPECT_NE(redraw.find("DrawTime = "), std::string::npos);
  EXPECT_NE(engine.Layers[22]->LayerImage->Pixel(0, 0), 0xFF123456u);
}

TEST_F(PipelineTest, WhileLoadingOnlyTheLoadingPictureIsShown) {
  gGpsDraws = 0;
  SetGpsLayerDrawer(&PaintGpsMarker);
  CVUVErir engine;  // Loading is 1 from construction
  platform::Bitmap picture(kMapWidth, kMapHeight);
  platform::Surface surface(picture);
  ASSERT_EQ(engine.ComposeMap(surface, {0, 0, kMapWidth, kMapHeight}), 0);
  EXPECT_EQ(picture.Pixel(kMarginX + 100, 50), kLoadingColour);
  EXPECT_EQ(picture.Pixel(2, 50), kMarginColour);
  EXPECT_EQ(gGpsDraws, 0);
  platform::Surface probe(picture);
  EXPECT_EQ(engine.RunPipeline(probe, {0, 0, 200, 100}), -1);
}

TEST_F(PipelineTest, UnsetViewBecomesTheWholeEarth) {
  CVUVErir engine;
  engine.SetUpLayers();
  engine.Loading.store(0, std::memory_order_release);
  engine.ViewRect = COSMRect64();
  platform::Bitmap picture(kMapWidth, kMapHeight);
  platform::Surface surface(picture);
  engine.ComposeMap(surface, {0, 0, kMapWidth, kMapHeight});
  EXPECT_EQ(engine.ViewRect, DefaultWorldRect());
}
