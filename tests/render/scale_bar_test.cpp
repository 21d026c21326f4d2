// The scale bar's length: the 1-2-5 series, the centre latitude, the limits.
#include "render/scale_bar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Metres of one degree of longitude at the equator on the distances' sphere.
const double kMetresPerDegree = 6378388.0 * std::acos(-1.0) / 180.0;

// Takes longitude first, but the rectangle's constructor wants lower latitude, lower longitude,
// upper longitude, upper latitude. Values are degrees × 10^7, so a span of 2000000 is 0.2°.
COSMRect64 ViewAround(int64_t lon, int64_t lat, int64_t lonSpan, int64_t latSpan) {
  return COSMRect64(lat - latSpan / 2, lon - lonSpan / 2, lon + lonSpan / 2, lat + latSpan / 2);
}

}  // namespace

// Each row's length is the largest step of the 1-2-5 series whose bar still fits the room. The
// expected scale is worked out here independently, so a wrong projection shows in the pixel check
// even when the rounded length happens to match.
TEST(ScaleBar, PicksTheLongestRoundLengthThatFits) {
  const ::DrawArea area{0.0f, 0.0f, 1000.0f, 500.0f};
  struct Row {
    const char* what;
    COSMRect64 view;
    float maxPixels;
    int64_t metres;
    const char* text;
    double metresPerPixel;  // expected scale along the centre parallel
  };
  // About 22.26 m per pixel. 200 pixels then hold 4453 m, so 2 km fits (90 pixels) and 5 km does
  // not (225). 60 pixels hold 1336 m and give 1 km; 40 hold 891 m and give 500 m.
  const double equator = 0.2 * kMetresPerDegree / 1000.0;  // 0.2° over the whole width
  const Row rows[] = {
      {"0.2 deg at the equator", ViewAround(0, 0, 2000000, 1000000), 200.0f, 2000, "2 km", equator},
      // Stretched by 1/cos 60°: the span covers half the width at half the metres.
      {"same spans at 60 deg N", ViewAround(0, 600000000, 2000000, 1000000), 200.0f, 2000, "2 km", equator},
      {"same spans at 60 deg S", ViewAround(0, -600000000, 2000000, 1000000), 200.0f, 2000, "2 km", equator},
      {"whole world", DefaultWorldRect(), 200.0f, 5000000, "5.000 km", 360.0 * kMetresPerDegree / 1000.0},
      {"smallest zoom", ViewAround(100000000, 0, 2000, 1000), 200.0f, 2, "2 m", 0.0002 * kMetresPerDegree / 1000.0},
      {"short room", ViewAround(0, 0, 2000000, 1000000), 60.0f, 1000, "1 km", equator},
      {"tiny room", ViewAround(0, 0, 2000000, 1000000), 40.0f, 500, "500 m", equator},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ScaleBarLength length = ScaleBarFor(area, row.view, row.maxPixels);
    EXPECT_EQ(length.Metres, row.metres);
    EXPECT_EQ(length.Text, row.text);
    EXPECT_NEAR(length.Pixels, static_cast<double>(row.metres) / row.metresPerPixel, 0.5);
    EXPECT_LE(length.Pixels, row.maxPixels);
  }
}

// The returned bar length, about 89.8 pixels, is fed back as the room. The comparison must include
// equality, or the same bar would no longer fit its own length; a hundredth of a pixel less drops
// to the next lower step, 1 km.
TEST(ScaleBar, ALengthExactlyAtTheLimitFitsAndOneBelowDoesNot) {
  const ::DrawArea area{0.0f, 0.0f, 1000.0f, 500.0f};
  const COSMRect64 view = ViewAround(0, 0, 2000000, 1000000);
  const ScaleBarLength two = ScaleBarFor(area, view, 200.0f);
  ASSERT_EQ(two.Metres, 2000);
  EXPECT_EQ(ScaleBarFor(area, view, two.Pixels).Metres, 2000);
  EXPECT_EQ(ScaleBarFor(area, view, two.Pixels - 0.01f).Metres, 1000);
}

// Zero metres means no bar.
TEST(ScaleBar, NoBarWithoutAScale) {
  const ::DrawArea area{0.0f, 0.0f, 1000.0f, 500.0f};
  struct Row {
    const char* what;
    ::DrawArea area;
    COSMRect64 view;
    float maxPixels;
  };
  // In the row for 1 m, the scale is about 0.0223 m per pixel, so even the shortest bar needs 45
  // pixels and 40 are given. At the pole the cosine of the centre latitude is zero, which leaves
  // no usable length along the parallel.
  const Row rows[] = {
      {"unset view", area, COSMRect64(), 200.0f},
      {"inverted view", area, COSMRect64(10, 10, 0, 0), 200.0f},
      {"no area height", ::DrawArea{0.0f, 0.0f, 1000.0f, 0.0f}, ViewAround(0, 0, 2000000, 1000000), 200.0f},
      {"no room", area, ViewAround(0, 0, 2000000, 1000000), 0.0f},
      {"1 m longer than the room", area, ViewAround(0, 0, 2000, 1000), 40.0f},
      {"centre at the pole", area, ViewAround(0, 900000000, 2000000, 1000000), 200.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ScaleBarLength length = ScaleBarFor(row.area, row.view, row.maxPixels);
    EXPECT_EQ(length.Metres, 0);
    EXPECT_EQ(length.Text, "");
  }
}

TEST(ScaleBar, TextInMetresThenWholeKilometres) {
  struct Row {
    int64_t metres;
    const char* text;
  };
  // The unit changes at 1000 m. The dot groups thousands and is no decimal point: 1000000 m is one
  // thousand kilometres.
  const Row rows[] = {{1, "1 m"},         {500, "500 m"},        {1000, "1 km"},         {20000, "20 km"},
                      {500000, "500 km"}, {1000000, "1.000 km"}, {10000000, "10.000 km"}};
  for (const Row& row : rows) EXPECT_EQ(ScaleBarText(row.metres), row.text) << row.metres;
}

TEST(ScaleBar, RoomIsAFifthOfTheWidthWithinLimits) {
  struct Row {
    float width, room;
  };
  // 100 / 5 = 20 is raised to 60, and 1920 / 5 = 384 is cut to 200; widths of 300 and 1000 meet
  // the limits exactly.
  const Row rows[] = {{100.0f, 60.0f}, {300.0f, 60.0f}, {500.0f, 100.0f}, {1000.0f, 200.0f}, {1920.0f, 200.0f}};
  for (const Row& row : rows) EXPECT_EQ(ScaleBarMaxPixels(row.width), row.room) << row.width;
}
