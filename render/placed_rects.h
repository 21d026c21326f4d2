#pragma once
// The rectangles that names and shields of the places layer have claimed,
// so that a later one that would overlap is left out.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/graphics.h"

// True when the two rectangles share interior area (right and bottom
// exclusive); an empty rectangle shares none.
inline bool RectsIntersect(const platform::RectI& a, const platform::RectI& b) {
  const int32_t left = a.Left > b.Left ? a.Left : b.Left;
  const int32_t right = a.Right < b.Right ? a.Right : b.Right;
  const int32_t top = a.Top > b.Top ? a.Top : b.Top;
  const int32_t bottom = a.Bottom < b.Bottom ? a.Bottom : b.Bottom;
  return left < right && top < bottom;
}

// The claimed rectangles in claiming order, with a hash grid of cells so that
// a test looks only at rectangles near the candidate. The answers are those
// of testing every claimed rectangle.
class CPlacedRects {
public:
  // True when the rectangle intersects any claimed one.
  bool Intersects(const platform::RectI& rect) const;

  // Claims a rectangle (appended after all earlier ones).
  void Add(const platform::RectI& rect);

  const std::vector<platform::RectI>& Rects() const { return rects_; }
  void Clear();

private:
  static constexpr int kCellShift = 6;             // cells of 64 px
  static constexpr int64_t kMaxCellsPerAxis = 16;  // wider rectangles go to the list of large ones

  static uint64_t Key(int64_t cx, int64_t cy) {
    return (static_cast<uint64_t>(cx) << 32) ^ (static_cast<uint64_t>(cy) & 0xFFFFFFFFull);
  }

  std::vector<platform::RectI> rects_;
  std::unordered_map<uint64_t, std::vector<int32_t>> cells_;
  std::vector<int32_t> large_;  // rectangles spanning too many cells to be listed per cell
};
