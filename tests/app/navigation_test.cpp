// View arithmetic of the map navigation, at its limits.
#include "app/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

int64_t LatSpan(const COSMRect64& r) { return r.MaxLat - r.MinLat; }
int64_t LonSpan(const COSMRect64& r) { return r.MaxLon - r.MinLon; }

}  // namespace

TEST(Navigation, ZoomInStopsAtALatitudeSpanOf1000) {
  struct Row {
    int64_t latSpan;
    bool changes;
  };
  const Row rows[] = {{1000, false}, {-1000, false}, {999, false}, {1001, true}, {-1001, true}, {1800000000, true}};
  for (const Row& row : rows) {
    COSMRect64 view(0, 0, 2000, row.latSpan);
    const COSMRect64 before = view;
    EXPECT_EQ(ZoomInView(view), row.changes) << row.latSpan;
    if (row.changes) {
      EXPECT_EQ(view.MinLat, before.MinLat + row.latSpan / 4);
      EXPECT_EQ(view.MaxLat, before.MaxLat - row.latSpan / 4);
      EXPECT_EQ(view.MinLon, 500);
      EXPECT_EQ(view.MaxLon, 1500);
    } else {
      EXPECT_EQ(view, before);
    }
  }
}

TEST(Navigation, ZoomOutDoublesUntilTwiceTheWorldSpan) {
  COSMRect64 view(-1000, -2000, 2000, 1000);
  ASSERT_TRUE(ZoomOutView(view));
  EXPECT_EQ(view, COSMRect64(-2000, -4000, 4000, 2000));

  // From the world: one more doubling is allowed, then the view stays.
  view = DefaultWorldRect();
  ASSERT_TRUE(ZoomOutView(view));
  EXPECT_EQ(LatSpan(view), 3600000000);
  EXPECT_EQ(LonSpan(view), 7200000000);
  EXPECT_FALSE(ZoomOutView(view));
  EXPECT_EQ(LatSpan(view), 3600000000);

  // A long thin view stops on the axis that reaches its bound first.
  view = COSMRect64(0, -3000000000, 3000000000, 1000);
  EXPECT_FALSE(ZoomOutView(view));
  EXPECT_EQ(LonSpan(view), 6000000000);
  for (int i = 0; i < 100; ++i) ZoomOutView(view);  // no overflow however often
  EXPECT_EQ(view, COSMRect64(0, -3000000000, 3000000000, 1000));
}

TEST(Navigation, PanWithoutPixelExtentLeavesTheView) {
  CVUVErir engine;
  engine.AreaWidth = 0.0f;
  engine.AreaHeight = 0.0f;
  engine.ViewRect = COSMRect64(-100, -200, 200, 100);
  EXPECT_EQ(PanByPixels(engine, 50, -20), 0);
  EXPECT_EQ(engine.ViewRect, COSMRect64(-100, -200, 200, 100));

  engine.ViewRect = COSMRect64();  // unset view
  engine.AreaWidth = 800.0f;
  engine.AreaHeight = 400.0f;
  PanByPixels(engine, 50, -20);
  EXPECT_EQ(engine.ViewRect, COSMRect64());
}

TEST(Navigation, PanMovesTheContentByThePixels) {
  CVUVErir engine;
  engine.AreaWidth = 800.0f;
  engine.AreaHeight = 400.0f;
  engine.ViewRect = DefaultWorldRect();  // 3,600,000,000 over 800 px: 4,500,000 per pixel
  PanByPixels(engine, 100, 0);
  EXPECT_EQ(engine.ViewRect.MinLon, int64_t{-1800000000} - 450000000);
  EXPECT_EQ(engine.ViewRect.MaxLon, int64_t{1800000000} - 450000000);
  EXPECT_EQ(LatSpan(engine.ViewRect), 1800000000);
  // Down on the screen is south: content moving down moves the view north.
  PanByPixels(engine, 0, 40);
  EXPECT_EQ(engine.ViewRect.MinLat, -900000000 + 180000000);
  EXPECT_EQ(LonSpan(engine.ViewRect), 3600000000);
}

TEST(Navigation, ShrinkingStopsBeforeTheFirstRectThatFails) {
  const COSMRect64 start(-600, -1200, 1200, 600);  // spans 2,400 and 1,200
  struct Row {
    int64_t minLon, minLat, floor;
    COSMRect64 expected;
  };
  const Row rows[] = {
      // One step gives spans 1,600 and 800: below a floor of 1,000, so nothing shrinks.
      {0, 0, 1000, start},
      // Floor 800 admits one step (800), not the next (534).
      {0, 0, 800, COSMRect64(-400, -800, 800, 400)},
      // The box decides: a latitude span of 700 is needed.
      {0, 700, 0, COSMRect64(-400, -800, 800, 400)},
      // A longitude span above the current one keeps the start.
      {2401, 0, 0, start},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ShrinkToSpans(start, row.minLon, row.minLat, row.floor), row.expected) << row.minLon << " " << row.minLat;
  }
}

TEST(Navigation, FitIsAPowerOfTwoThirdsOfTheWorldCentredOnTheBounds) {
  // A single point: the fit ends at the last latitude span of at least 5,000.
  COSMRect64 r = FitRectToBounds(95000000, 475000000, 95000000, 475000000);
  EXPECT_GE(LatSpan(r), 5000);
  EXPECT_LT(LatSpan(ShrinkBySixths(r)), 5000);
  EXPECT_EQ(r.MinLon + LonSpan(r) / 2, 95000000);
  EXPECT_EQ(r.MinLat + LatSpan(r) / 2, 475000000);

  // Bounds wider than two thirds of the world keep the world's size.
  r = FitRectToBounds(-1500000000, -100, 1500000000, 100);
  EXPECT_EQ(LonSpan(r), 3600000000);
  EXPECT_EQ(LatSpan(r), 1800000000);

  // Every fit holds its bounds.
  r = FitRectToBounds(80000000, 470000000, 130000000, 540000000);
  EXPECT_LE(r.MinLon, 80000000);
  EXPECT_GE(r.MaxLon, 130000000);
  EXPECT_LE(r.MinLat, 470000000);
  EXPECT_GE(r.MaxLat, 540000000);
}

TEST(Navigation, WholeMapIsTheBoundsWidenedByAFifthOrTheWorld) {
  CVUVErir engine;
  engine.ViewRect = COSMRect64(1, 2, 3, 4);
  ShowWholeMap(engine);
  EXPECT_EQ(engine.ViewRect, DefaultWorldRect());

  engine.BoundsRect = COSMRect64(-500, -1000, 1000, 500);
  ShowWholeMap(engine);  // bounds present but not read from a map set
  EXPECT_EQ(engine.ViewRect, DefaultWorldRect());

  engine.BoundsKnown = 1;
  ShowWholeMap(engine);
  EXPECT_EQ(engine.ViewRect, COSMRect64(-700, -1400, 1400, 700));

  engine.BoundsRect = COSMRect64(500, -1000, 1000, 500);  // no latitude extent
  ShowWholeMap(engine);
  EXPECT_EQ(engine.ViewRect, DefaultWorldRect());

  // Not limited to the world.
  engine.BoundsRect = DefaultWorldRect();
  ShowWholeMap(engine);
  EXPECT_EQ(engine.ViewRect, COSMRect64(-1260000000, -2520000000, 2520000000, 1260000000));
}

// Whatever the shape of the map set, its whole view shows all of it within
// the drawing area, filling it along one axis to the margins' share.
TEST(Navigation, WholeMapOfAnyShapeShowsWholeInTheDrawingArea) {
  struct Set {
    const char* name;
    COSMRect64 bounds;
  };
  const Set sets[] = {
      {"higher than wide (a country)", COSMRect64(470000000, 55000000, 150000000, 550000000)},
      {"a wide strip (a region)", COSMRect64(493325699, 77084693, 91046216, 495168325)},
      {"twice as wide as high", COSMRect64(489917917, 84787281, 125194104, 510077588)},
      {"far north", COSMRect64(690000000, 150000000, 310000000, 710000000)},
  };
  DrawArea area;
  area.Width = 1920.0f;
  area.Height = 960.0f;
  for (const Set& set : sets) {
    CVUVErir engine;
    engine.BoundsRect = set.bounds;
    engine.BoundsKnown = 1;
    ShowWholeMap(engine);
    const PixelPointF topLeft = WorldToScreen(area, engine.ViewRect, static_cast<double>(set.bounds.MinLon),
                                              static_cast<double>(set.bounds.MaxLat));
    const PixelPointF bottomRight = WorldToScreen(area, engine.ViewRect, static_cast<double>(set.bounds.MaxLon),
                                                  static_cast<double>(set.bounds.MinLat));
    EXPECT_GE(topLeft.X, 0.0f) << set.name;
    EXPECT_GE(topLeft.Y, 0.0f) << set.name;
    EXPECT_LE(bottomRight.X, area.Width) << set.name;
    EXPECT_LE(bottomRight.Y, area.Height) << set.name;
    // The fifths on either side leave 5/7 of the view to the set: it fills
    // that share of the height, or of the widest block the projection makes
    // at its latitude (1/√stretch of the area's width).
    const double centre = static_cast<double>(set.bounds.MinLat + set.bounds.MaxLat) / 2e7;
    const double widest = std::sqrt(std::cos(centre * std::acos(-1.0) / 180.0));
    const double width = (bottomRight.X - topLeft.X) / area.Width / widest;
    const double height = (bottomRight.Y - topLeft.Y) / area.Height;
    EXPECT_NEAR(std::max(width, height), 5.0 / 7.0, 0.01) << set.name;
  }
}

TEST(Navigation, PositionReadOut) {
  struct Row {
    int64_t lon, lat;
    const char* text;
  };
  const Row rows[] = {
      {105000000, -332500000, "Position: S 33.2500000 E 10.5000000"},
      {0, 0, "Position: N 0.0000000 E 0.0000000"},
      {-1, -1, "Position: S 0.0000001 W 0.0000001"},
      {1800000000, 900000000, "Position: N 90.0000000 E 180.0000000"},
      {-1800000000, -900000000, "Position: S 90.0000000 W 180.0000000"},
      {1800000001, 0, "Position:"},
      {0, -900000001, "Position:"},
  };
  for (const Row& row : rows) EXPECT_EQ(FormatPosition(COSMPoint64(row.lon, row.lat)), row.text);
}
