/*
 * Add files a rectangle's index under every grid cell it covers, or in a separate list when it
 * spans too many. Intersects finds candidates through the same cell arithmetic and then compares
 * exact coordinates, so sharing a cell alone is no hit.
 */
#include "render/placed_rects.h"

namespace {

struct CellRange {
  int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0 or y1 < y0
  int64_t Columns() const { return x1 - x0 + 1; }
  int64_t Rows() const { return y1 - y0 + 1; }
  bool Empty() const { return x1 < x0 || y1 < y0; }
};

CellRange CellsOf(const platform::RectI& r, int shift) {
  CellRange c;
  if (r.Right <= r.Left || r.Bottom <= r.Top) return c;
  c.x0 = static_cast<int64_t>(r.Left) >> shift;
  c.y0 = static_cast<int64_t>(r.Top) >> shift;
  // Right and Bottom are exclusive, so the last covered pixel decides: 0 to 64 stays in cell 0,
  // while 0 to 65 reaches cell 1.
  c.x1 = (static_cast<int64_t>(r.Right) - 1) >> shift;
  c.y1 = (static_cast<int64_t>(r.Bottom) - 1) >> shift;
  return c;
}

}  // namespace

bool CPlacedRects::Intersects(const platform::RectI& rect) const {
  const CellRange range = CellsOf(rect, kCellShift);
  if (range.Empty()) return false;
  // Large rectangles are listed in no cell, so they must be tested whichever way the cells are
  // searched below.
  for (int32_t i : large_) {
    if (RectsIntersect(rects_[static_cast<size_t>(i)], rect)) return true;
  }
  const auto hit = [&](const std::vector<int32_t>& list) {
    for (int32_t i : list) {
      if (RectsIntersect(rects_[static_cast<size_t>(i)], rect)) return true;
    }
    return false;
  };
  // A candidate wider than the occupied cells walks those cells instead.
  if (range.Columns() * range.Rows() > static_cast<int64_t>(cells_.size())) {
    for (const auto& [key, list] : cells_) {
      (void)key;
      if (hit(list)) return true;
    }
    return false;
  }
  for (int64_t cy = range.y0; cy <= range.y1; ++cy) {
    for (int64_t cx = range.x0; cx <= range.x1; ++cx) {
      const auto it = cells_.find(Key(cx, cy));
      if (it != cells_.end() && hit(it->second)) return true;
    }
  }
  return false;
}

void CPlacedRects::Add(const platform::RectI& rect) {
  const auto index = static_cast<int32_t>(rects_.size());
  rects_.push_back(rect);
  const CellRange range = CellsOf(rect, kCellShift);
  if (range.Empty()) return;  // shares no area with anything
  // One long side is enough: 17 columns by 1 row goes to large_, while 16 by 16 is still filed
  // under 256 cells.
  if (range.Columns() > kMaxCellsPerAxis || range.Rows() > kMaxCellsPerAxis) {
    large_.push_back(index);
    return;
  }
  for (int64_t cy = range.y0; cy <= range.y1; ++cy) {
    for (int64_t cx = range.x0; cx <= range.x1; ++cx) cells_[Key(cx, cy)].push_back(index);
  }
}

void CPlacedRects::Clear() {
  rects_.clear();
  cells_.clear();
  large_.clear();
}
