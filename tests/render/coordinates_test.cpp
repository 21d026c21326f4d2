#include "render/coordinates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

const DrawArea kArea1000x500{0.0f, 0.0f, 1000.0f, 500.0f};

// A view of 45° minus a little, centred on 50° N, with a 1:2 span ratio. Its
// horizontal stretch is 1/cos(50°) ≈ 1.5557.
const COSMRect64 kView50(275'000'500, -449'999'000, 449'999'000, 724'999'500);

// Same latitudes, twice the longitude span: the stretched block is then
// limited by the width, leaving margins above and below.
const COSMRect64 kWideView50(275'000'500, -899'998'000, 899'998'000, 724'999'500);

TEST(WorldRectTest, UnsetAndDefault) {
  EXPECT_FALSE(IsRectSet(COSMRect64()));
  // Any single non-zero member makes the rectangle set.
  EXPECT_TRUE(IsRectSet(COSMRect64(0, 0, 0, 1)));
  EXPECT_TRUE(IsRectSet(COSMRect64(-1, 0, 0, 0)));

  const COSMRect64 world = DefaultWorldRect();
  EXPECT_EQ(world.MinLat, -900'000'000);
  EXPECT_EQ(world.MinLon, -1'800'000'000);
  EXPECT_EQ(world.MaxLon, 1'800'000'000);
  EXPECT_EQ(world.MaxLat, 900'000'000);
}

TEST(FitDrawAreaTest, LargestCentredTwoToOne) {
  struct Row {
    int w, h;
    FittedArea expected;  // Width, Height, X, Y
  };
  const std::vector<Row> rows = {
      {1000, 500, {1000, 500, 0, 0}},
      {1001, 800, {1001, 501, 0, 149}},  // 500.5 rounds away from zero; 299 halves to 149
      {1000, 300, {600, 300, 200, 0}},   // height-limited
      {1001, 300, {600, 300, 200, 0}},   // odd horizontal margin 401 halves to 200
      {999, 100, {200, 100, 399, 0}},
      {3, 1, {2, 1, 0, 0}},  // 1.5 rounds to 2, which does not fit
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.w << "x" << row.h);
    const FittedArea fit = FitDrawArea(row.w, row.h);
    EXPECT_EQ(fit.Width, row.expected.Width);
    EXPECT_EQ(fit.Height, row.expected.Height);
    EXPECT_EQ(fit.X, row.expected.X);
    EXPECT_EQ(fit.Y, row.expected.Y);
  }
}

TEST(WorldToScreenTest, KnownViews) {
  const COSMRect64 world = DefaultWorldRect();
  const COSMRect64 exactHeight(275'000'500, -560'398'000, 560'398'000, 724'999'500);
  const COSMRect64 ratio3to1(-600'000'000, -1'800'000'000, 1'800'000'000, 600'000'000);
  const COSMRect64 ratio1to1(-900'000'000, -900'000'000, 900'000'000, 900'000'000);
  // 3.6e9 / 1000 = 1.8e9 / 500 = 3,600,000 units per pixel; 5,400,000 is 1.5 px.
  const double px15 = 5'400'000.0;
  struct Row {
    const char* name;
    DrawArea area;
    COSMRect64 rect;
    double lon, lat;
    float x, y;
  };
  const std::vector<Row> rows = {
      {"unset rect", kArea1000x500, COSMRect64(), 123.0, 456.0, 0, 0},
      {"zero latitude span", kArea1000x500, COSMRect64(5, 0, 10, 5), 5.0, 5.0, 0, 0},
      {"zero longitude span", kArea1000x500, COSMRect64(0, 7, 7, 10), 7.0, 5.0, 0, 0},

      {"world centre", kArea1000x500, world, 0.0, 0.0, 500, 250},
      {"world top left", kArea1000x500, world, -1.8e9, 9e8, 0, 0},
      {"world bottom right", kArea1000x500, world, 1.8e9, -9e8, 1000, 500},
      // Half a unit west/south of the centre truncates onto the centre.
      {"fraction off the centre", kArea1000x500, world, -0.5, -0.5, 500, 250},
      // Outside the view the pixel offsets truncate towards zero, not down.
      {"1.5 px left of view", kArea1000x500, world, -1.8e9 - px15, 0.0, -1, 250},
      {"1.5 px above view", kArea1000x500, world, 0.0, 9e8 + px15, 500, -1},
      {"1.5 px below view", kArea1000x500, world, 0.0, -9e8 - px15, 500, 501},

      // Full height, width shrunk to 642 and centred with 179 px each side.
      {"50N top left", kArea1000x500, kView50, -449'999'000.0, 724'999'500.0, 179, 0},
      {"50N bottom right", kArea1000x500, kView50, 449'999'000.0, 275'000'500.0, 821, 500},
      {"50N centre", kArea1000x500, kView50, 0.0, 500'000'000.0, 500, 250},

      // Width-limited stretched block 500 x 194: vertical margins of 153.
      {"wide 50N top left", kArea1000x500, kWideView50, -899'998'000.0, 724'999'500.0, 250, 153},
      {"wide 50N bottom right", kArea1000x500, kWideView50, 899'998'000.0, 275'000'500.0, 750, 347},
      // One row more: vertical margin 307 is odd, the extra pixel goes on top.
      {"odd margin top left", {0, 0, 1000, 501}, kWideView50, -899'998'000.0, 724'999'500.0, 250, 154},
      {"odd margin bottom right", {0, 0, 1000, 501}, kWideView50, 899'998'000.0, 275'000'500.0, 749, 348},

      // The width-limited block height comes out exactly as the area height
      // (802 x 500): that still counts as fitting.
      {"block exactly as high as the area", kArea1000x500, exactHeight, -560'398'000.0, 724'999'500.0, 99, 0},
      {"block exactly as high, opposite corner", kArea1000x500, exactHeight, 560'398'000.0, 275'000'500.0, 901, 500},
      // Unstretched 3:1 view on the 2:1 area: 666 x 222 block, centred.
      {"3:1 top left", kArea1000x500, ratio3to1, -1.8e9, 6e8, 167, 139},
      {"3:1 bottom right", kArea1000x500, ratio3to1, 1.8e9, -6e8, 833, 361},
      // Unstretched 1:1 view: the full-height branch scales the height by the
      // aspect over the span ratio, so the block is 1000 x 1000 and overhangs
      // the area by 250 px at top and bottom.
      {"1:1 top left", kArea1000x500, ratio1to1, -9e8, 9e8, 0, -250},
      {"1:1 bottom right", kArea1000x500, ratio1to1, 9e8, -9e8, 1000, 750},
      // An odd overhang (501 - 1000) halves towards zero, to -249.
      {"1:1 odd overhang", {0, 0, 1000, 501}, ratio1to1, -9e8, 9e8, 0, -250},
      {"zero-height area", {0, 0, 1000, 0}, world, 0.0, 0.0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PixelPointF p = WorldToScreen(row.area, row.rect, row.lon, row.lat);
    EXPECT_EQ(p.X, row.x);
    EXPECT_EQ(p.Y, row.y);
  }
}

// The horizontal stretch is visible as the block width N: 1000 px without it,
// 642 px at 50° N with it.
TEST(WorldToScreenTest, StretchThresholds) {
  struct Row {
    const char* name;
    int64_t latSpan;
    int64_t centreLat;
    float blockWidth;
  };
  const std::vector<Row> rows = {
      {"45 degrees", 450'000'000, 500'000'000, 1000},
      // The 45° test compares the span as a float (spacing 32 here).
      {"rounds up to 45 degrees", 449'999'999, 500'000'000, 1000},
      {"exact tie rounds to even, up", 449'999'984, 500'000'000, 1000},
      {"largest stretched span", 449'999'983, 500'000'000, 642},
      // Near the pole the cosine guard decides: cos(89.9999°) ≈ 1.7e-6 is below
      // 0.00001 and gets no stretch, cos(89.999°) ≈ 1.7e-5 is above it.
      {"cosine below the pole guard", 100'000'000, 899'999'000, 1000},
      {"cosine just above the pole guard", 100'000'000, 899'990'000, 0},
      {"close to the pole: huge stretch", 100'000'000, 899'000'000, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int64_t minLat = row.centreLat - row.latSpan / 2;
    const COSMRect64 rect(minLat, -row.latSpan, row.latSpan, minLat + row.latSpan);
    const PixelPointF left = WorldToScreen(kArea1000x500, rect, static_cast<double>(rect.MinLon), 0.0);
    const PixelPointF right = WorldToScreen(kArea1000x500, rect, static_cast<double>(rect.MaxLon), 0.0);
    EXPECT_EQ(right.X - left.X, row.blockWidth);
  }
}

TEST(ScreenToWorldTest, KnownPixels) {
  const COSMRect64 world = DefaultWorldRect();
  struct Row {
    const char* name;
    COSMRect64 rect;
    double sx, sy;  // sy upwards from the bottom edge
    COSMPoint64 expected;
  };
  const std::vector<Row> rows = {
      {"world bottom left", world, 0, 0, {-1'800'000'000, -900'000'000}},
      {"world top right", world, 1000, 500, {1'800'000'000, 900'000'000}},
      {"world centre", world, 500, 250, {0, 0}},
      {"world quarter", world, 250, 125, {-900'000'000, -450'000'000}},
      {"50N block corner", kView50, 179, 0, {-449'999'000, 275'000'500}},
      {"50N opposite corner", kView50, 821, 500, {449'999'000, 724'999'500}},
      // sy equal to the top margin (153) is the southern edge.
      {"wide 50N lower edge", kWideView50, 250, 153, {-899'998'000, 275'000'500}},
      {"wide 50N upper edge", kWideView50, 750, 347, {899'998'000, 724'999'500}},
      // Both corners map to (0, 0): fall back to the min corner, no division.
      {"unset rect", COSMRect64(), 10, 10, {0, 0}},
      {"zero latitude span", COSMRect64(5, 0, 10, 5), 10, 10, {0, 5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const COSMPoint64 p = ScreenToWorld(kArea1000x500, row.rect, row.sx, row.sy);
    EXPECT_EQ(p.Lon, row.expected.Lon);
    EXPECT_EQ(p.Lat, row.expected.Lat);
  }
}

// Screen and back lands within one pixel, plus the pixel an odd vertical
// margin moves everything by.
TEST(ScreenToWorldTest, RoundTripWithinAPixel) {
  struct View {
    const char* name;
    DrawArea area;
    COSMRect64 rect;
    int64_t blockW, blockH;
    int tolerancePx;
  };
  const std::vector<View> views = {
      {"world", kArea1000x500, DefaultWorldRect(), 1000, 500, 1},
      {"50N", kArea1000x500, kView50, 642, 500, 1},
      {"wide 50N", kArea1000x500, kWideView50, 500, 194, 1},
      {"wide 50N, odd margin", {0, 0, 1000, 501}, kWideView50, 499, 194, 2},
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    const int64_t lonSpan = v.rect.MaxLon - v.rect.MinLon;
    const int64_t latSpan = v.rect.MaxLat - v.rect.MinLat;
    const int64_t lonTolerance = v.tolerancePx * lonSpan / v.blockW + 1;
    const int64_t latTolerance = v.tolerancePx * latSpan / v.blockH + 1;
    for (int i = 0; i <= 10; ++i) {
      for (int j = 0; j <= 10; ++j) {
        const int64_t lon = v.rect.MinLon + lonSpan * i / 10 + (i < 10 ? 1'234 : 0);
        const int64_t lat = v.rect.MinLat + latSpan * j / 10 + (j < 10 ? 5'678 : 0);
        const PixelPointF s = WorldToScreen(v.area, v.rect, static_cast<double>(lon), static_cast<double>(lat));
        const COSMPoint64 back = ScreenToWorld(v.area, v.rect, s.X, v.area.Height - s.Y);
        EXPECT_LE(std::llabs(back.Lon - lon), lonTolerance) << "i=" << i << " j=" << j;
        EXPECT_LE(std::llabs(back.Lat - lat), latTolerance) << "i=" << i << " j=" << j;
      }
    }
  }
}

// A view widened only along one side about the same centre, in which the
// rect shows whole on the area; rects of no use come back as they are.
TEST(FitViewToDrawAreaTest, WidensOneSideSoTheRectShowsWhole) {
  struct Row {
    const char* name;
    COSMRect64 rect;
    bool widensLon;  // else the latitude (or nothing, for the same shape)
  };
  const Row rows[] = {
      {"narrow country", COSMRect64(454000000, 36000000, 169000000, 566000000), true},
      {"wide strip of a region", COSMRect64(492957174, 74292389, 93838520, 495536850), false},
      {"twice as wide at the equator", COSMRect64(-10000000, -20000000, 20000000, 10000000), false},
      {"far north, widened past 45 degrees", COSMRect64(680000000, -800000000, 800000000, 720000000), false},
      {"the world", COSMRect64(-900000000, -1800000000, 1800000000, 900000000), false},
  };
  DrawArea area;
  area.Width = 1000.0f;
  area.Height = 500.0f;
  for (const Row& row : rows) {
    const COSMRect64 v = FitViewToDrawArea(row.rect);
    const COSMRect64& r = row.rect;
    EXPECT_TRUE(v.MinLat <= r.MinLat && v.MinLon <= r.MinLon && v.MaxLon >= r.MaxLon && v.MaxLat >= r.MaxLat)
        << row.name;
    EXPECT_LE(std::llabs((v.MinLat + v.MaxLat) - (r.MinLat + r.MaxLat)), 1) << row.name;
    EXPECT_LE(std::llabs((v.MinLon + v.MaxLon) - (r.MinLon + r.MaxLon)), 1) << row.name;
    if (row.widensLon) {
      EXPECT_TRUE(v.MinLat == r.MinLat && v.MaxLat == r.MaxLat) << row.name;
    } else {
      EXPECT_TRUE(v.MinLon == r.MinLon && v.MaxLon == r.MaxLon) << row.name;
    }
    const PixelPointF topLeft = WorldToScreen(area, v, static_cast<double>(r.MinLon), static_cast<double>(r.MaxLat));
    const PixelPointF bottomRight = WorldToScreen(area, v, static_cast<double>(r.MaxLon),
                                                  static_cast<double>(r.MinLat));
    EXPECT_GE(topLeft.X, 0.0f) << row.name;
    EXPECT_GE(topLeft.Y, 0.0f) << row.name;
    EXPECT_LE(bottomRight.X, area.Width) << row.name;
    EXPECT_LE(bottomRight.Y, area.Height) << row.name;
  }
  // The world is already of the drawing area's shape.
  EXPECT_EQ(FitViewToDrawArea(rows[4].rect), rows[4].rect);
  // The largest rects still taken are widened within 64 bits.
  constexpr int64_t kEdge = int64_t{1} << 60;
  for (const COSMRect64& huge : {COSMRect64(-kEdge, 0, 1, kEdge), COSMRect64(0, -kEdge, kEdge, 1)}) {
    const COSMRect64 v = FitViewToDrawArea(huge);
    EXPECT_TRUE(v.MinLat <= huge.MinLat && v.MinLon <= huge.MinLon && v.MaxLon >= huge.MaxLon &&
                v.MaxLat >= huge.MaxLat);
    EXPECT_TRUE(v.MaxLon - v.MinLon >= 2 * (v.MaxLat - v.MinLat) - 1);
  }

  for (const COSMRect64& odd : {COSMRect64(), COSMRect64(5, 0, 10, 5), COSMRect64(10, 0, -7, 3),
                                COSMRect64(0, std::numeric_limits<int64_t>::min(), 0, 7)}) {
    EXPECT_EQ(FitViewToDrawArea(odd), odd);
  }
}

TEST(PointToAreaTest, MovesPointAndReturnsHeight) {
  struct Row {
    ClientRect client;
    PixelPoint in, out;
    int32_t height;
  };
  const std::vector<Row> rows = {
      {{0, 0, 1000, 500}, {10, 20}, {10, 20}, 500},
      {{0, 0, 1001, 800}, {10, 200}, {10, 51}, 501},
      // Only the margins are removed; the client origin is not.
      {{100, 50, 1100, 350}, {300, 60}, {100, 60}, 300},
      {{0, 0, 999, 100}, {0, 0}, {-399, 0}, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.client.Right - row.client.Left << "x"
                                      << row.client.Bottom - row.client.Top);
    PixelPoint p = row.in;
    EXPECT_EQ(PointToArea(row.client, p), row.height);
    EXPECT_EQ(p.X, row.out.X);
    EXPECT_EQ(p.Y, row.out.Y);
  }
}

TEST(MarginCorrectionTest, ClientAndAreaCoordinates) {
  struct Row {
    const char* name;
    ClientRect client;
    float areaW, areaH;
    PixelPoint client_point, area_point;
  };
  const std::vector<Row> rows = {
      {"exact fit", {0, 0, 1000, 500}, 1000, 500, {7, 8}, {7, 8}},
      {"side margins", {0, 0, 1000, 300}, 600, 300, {250, 40}, {50, 40}},
      {"offset client", {100, 50, 1100, 350}, 600, 300, {250, 40}, {50, 40}},
      {"top margin halves 299 to 149", {0, 0, 1001, 800}, 1001, 501, {10, 200}, {10, 51}},
      // 1.9 x 1.0 is used as 1 x 1: square aspect, margin 25.
      {"area size truncated", {0, 0, 100, 50}, 1.9f, 1.0f, {30, 10}, {5, 10}},
      // 3 * 3 / 2 = 4.5 rounds to 5, so the margin is halve(10 - 5) = 2.
      {"rounding half away", {0, 0, 10, 3}, 3, 2, {4, 1}, {2, 1}},
      {"empty area: no margins", {0, 0, 1000, 500}, 0, 0, {7, 8}, {7, 8}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PixelPoint toArea = row.client_point;
    ClientToArea(row.client, row.areaW, row.areaH, toArea);
    EXPECT_EQ(toArea.X, row.area_point.X);
    EXPECT_EQ(toArea.Y, row.area_point.Y);

    PixelPoint toClient = row.area_point;
    AreaToClient(row.client, row.areaW, row.areaH, toClient);
    EXPECT_EQ(toClient.X, row.client_point.X);
    EXPECT_EQ(toClient.Y, row.client_point.Y);

    PixelPointF toAreaF{row.client_point.X + 0.25f, row.client_point.Y + 0.5f};
    ClientToAreaF(row.client, row.areaW, row.areaH, toAreaF);
    EXPECT_EQ(toAreaF.X, row.area_point.X + 0.25f);
    EXPECT_EQ(toAreaF.Y, row.area_point.Y + 0.5f);
  }
}

TEST(ScaleTest, ZoomWidth) {
  struct Row {
    const char* name;
    float areaHeight;
    COSMRect64 view;
    float x;
    float expected;
  };
  const std::vector<Row> rows = {
      {"75 units per pixel", 500, COSMRect64(0, 0, 1, 37'500), 1, 1.0f},
      {"scales with x", 500, COSMRect64(0, 0, 1, 37'500), 4, 4.0f},
      {"whole earth", 250, DefaultWorldRect(), 2, 2.0833333e-5f},
      // Each edge becomes a float first (spacing 64 near 9e8): 900,000,001 ->
      // 900,000,000 and 900,000,033 -> 900,000,064, so the span is 64, not 32.
      {"edges rounded separately", 500, COSMRect64(900'000'001, 0, 1, 900'000'033), 1, 585.9375f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FLOAT_EQ(ZoomWidth(row.areaHeight, row.view, row.x), row.expected);
  }
  // No clamping here: a float span of 0 is unbounded.
  EXPECT_EQ(ZoomWidth(500, COSMRect64(900'000'001, 0, 1, 900'000'002), 1), std::numeric_limits<float>::infinity());
}

TEST(ScaleTest, DetailFactor) {
  struct Row {
    int64_t minLat, maxLat;
    float expected;
  };
  const std::vector<Row> rows = {
      {-225'000'000, 225'000'000, 2.0f},                               // exactly 45°
      {-225'000'000, 225'000'001, 1.0f}, {0, 0, 2.0f}, {10, 9, 2.0f},  // inverted
      {-900'000'000, 900'000'000, 1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.minLat << ".." << row.maxLat);
    EXPECT_EQ(DetailFactor(COSMRect64(row.minLat, 0, 1, row.maxLat)), row.expected);
  }
}

TEST(GeometryTest, SegmentAngle) {
  struct Row {
    const char* name;
    float x1, y1, x2, y2;
    float degrees;
  };
  // Screen y grows downwards; the angle turns the other way round.
  const std::vector<Row> rows = {
      {"right", 10, 10, 20, 10, 0.0f},           {"down", 10, 10, 10, 20, 270.0f},
      {"left", 20, 10, 10, 10, 180.0f},          {"up", 10, 20, 10, 10, 90.0f},
      {"down right", 0, 0, 5, 5, 315.0f},        {"down left", 5, 0, 0, 5, 225.0f},
      {"up left", 5, 5, 0, 0, 135.0f},           {"3-4-5 up right", 10, 20, 13, 16, 53.130102f},
      {"zero length gives 0", 3, 3, 3, 3, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(SegmentAngle(row.x1, row.y1, row.x2, row.y2), row.degrees, 1e-4);
  }
}

TEST(GeometryTest, DistanceToLine) {
  struct Row {
    const char* name;
    double x1, y1, x2, y2, px, py;
    double expected;
  };
  const std::vector<Row> rows = {
      {"on the extension past the end", 0, 0, 10, 0, 20, 0, 0.0},
      {"on the extension before the start", 0, 0, 10, 0, -5, 0, 0.0},
      {"beside the segment", 0, 0, 10, 0, 5, 3, 3.0},
      // Measured to the infinite line, not to the end point (which is ~10.8).
      {"beside the extension", 0, 0, 10, 0, 20, 4, 4.0},
      {"diagonal", 0, 0, 3, 4, 4, -3, 5.0},
      {"zero length: distance to the point", 2, 2, 2, 2, 5, 6, 5.0},
  };
  CCutPoints cut;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    double distance = -1.0;
    EXPECT_EQ(cut.DistanceToLine(row.x1, row.y1, row.x2, row.y2, row.px, row.py, distance), 1);
    EXPECT_NEAR(distance, row.expected, 1e-9);
  }
}

}  // namespace
