// The GPS layer drawn into a real layer bitmap: pixels read back at the
// projected positions of points, lines, numbers and the legend.
#include "gps/gps_layer.h"

#include "gps/gps_filters.h"
#include "gps/gps_load.h"
#include "render/layer_drawers.h"
#include "tests/gps/gps_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr int kWidth = 400;      // drawing area [px]
constexpr int kHeight = 200;     // [px]
constexpr int64_t kUnit = 1000;  // world units per pixel in the test view
// Background painted before each drawing; a pixel that still has this value was not drawn on.
constexpr uint32_t kKey = 0xFF000000;
constexpr uint32_t kDark = 0xFF101010;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Draws into a bitmap of 400 x 200 px through the first layer of the main engine. That layer has
// an engine of its own, and DrawGpsLayer reads the view and the switches from there, so tests
// change Own() and not fx.main.
class GpsLayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    COSMThread& layer = Layer();
    layer.DrawArea = ::DrawArea{0, 0, kWidth, kHeight};
    layer.LayerImage = std::make_unique<platform::Bitmap>(kWidth, kHeight);
    // The surface draws into LayerImage, so the bitmap has to exist first.
    layer.LayerGraphics = std::make_unique<platform::Surface>(*layer.LayerImage);
    Clear();
    CVUVErir& own = Own();
    // The arguments are smallest latitude, smallest longitude, largest longitude and largest
    // latitude. World position (0, 0) falls on pixel (200, 100).
    own.ViewRect = COSMRect64(-kHeight / 2 * kUnit, -kWidth / 2 * kUnit, kWidth / 2 * kUnit, kHeight / 2 * kUnit);
    own.AreaWidth = kWidth;
    own.AreaHeight = kHeight;
    own.ShowPoints = 1;
    own.ShowLines = 1;
    own.ShowNumbers = 0;
  }

  COSMThread& Layer() { return *fx.main.Layers.front(); }
  CVUVErir& Own() { return *Layer().Engine; }
  void Clear() { Layer().LayerGraphics->FillRectangle(kKey, platform::RectF{0, 0, kWidth, kHeight}); }
  uint32_t Pixel(int x, int y) { return Layer().LayerImage->Pixel(x, y); }

  // A point at pixel (x, y) of the test view.
  COSMGPS& At(int x, int y, const std::string& driver = "Fahrer 1", uint32_t colour = 0xFF2060A0) {
    // Latitude grows upwards and pixel rows grow downwards, hence the swapped difference. Pixel
    // (50, 50) becomes longitude -150000 and latitude 50000.
    COSMGPS& p = fx.Add(static_cast<int32_t>((x - kWidth / 2) * kUnit), static_cast<int32_t>((kHeight / 2 - y) * kUnit),
                        "01.02.2024 08:00:00", driver);
    p.Color = colour;
    return p;
  }
  COSMGPS& LocationAt(int x, int y, uint32_t colour) {
    auto l = std::make_unique<COSMGPS>();
    l->Lon = static_cast<int32_t>((x - kWidth / 2) * kUnit);
    l->Lat = static_cast<int32_t>((kHeight / 2 - y) * kUnit);
    l->Color = colour;
    fx.gps->Locations.push_back(std::move(l));
    return *fx.gps->Locations.back();
  }

  // The day list is rebuilt each time, so a test may add or remove points between two drawings
  // without leaving stale ranges behind.
  void Draw() {
    RebuildDayList(*fx.gps);
    DrawGpsLayer(Own(), Layer());
  }

  // The rings of a marker to the right of its centre: fill, dark, white, dark, outside.
  void ExpectMarker(int x, int y, uint32_t fill, const char* what) {
    // Along one axis the fill reaches to 4 px from the centre, then come dark at 5, white at 6 and
    // dark at 7; at 8 the background is untouched.
    EXPECT_EQ(Pixel(x, y), fill) << what;
    EXPECT_EQ(Pixel(x + 4, y), fill) << what;
    EXPECT_EQ(Pixel(x + 5, y), kDark) << what;
    EXPECT_EQ(Pixel(x + 6, y), kWhite) << what;
    EXPECT_EQ(Pixel(x, y - 6), kWhite) << what;
    EXPECT_EQ(Pixel(x + 7, y), kDark) << what;
    EXPECT_EQ(Pixel(x - 7, y), kDark) << what;
    EXPECT_EQ(Pixel(x, y + 8), kKey) << what;
  }

  GpsFixture fx;
};

TEST_F(GpsLayerTest, MarkersShowTheirFillColourInsideTheRings) {
  At(50, 50, "Fahrer 1", 0x002060A0);  // the alpha of a track colour is forced
  // User positions have a fixed orange that replaces the point's own colour as well as the grey of
  // a driver not chosen.
  At(120, 50, "Fahrer 1").User = 1;
  LocationAt(190, 50, 0x00123456);
  LocationAt(260, 50, 0x00ABCDEF).DeleteFlag = "1";
  LocationAt(330, 50, 0);
  fx.Drivers({"alle Fahrer", "Fahrer 1", "Fahrer 2"});
  fx.gps->SelectedDriver = 2;  // greys Fahrer 1, but not a position the user added
  fx.gps->GpsPoints[0]->Color = 0x002060A0;
  Draw();
  ExpectMarker(50, 50, 0xFFC0C0C0, "track point of a driver not chosen");
  ExpectMarker(120, 50, 0xFFFF8E00, "position added by the user");
  ExpectMarker(190, 50, 0xFF123456, "location");
  EXPECT_EQ(Pixel(260, 50), kKey) << "deleted location";
  // 7 px from the centre is where the outer ring would be, so this excludes a marker without fill
  // too.
  EXPECT_EQ(Pixel(267, 50), kKey) << "deleted location";
  // A location without colour: the key shows through its centre.
  EXPECT_EQ(Pixel(330, 50), kKey);
  // The rings are drawn even when the centre stays open.
  EXPECT_EQ(Pixel(335, 50), kDark);

  fx.gps->SelectedDriver = 0;
  Clear();
  Draw();
  ExpectMarker(50, 50, 0xFF2060A0, "track point, all drivers");
}

TEST_F(GpsLayerTest, ChosenDriverGreysTheOthersButTheirLegendSquareKeepsItsColour) {
  At(40, 40, "Fahrer 1", 0xFF20A020);
  At(140, 40, "Fahrer 1", 0xFF20A020);
  At(40, 120, "Fahrer 2", 0xFFA02020);
  At(140, 120, "Fahrer 2", 0xFFA02020);
  fx.Drivers({"alle Fahrer", "Fahrer 1", "Fahrer 2"});
  fx.gps->SelectedDriver = 2;
  Draw();
  ExpectMarker(40, 40, 0xFFC0C0C0, "Fahrer 1 greyed");
  // Halfway between the two markers, where only the line can have coloured the pixel.
  EXPECT_EQ(Pixel(90, 40), 0xFFC0C0C0) << "the line of Fahrer 1 is grey too";
  ExpectMarker(40, 120, 0xFFA02020, "Fahrer 2 in colour");
  // Segment 1 joins the last point of Fahrer 1 to the first of Fahrer 2: its
  // start decides its colour.
  ASSERT_EQ(fx.gps->Legend.size(), 2u);
  const GpsLegendEntry& first = fx.gps->Legend[0];
  EXPECT_EQ(first.Name, "Fahrer 1");
  // X is the left edge of the text, 45 px inside the box. The square's frame starts at 15, its
  // fill at 16, and 7 more px lead to the middle of the fill.
  const int squareX = static_cast<int>(first.X) - 45 + 16 + 7;
  EXPECT_EQ(Pixel(squareX, static_cast<int>(first.Y) + 7), 0xFF20A020);
}

TEST_F(GpsLayerTest, PointsSwitchedOffDrawNothingAtAll) {
  At(40, 40);
  At(140, 40);
  LocationAt(200, 100, 0xFF123456);
  Own().ShowNumbers = 1;
  Draw();
  // The legend must be filled first, or the check at the end could not tell a cleared legend from
  // one that was never built.
  ASSERT_FALSE(fx.gps->Legend.empty());
  // ShowPoints governs the whole layer: lines, numbers, locations and legend go with it although
  // their own switches are still on.
  Own().ShowPoints = 0;
  Clear();
  Draw();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(Pixel(x, y), kKey) << x << "," << y;
  }
  EXPECT_TRUE(fx.gps->Legend.empty()) << "a legend that is not drawn cannot be hovered";
}

TEST_F(GpsLayerTest, HoveredSegmentIsThreePixelsWide) {
  At(40, 60, "Fahrer 1", 0xFF20A020);
  At(240, 60, "Fahrer 1", 0xFF20A020);
  At(40, 140, "Fahrer 1", 0xFF20A020);
  // Counts the pixels of the exact track colour in a column of 9 px. It is used at x = 140, 100 px
  // from both markers of the first segment, so their fill cannot add to the count.
  auto widthAt = [&](int x, int y) {
    int count = 0;
    for (int dy = -4; dy <= 4; ++dy) count += Pixel(x, y + dy) == 0xFF20A020 ? 1 : 0;
    return count;
  };
  Draw();
  EXPECT_EQ(widthAt(140, 60), 1);
  fx.gps->HoverSegment = 0;
  Clear();
  Draw();
  EXPECT_EQ(widthAt(140, 60), 3);
  // The hover is left set to show that it does not bring back a line while lines are switched off.
  fx.gps->HoverSegment = 0;
  Own().ShowLines = 0;
  Clear();
  Draw();
  EXPECT_EQ(widthAt(140, 60), 0);
  ExpectMarker(40, 60, 0xFF20A020, "markers stay without lines");
}

TEST_F(GpsLayerTest, LegendSitsInTheBottomRightCornerWithOneRowPerDriver) {
  At(40, 40, "Fahrer 1", 0xFF20A020);
  At(80, 40, "   ", 0xFF2020A0);        // blank: the unknown driver
  At(120, 40, "Fahrer 1", 0xFFA02020);  // same driver again: no new row
  At(160, 40, "Zweiter Fahrer", 0x80A0A020);
  Draw();
  const auto& legend = fx.gps->Legend;
  ASSERT_EQ(legend.size(), 3u);
  EXPECT_EQ(legend[0].Name, "Fahrer 1");
  EXPECT_EQ(legend[1].Name, "Unbekannter Fahrer");
  EXPECT_EQ(legend[2].Name, "Zweiter Fahrer");
  // The box is the widest text plus 90 px wide and the sum of the rows plus 15 px high. It keeps
  // 15 px distance to the right and bottom edges of the area.
  int widest = 0, height = 15;
  for (const GpsLegendEntry& e : legend) {
    widest = std::max(widest, e.Width + 90);
    height += e.Height;
    EXPECT_GT(e.Width, 0);
  }
  const int x0 = kWidth - widest - 15;
  const int y0 = kHeight - height - 15;
  // The texts share one left edge, 45 px into the box, which leaves room for the colour squares.
  for (size_t k = 0; k < legend.size(); ++k) EXPECT_EQ(legend[k].X, static_cast<float>(x0 + 45)) << k;
  EXPECT_EQ(legend[0].Y, static_cast<float>(y0 + 15));
  EXPECT_EQ(legend[1].Y, legend[0].Y + static_cast<float>(legend[0].Height));
  EXPECT_EQ(Pixel(x0 + 1, y0 + 1), 0xFFFFFF88) << "box corner";
  EXPECT_EQ(Pixel(x0 - 1, y0 + 1), kKey) << "left of the box";
  // The last pixel inside and the first one outside together fix the width to the pixel.
  EXPECT_EQ(Pixel(x0 + widest - 1, y0 + height - 1), 0xFFFFFF88) << "far corner";
  EXPECT_EQ(Pixel(x0 + widest, y0 + height - 1), kKey);
  // Squares: the first point's colour of each driver, framed in grey.
  EXPECT_EQ(Pixel(x0 + 20, y0 + 15 + 7), 0xFF20A020);
  // 15 px into the box lies the square's frame; 20 px is already inside it.
  EXPECT_EQ(Pixel(x0 + 15, y0 + 15 + 7), 0xFF555555);
  EXPECT_EQ(Pixel(x0 + 20, static_cast<int>(legend[1].Y) + 7), 0xFF2020A0);

  // The hovered row gets a faint shade over its text.
  const int textY = static_cast<int>(legend[2].Y) + legend[2].Height / 2;
  // The last column of the row's text, at half its height, is still within the hovered entry. The
  // value is only compared with itself, so the test does not depend on the font.
  const uint32_t before = Pixel(static_cast<int>(legend[2].X) + legend[2].Width - 1, textY);
  fx.gps->HoverLegend = 2;
  Clear();
  Draw();
  const uint32_t after = Pixel(static_cast<int>(legend[2].X) + legend[2].Width - 1, textY);
  EXPECT_NE(before, after);
}

TEST_F(GpsLayerTest, NumbersAreDrawnBelowTheirPoints) {
  At(100, 60);
  At(300, 60);
  Own().ShowNumbers = 1;
  Own().ShowLines = 0;
  Draw();
  // Looks 11 to 24 px below the point, around the number's centre at 17. The marker's dark outer
  // ring ends at 7 px and cannot be counted.
  auto darkBelow = [&](int x, int y) {
    int dark = 0;
    for (int dy = 11; dy <= 24; ++dy) {
      for (int dx = -8; dx <= 8; ++dx) dark += Pixel(x + dx, y + dy) == kDark ? 1 : 0;
    }
    return dark;
  };
  // Two points are numbered 2 and 1, counting down to the last.
  EXPECT_GT(darkBelow(100, 60), 10) << "label 2";
  EXPECT_GT(darkBelow(300, 60), 10) << "label 1";
  Own().ShowNumbers = 0;
  Clear();
  Draw();
  EXPECT_EQ(darkBelow(100, 60), 0);
}

TEST_F(GpsLayerTest, BadInputStillDrawsTheRest) {
  // Far outside the view, at the edges of the world, identical repeats, a
  // long driver name and a broken UTF-8 sequence.
  fx.Add(1800000000, 900000000, "01.02.2024", std::string(2000, 'X'));
  // The name ends in a lead byte whose continuation byte is absent.
  fx.Add(-1800000000, -900000000, "01.02.2024", "Fahrer \xC3");
  // A thousand points on one spot: their numbers compete for the same place, and the marker must
  // still come out whole.
  for (int i = 0; i < 1000; ++i) At(60, 20, "Fahrer 1", 0xFF20A020);
  At(200, 20, "Fahrer \xE4\xC3", 0xFF20A020);
  Own().ShowNumbers = 1;
  Own().ViewRect = COSMRect64(-kHeight / 2 * kUnit, -kWidth / 2 * kUnit, kWidth / 2 * kUnit, kHeight / 2 * kUnit);
  Draw();
  // The long name stretches the legend over the whole width, below the points.
  ExpectMarker(60, 20, 0xFF20A020, "repeated point");
  // Four different names: the long one, the two with broken sequences, and Fahrer 1, whose
  // thousand points share one row.
  EXPECT_EQ(fx.gps->Legend.size(), 4u);

  // Nothing in range and nothing at all.
  fx.gps->SelectedDay = 5;
  Clear();
  Draw();
  fx.gps->GpsPoints.clear();
  fx.gps->SelectedDay = 0;
  Clear();
  Draw();
  EXPECT_TRUE(fx.gps->Legend.empty());
  EXPECT_EQ(Pixel(kWidth - 10, kHeight - 10), kKey) << "an empty legend draws no box";
}

// The composition keeps the layer's picture while nothing it shows changed.
TEST_F(GpsLayerTest, RepaintsReuseTheLastPictureUntilAnInputChanges) {
  RegisterGpsSubsystem();
  At(40, 40);
  At(140, 40);
  At(240, 140);
  RebuildDayList(*fx.gps);
  CVUVErir& main = fx.main;
  main.Loading.store(0, std::memory_order_release);
  // ComposeMap works from the main engine, so view and switches are set there and not on the
  // layer's engine as in the tests above.
  main.ViewRect = Own().ViewRect;
  main.ShowPoints = 1;
  main.ShowLines = 1;
  main.ShowNumbers = 1;

  platform::Bitmap picture(kWidth, kHeight);
  auto compose = [&] {
    platform::Surface surface(picture);
    main.ComposeMap(surface, platform::RectI{0, 0, kWidth, kHeight});
  };
  // Copies the pixels out, because the next composition paints into the same bitmap.
  auto snapshot = [&] {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(picture.Pixel(x, y));
    }
    return pixels;
  };

  compose();
  // Read after the first composition. The counter may already include other drawings, so only
  // differences are compared.
  uint64_t drawings = GpsLayerDrawings();
  const std::vector<uint32_t> fresh = snapshot();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool redraws;
  };
  // The order matters, since each step starts from the state left by the one before: setting the
  // same hovered segment causes no drawing only because the previous step had set it.
  // RebuildDayList counts as changed data even with the same points. The final step shows that
  // neither Dirty nor the pan goes on causing drawings.
  const Step steps[] = {
      {"a repaint without change (blink, tip box)", [] {}, false},
      {"the hovered segment", [&] { fx.gps->HoverSegment = 1; }, true},
      {"the same hovered segment again", [&] { fx.gps->HoverSegment = 1; }, false},
      {"no hovered segment", [&] { fx.gps->HoverSegment = -1; }, true},
      {"a new map picture", [&] { main.Dirty = 1; }, true},
      {"the numbers switch", [&] { main.ShowNumbers = 0; }, true},
      {"the legend hover", [&] { fx.gps->HoverLegend = 0; }, true},
      {"the driver choice", [&] { fx.gps->SelectedDriver = 1; }, true},
      {"changed data", [&] { RebuildDayList(*fx.gps); }, true},
      {"a pan",
       [&] {
         // A shift by one pixel's worth of world units is enough to make the kept picture
         // unusable.
         main.ViewRect.MinLon += kUnit;
         main.ViewRect.MaxLon += kUnit;
       },
       true},
      {"nothing", [] {}, false},
  };
  for (const Step& step : steps) {
    step.change();
    compose();
    EXPECT_EQ(GpsLayerDrawings() - drawings, step.redraws ? 1u : 0u) << step.what;
    // Taken anew after each step, so the next difference is 0 or 1.
    drawings = GpsLayerDrawings();
  }

  // Back to the first inputs: a drawing that is kept shows the same pixels
  // as one made afresh.
  fx.gps->HoverLegend = -1;
  fx.gps->SelectedDriver = 0;
  main.ShowNumbers = 1;
  main.ViewRect = Own().ViewRect = COSMRect64(-kHeight / 2 * kUnit, -kWidth / 2 * kUnit, kWidth / 2 * kUnit,
                                              kHeight / 2 * kUnit);
  // Forces a new drawing in the first of the two compositions. The second has no changed input and
  // shows the kept picture, and that is the one compared.
  main.Dirty = 1;
  compose();
  compose();
  EXPECT_EQ(snapshot(), fresh);
}

}  // namespace
