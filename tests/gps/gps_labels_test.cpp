// Placement of the point numbers: the rules on small cases, and the grid
// against a plain search through every reserved box on random point sets.
#include "gps/gps_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The rules written out the plain way: every test looks at every reserved box.
std::vector<GpsLabel> PlainPlacement(const std::vector<PixelPointF>& at, const std::vector<uint8_t>& passes,
                                     int32_t first, int32_t end) {
  std::vector<GpsLabel> out;
  std::vector<GpsLabelBox> reserved;
  const size_t n = at.size();
  if (n == 0) return out;
  // A number is centred 17 px below its point.
  auto centre = [&](size_t k) { return PixelPointF{at[k].X, at[k].Y + 17.0f}; };
  // Numbers count down to 1 at the last point: in the range 10 to 13, point 10 gets 3 and point 12
  // gets 1.
  auto number = [&](size_t k) { return end - (first + static_cast<int32_t>(k)); };
  auto hits = [&](const GpsLabelBox& box) {
    for (const GpsLabelBox& r : reserved) {
      if (BoxesOverlap(r, box)) return true;
    }
    return false;
  };
  // Reserved before the filter is looked at, so a hidden first point still keeps other numbers
  // away from its place.
  reserved.push_back(LabelBox(centre(0), DigitCount(number(0))));
  bool skipLast = false;
  if (passes[0]) {
    // The last point is tested with a digit count of 0, although it reserves its box with 1. With
    // a single point, first and last coincide, the test hits, and the label is not added twice.
    skipLast = hits(LabelBox(centre(n - 1), 0));
    out.push_back({first, number(0), centre(0)});
  }
  if (!skipLast && passes[n - 1]) {
    reserved.push_back(LabelBox(centre(n - 1), 1));
    out.push_back({first + static_cast<int32_t>(n - 1), 1, centre(n - 1)});
  }
  // The first and last points come round again here. Their own reserved boxes normally turn them
  // away, so they need no special case.
  for (size_t k = 0; k < n; ++k) {
    if (!passes[k]) continue;
    const GpsLabelBox box = LabelBox(centre(k), DigitCount(number(k)));
    if (hits(box)) continue;
    reserved.push_back(box);
    out.push_back({first + static_cast<int32_t>(k), number(k), centre(k)});
  }
  return out;
}

std::vector<int32_t> Numbers(const std::vector<GpsLabel>& labels) {
  std::vector<int32_t> out;
  out.reserve(labels.size());
  for (const GpsLabel& l : labels) out.push_back(l.Number);
  return out;
}

TEST(GpsLabels, RulesOnSmallRanges) {
  struct Case {
    const char* what;
    std::vector<PixelPointF> at;
    std::vector<uint8_t> passes;
    std::vector<int32_t> numbers;  // in drawing order
  };
  // A one-digit box reaches 20 px to each side and 16 px up and down. Points 40 px apart in a row
  // or 32 px apart in a column therefore only touch, and touching is no overlap.
  const Case cases[] = {
      {"one point: its only label is 1", {{100, 100}}, {1}, {1}},
      {"three apart: first, last, then the middle", {{0, 0}, {200, 0}, {400, 0}}, {1, 1, 1}, {3, 1, 2}},
      {"three close: the middle loses", {{0, 0}, {20, 0}, {40, 0}}, {1, 1, 1}, {3, 1}},
      {"last under the first: no label 1", {{0, 0}, {300, 0}, {10, 5}}, {1, 1, 1}, {3, 2}},
      // The first point's box is reserved although it is filtered out, and
      // then the last is not tested against it.
      {"first filtered out", {{0, 0}, {20, 0}, {10, 5}}, {0, 1, 1}, {1}},
      {"last filtered out", {{0, 0}, {200, 0}, {400, 0}}, {1, 1, 0}, {3, 2}},
      // Boxes of 3 and 2 (one char: ±20) are 40 apart and only touch.
      {"touching boxes both drawn", {{0, 0}, {40, 0}, {400, 0}}, {1, 1, 1}, {3, 1, 2}},
      {"one pixel closer overlaps", {{0, 0}, {39, 0}, {400, 0}}, {1, 1, 1}, {3, 1}},
      {"stacked 32 px apart", {{0, 0}, {0, 32}, {0, 64}}, {1, 1, 1}, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<int32_t>(c.at.size());
    // Starting the range at 10 shows that numbers depend on the distance to its end and not on the
    // index itself.
    EXPECT_EQ(Numbers(PlaceGpsLabels(c.at, c.passes, 10, 10 + n)), c.numbers) << c.what;
  }
  EXPECT_TRUE(PlaceGpsLabels({}, {}, 0, 0).empty());
}

TEST(GpsLabels, BoxesAndTruncation) {
  EXPECT_EQ(TruncatePixel(1.9f), 1);
  EXPECT_EQ(TruncatePixel(-1.9f), -1);
  // The largest float below 2^31, and so the last value that still converts; anything beyond the
  // range, and NaN, gives the smallest int32_t.
  EXPECT_EQ(TruncatePixel(2147483520.0f), 2147483520);
  EXPECT_EQ(TruncatePixel(3.0e9f), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncatePixel(-3.0e9f), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncatePixel(std::nanf("")), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(DigitCount(1), 1);
  EXPECT_EQ(DigitCount(10), 2);
  EXPECT_EQ(DigitCount(1000000), 7);
  // The centre is truncated to (100, 50) before the extents are applied. Three digits give 28 px
  // to each side against 20 px for one, so each further digit adds 4 px.
  const GpsLabelBox box = LabelBox({100.7f, 50.2f}, 3);
  EXPECT_EQ(box.Left, 100 - 28);
  EXPECT_EQ(box.Right, 100 + 28);
  EXPECT_EQ(box.Top, 50 - 16);
  EXPECT_EQ(box.Bottom, 50 + 16);
}

TEST(GpsLabels, GridGivesThePlainResultOnRandomSets) {
  // A fixed seed keeps a failure repeatable.
  std::mt19937 random(20261215);
  struct Shape {
    const char* what;
    int points;
    float spread;  // [px]
  };
  const Shape shapes[] = {{"dense", 20000, 300.0f},
                          {"sparse", 3000, 20000.0f},
                          {"screen", 5000, 1900.0f},
                          {"tiny", 7, 60.0f},
                          {"clustered", 4000, 5.0f}};
  for (const Shape& shape : shapes) {
    for (int round = 0; round < 3; ++round) {
      // Coordinates run to both sides of zero, so "dense" puts 20000 points into a square of 600
      // px, and the grid also has to cope with negative cells.
      std::uniform_real_distribution<float> coord(-shape.spread, shape.spread);
      // Round 0 lets each point pass; the later rounds hide about 30 percent, which also reaches
      // the rules for a hidden first or last point.
      std::bernoulli_distribution pass(round == 0 ? 1.0 : 0.7);
      std::vector<PixelPointF> at;
      std::vector<uint8_t> passes;
      for (int i = 0; i < shape.points; ++i) {
        at.push_back({coord(random), coord(random)});
        passes.push_back(pass(random) ? 1 : 0);
      }
      // A few far-off points whose pixels the 32-bit range cannot hold.
      if (round == 2) {
        at[at.size() / 2] = {5.0e9f, -5.0e9f};
        at[at.size() / 3] = {-4.0e9f, 1.0e9f};
      }
      // The range is as long as the point set, so 20000 points get numbers of one to five digits
      // and boxes of different widths.
      const int32_t first = 1000, end = first + shape.points;
      const std::vector<GpsLabel> grid = PlaceGpsLabels(at, passes, first, end);
      const std::vector<GpsLabel> plain = PlainPlacement(at, passes, first, end);
      // Must stop the test on a difference, because the loop below indexes both lists by the size
      // of one.
      ASSERT_EQ(grid.size(), plain.size()) << shape.what << " round " << round;
      for (size_t k = 0; k < grid.size(); ++k) {
        // Comparing position by position also checks the drawing order.
        ASSERT_EQ(grid[k].Index, plain[k].Index) << shape.what << " label " << k;
        ASSERT_EQ(grid[k].Number, plain[k].Number);
      }
    }
  }
}

}  // namespace
