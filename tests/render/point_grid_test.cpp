// The grid of a record list: what a box query returns against a plain walk.
#include "mapdata/record_list.h"
#include "render/point_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Point {
  int32_t Lon = 0;
  int32_t Lat = 0;
};

// Keeps the order of the vector, so index i means the same point in both.
CRecordList<Point> MakeList(const std::vector<Point>& points) {
  CRecordList<Point> list;
  for (const Point& p : points) list.Emplace() = p;
  return list;
}

// Bounds are inclusive, and a box with a minimum above its maximum holds nothing. 64 bits let a
// box reach beyond the int32_t range of the points.
struct Box {
  int64_t MinLon, MinLat, MaxLon, MaxLat;
  bool Holds(const Point& p) const { return p.Lon >= MinLon && p.Lon <= MaxLon && p.Lat >= MinLat && p.Lat <= MaxLat; }
};

// Every record inside the box is among the candidates, which ascend without
// repeats.
void ExpectCandidatesCover(const CRecordList<Point>& list, const PointGrid& grid, const Box& box) {
  // Starts with a stale entry, so a query that fails to empty the vector is noticed: 7 is no valid
  // index in the list of one point.
  std::vector<uint32_t> out{7};
  // False means the grid declines and the caller should walk the whole list; that is a valid
  // answer, so only the emptied vector is checked then.
  const bool answered = grid.Candidates(box.MinLon, box.MinLat, box.MaxLon, box.MaxLat, out);
  if (!answered) {
    EXPECT_TRUE(out.empty());
    return;
  }
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
  // Finds every repeat only because the indices are sorted, as the binary search below also needs.
  EXPECT_EQ(std::adjacent_find(out.begin(), out.end()), out.end());
  // One direction only: each record in the box must be named, but candidates outside it are
  // allowed, so callers still have to test positions.
  for (size_t i = 0; i < list.size(); ++i) {
    if (box.Holds(*list[i])) {
      EXPECT_TRUE(std::binary_search(out.begin(), out.end(), static_cast<uint32_t>(i)))
          << "record " << i << " at " << list[i]->Lon << "," << list[i]->Lat << " missing";
    }
  }
  for (const uint32_t i : out) ASSERT_LT(i, list.size());
}

}  // namespace

TEST(PointGrid, CandidatesHoldEveryRecordOfTheBoxInListOrder) {
  std::mt19937 random(17);
  struct Shape {
    const char* Name;
    std::vector<Point> Points;
  };
  std::vector<Shape> shapes;
  {
    Shape s{"spread", {}};
    std::uniform_int_distribution<int32_t> lon(60000000, 150000000), lat(470000000, 550000000);
    for (int i = 0; i < 20000; ++i) s.Points.push_back({lon(random), lat(random)});
    shapes.push_back(s);
  }
  {
    // Towns: most records in a few small clusters, some far apart.
    Shape s{"clustered", {}};
    std::normal_distribution<double> near(0.0, 200000.0);
    const Point centres[] = {{86000000, 494000000}, {87000000, 494100000}, {134000000, 525000000}};
    for (int i = 0; i < 15000; ++i) {
      const Point& c = centres[i % 3];
      s.Points.push_back({c.Lon + static_cast<int32_t>(near(random)), c.Lat + static_cast<int32_t>(near(random))});
    }
    // Two lone points stretch the extent to 3600000000 units of longitude, more than an int32_t
    // holds, while the 15000 others crowd into three small spots.
    s.Points.push_back({-1800000000, -900000000});
    s.Points.push_back({1800000000, 900000000});
    shapes.push_back(s);
  }
  // All records at one position: the extent is zero in both directions, which a cell size derived
  // from it has to survive.
  shapes.push_back({"one spot", std::vector<Point>(5000, Point{10, -10})});
  shapes.push_back({"whole int range", {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 0}, {INT32_MAX, 0}}});
  shapes.push_back({"single", {{5, 5}}});

  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.Name);
    const CRecordList<Point> list = MakeList(shape.Points);
    PointGrid grid;
    grid.Build(list);
    EXPECT_EQ(grid.Size, list.size());
    // The bounds are quartered so that even maximum minus minimum stays within int64_t.
    std::vector<Box> boxes = {
        {INT64_MIN / 4, INT64_MIN / 4, INT64_MAX / 4, INT64_MAX / 4},  // everything
        {10, -10, 10, -10},                                            // one point, bounds included
        {200000000, 0, 300000000, 100000000},                          // off the records
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {5, 5, 4, 4},  // empty box
    };
    // The upper bound is inclusive, hence the - 1, and a shape must have at least one point.
    std::uniform_int_distribution<size_t> pick(0, shape.Points.size() - 1);
    std::uniform_int_distribution<int64_t> size(0, 3000000);
    for (int i = 0; i < 200; ++i) {
      const Point& p = shape.Points[pick(random)];
      const int64_t w = size(random);
      const int64_t h = size(random) / 2;
      // w and h are 64-bit, so the sums are too and do not overflow at INT32_MIN or INT32_MAX.
      // Each of these boxes holds at least the point it was built around.
      boxes.push_back({p.Lon - w, p.Lat - h, p.Lon + w, p.Lat + h});
    }
    for (const Box& box : boxes) ExpectCandidatesCover(list, grid, box);
  }
}

TEST(PointGrid, ASmallBoxOfALargeListVisitsFewRecords) {
  // 160000 points, 10000 units apart. The small box spans columns and rows 100 to 110, 11 x 11 =
  // 121 points with its bounds included. The large one takes 301 x 301 = 90601, over half of the
  // list.
  std::vector<Point> points;
  for (int32_t y = 0; y < 400; ++y) {
    for (int32_t x = 0; x < 400; ++x) points.push_back({x * 10000, y * 10000});
  }
  const CRecordList<Point> list = MakeList(points);
  PointGrid grid;
  grid.Build(list);
  std::vector<uint32_t> out;
  ASSERT_TRUE(grid.Candidates(1000000, 1000000, 1100000, 1100000, out));
  EXPECT_GE(out.size(), 11u * 11u);
  EXPECT_LT(out.size(), 400u);                                 // the box's cells, not the list
  EXPECT_FALSE(grid.Candidates(0, 0, 3000000, 3000000, out));  // most of the list: walk it whole
}

// A stamp identifies one state of one list: reading leaves it alone, while adding, clearing or
// moving out changes it. It is no hash of the content, since b holds the same points as a under
// another stamp.
TEST(RecordList, StampChangesWithTheContentAndMovesWithIt) {
  CRecordList<Point> a;
  const uint64_t empty = a.Stamp();
  EXPECT_NE(empty, 0u);
  EXPECT_EQ(a.Stamp(), empty);
  a.Emplace() = {1, 2};
  const uint64_t one = a.Stamp();
  EXPECT_NE(one, empty);
  a.push_back(std::make_unique<Point>(Point{3, 4}));
  const uint64_t two = a.Stamp();
  EXPECT_NE(two, one);

  CRecordList<Point> b;
  b.Emplace() = {1, 2};
  b.Emplace() = {3, 4};
  EXPECT_NE(b.Stamp(), two);  // equal lists made apart are not taken for one another

  // The stamp travels with the records, so anything remembered under it still fits c, while a must
  // take a different one.
  CRecordList<Point> c = std::move(a);
  EXPECT_EQ(c.Stamp(), two);
  EXPECT_EQ(c.size(), 2u);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the moved-from list is reusable
  EXPECT_NE(a.Stamp(), two);
  a.Emplace() = {9, 9};  // and can be filled again
  EXPECT_EQ(a.size(), 1u);

  // The target gives up its old stamp along with its old records, although the new ones are equal
  // in value.
  c = std::move(b);
  EXPECT_NE(c.Stamp(), two);
  c.clear();
  EXPECT_TRUE(c.empty());
  EXPECT_NE(c.Stamp(), two);
}
