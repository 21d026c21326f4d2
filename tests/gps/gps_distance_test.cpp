/*
 * Checks the two lengths of a route, one from odometer readings and one from straight lines
 * between positions, then the status text built from them and the hit test for the segment under
 * the mouse. The tests add points to a fixture, rebuild the day list and pass the main engine to
 * the function under test. The selection is set on the GPS layer's data, so the calls have to
 * reach it through that engine.
 */
#include "gps/gps_distance.h"

#include "gps/gps_filters.h"
#include "gps/gps_load.h"
#include "tests/gps/gps_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Coordinates are whole numbers of 1e-7 degree; 90 * kDegree is 900000000 and still fits into
// int32_t.
constexpr int32_t kDegree = 10000000;
// One degree of arc on the 6378.388 km sphere with pi in single precision.
const double kKmPerDegree = 6378.388 * 3.1415927410125732 / 180.0;

struct Track : GpsFixture {
  // Call after the last Add, because the day list is built from the points present at that moment.
  // A driver list set earlier is kept.
  void Done() {
    if (gps->Drivers.empty()) Drivers({"alle Fahrer"});
    RebuildDayList(*gps);
  }
};

TEST(GpsDistance, OdometerAndStraightLine) {
  const struct {
    const char* what;
    // lat [deg], km, user, driver per point
    std::vector<std::tuple<int, const char*, int, const char*>> points;
    int32_t driver;  // selected in the list
    double odometer, straight;
  } cases[] = {
      {"three readings", {{0, "1200", 0, "A"}, {1, "1150", 0, "A"}, {2, "1100", 0, "A"}}, 0, 100, 2 * kKmPerDegree},
      {"user position passed over",
       {{0, "1200", 0, "A"}, {3, "", 1, "A"}, {1, "1150", 0, "A"}, {2, "1100", 0, "A"}},
       0,
       100,
       3 * kKmPerDegree + 2 * kKmPerDegree + kKmPerDegree},
      {"rising readings are negative", {{0, "10", 0, "A"}, {0, "25", 0, "A"}}, 0, -15, 0},
      {"same spot", {{5, "7", 0, "A"}, {5, "7", 0, "A"}, {5, "7", 0, "A"}}, 0, 0, 0},
      {"steps of other drivers count 0",
       {{0, "300", 0, "A"}, {1, "200", 0, "B"}, {2, "150", 0, "B"}, {3, "100", 0, "A"}},
       2,
       50 + 50,
       2 * kKmPerDegree},
      {"one point", {{0, "5", 0, "A"}}, 0, 0, 0},
      {"user position last", {{0, "9", 0, "A"}, {1, "", 1, "A"}}, 0, 0, kKmPerDegree},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Track t;
    for (const auto& [lat, km, user, driver] : c.points) t.Add(0, lat * kDegree, "01.01.2024", driver, km, user);
    t.Drivers({"alle Fahrer", "A", "B"});
    t.Done();
    t.gps->SelectedDriver = c.driver;
    // A step belongs to the driver of the point it starts from: with B selected, 200 to 150 and
    // 150 to 100 count 50 each, while 300 to 200 starts at A and counts 0. A user position is
    // skipped by the odometer, which goes from 1200 to 1150, but the straight line makes the
    // detour of 3 + 2 + 1 degrees.
    const RouteKm km = RouteDistances(t.main);
    EXPECT_DOUBLE_EQ(km.Odometer, c.odometer);
    EXPECT_NEAR(km.StraightLine, c.straight, 1e-9);
  }
}

TEST(GpsDistance, FollowsTheDaySelectionAndTheMainSpan) {
  Track t;
  // Days A, B and C get two points each, and neighbours are 1 km and one degree apart. The
  // expected odometer is therefore also the number of steps: day 1 with span 1 covers points 0 to
  // 3, which makes 3.
  for (int i = 0; i < 6; ++i) t.Add(0, i * kDegree, i < 2 ? "A" : i < 4 ? "B" : "C", "", std::to_string(100 - i));
  t.Done();
  const struct {
    int32_t day, mainSpan;
    double odometer;
  } cases[] = {{0, 1, 5}, {1, 0, 1}, {1, 1, 3}, {2, 13, 3}, {3, 0, 1}, {9, 0, 5}, {2, -4, 1}};
  // Day 9 is not in the list and yields the whole route of 5 steps; the span -4 counts like 0.
  for (const auto& c : cases) {
    t.gps->SelectedDay = c.day;
    t.gps->DaySpan = 99;  // the layer's copy is not the one read here
    GpsDataOf(t.main).DaySpan = c.mainSpan;
    const RouteKm km = RouteDistances(t.main);
    EXPECT_DOUBLE_EQ(km.Odometer, c.odometer) << "day " << c.day << " span " << c.mainSpan;
    EXPECT_NEAR(km.StraightLine, c.odometer * kKmPerDegree, 1e-9);
  }
}

TEST(GpsDistance, StatusText) {
  Track t;
  EXPECT_EQ(UpdateRouteStatus(t.main), "Bereit.");  // no data at all
  t.Add(0, 0, "d", "", "1200");
  t.Done();
  EXPECT_EQ(UpdateRouteStatus(t.main), "Bereit.");
  t.Add(0, kDegree, "d", "", "1150");
  t.Add(0, 2 * kDegree, "d", "", "1100");
  t.Done();
  EXPECT_EQ(UpdateRouteStatus(t.main), "Strecke Original: 100.00 km (Luftlinie: 222.65 km)");
}

TEST(GpsDistance, SegmentHitBand) {
  Track t;
  t.main.AreaWidth = 400;
  t.main.AreaHeight = 200;
  t.main.ViewRect = DefaultWorldRect();
  t.Add(0, 0, "d");
  t.Add(90 * kDegree, 0, "d");
  t.Done();
  const ClientRect map{0, 0, 400, 200};
  const PixelPointF a = WorldToScreen(DrawArea{0, 0, 400, 200}, t.main.ViewRect, 0, 0);
  const PixelPointF b = WorldToScreen(DrawArea{0, 0, 400, 200}, t.main.ViewRect, 90.0 * kDegree, 0);
  // Both ends must lie on one whole pixel row, or the offsets of 10 and 11 below would not be
  // exact distances from the line.
  ASSERT_EQ(a.Y, b.Y);
  ASSERT_EQ(a.Y, std::round(a.Y));
  const int mid = static_cast<int>((a.X + b.X) / 2);
  const int y = static_cast<int>(a.Y);
  const int beyond = static_cast<int>(b.X) + 2;
  const struct {
    int x, y;
    int32_t hit;
  } cases[] = {{mid, y, 0},
               {mid, y + 10, 0},
               {mid, y - 10, 0},
               {mid, y + 11, -1},
               {mid, y - 11, -1},
               {beyond, y, -1},
               {static_cast<int>(a.X) - 2, y, -1},
               {static_cast<int>(b.X), y, 0}};
  for (const auto& c : cases) EXPECT_EQ(SegmentHitTest(t.main, map, {c.x, c.y}), c.hit) << c.x << "," << c.y;

  t.gps->SelectedDay = 5;  // no such day: no segment counts
  EXPECT_EQ(SegmentHitTest(t.main, map, {mid, y}), -1);
  // Back to a valid selection, so that the next miss comes from the single point and not from the
  // day.
  t.gps->SelectedDay = 0;
  t.gps->GpsPoints.pop_back();  // a single point has no segment
  EXPECT_EQ(SegmentHitTest(t.main, map, {mid, y}), -1);
}

}  // namespace
