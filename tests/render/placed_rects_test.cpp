// The grid of claimed rectangles against a plain search over all of them.
#include "render/placed_rects.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// What the grid must answer: a rectangle is left out when it shares area
// with any rectangle claimed before it.
std::vector<platform::RectI> PlaceLinearly(const std::vector<platform::RectI>& candidates) {
  std::vector<platform::RectI> placed;
  for (const platform::RectI& c : candidates) {
    bool free = true;
    for (const platform::RectI& p : placed) {
      if (RectsIntersect(p, c)) {
        free = false;
        break;
      }
    }
    if (free) placed.push_back(c);
  }
  return placed;
}

std::vector<platform::RectI> PlaceWithGrid(const std::vector<platform::RectI>& candidates) {
  CPlacedRects grid;
  for (const platform::RectI& c : candidates) {
    if (!grid.Intersects(c)) grid.Add(c);
  }
  return grid.Rects();
}

bool Same(const std::vector<platform::RectI>& a, const std::vector<platform::RectI>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Left != b[i].Left || a[i].Top != b[i].Top || a[i].Right != b[i].Right || a[i].Bottom != b[i].Bottom)
      return false;
  }
  return true;
}

}  // namespace

TEST(PlacedRects, IntersectionNeedsSharedArea) {
  const platform::RectI a{0, 0, 10, 10};
  EXPECT_TRUE(RectsIntersect(a, {9, 9, 20, 20}));
  EXPECT_FALSE(RectsIntersect(a, {10, 0, 20, 10}));  // touching edges share no area
  EXPECT_FALSE(RectsIntersect(a, {0, 10, 10, 20}));
  EXPECT_FALSE(RectsIntersect(a, {5, 5, 5, 8}));  // empty
  EXPECT_TRUE(RectsIntersect(a, {-100, -100, 100, 100}));
}

TEST(PlacedRects, GridPlacesTheSameRectanglesInTheSameOrderAsThePlainSearch) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 60; ++round) {
    // Dense sets: many candidates on a small area, so most are refused, with
    // a share of long, huge, far-away and empty rectangles.
    const int count = 200 + round * 50;
    const int extent = 200 + (round % 6) * 300;
    std::uniform_int_distribution<int> pos(-extent / 4, extent);
    std::uniform_int_distribution<int> size(0, 60);
    std::uniform_int_distribution<int> kind(0, 99);
    std::vector<platform::RectI> candidates;
    for (int i = 0; i < count; ++i) {
      int x = pos(random), y = pos(random);
      int w = size(random) + 1, h = size(random) / 3 + 1;
      const int k = kind(random);
      if (k < 3) w *= 40;  // a long name
      if (k == 3) {
        w = 5000;
        h = 3000;
        x -= 2500;
        y -= 1500;
      }  // a huge label
      if (k == 4) {
        x += 1 << 28;
        y -= 1 << 28;
      }                   // far away
      if (k == 5) w = 0;  // empty
      if (k == 6) {
        x = -x - 70000;
      }  // negative cells
      candidates.push_back({x, y, x + w, y + h});
    }
    const auto linear = PlaceLinearly(candidates);
    const auto grid = PlaceWithGrid(candidates);
    ASSERT_TRUE(Same(linear, grid)) << "round " << round << ": " << linear.size() << " vs " << grid.size();
  }
}

TEST(PlacedRects, ClearForgetsEverything) {
  CPlacedRects placed;
  placed.Add({0, 0, 100, 100});
  EXPECT_TRUE(placed.Intersects({50, 50, 60, 60}));
  placed.Clear();
  EXPECT_FALSE(placed.Intersects({50, 50, 60, 60}));
  EXPECT_TRUE(placed.Rects().empty());
}
