/*
 * Answers box queries on the grid that Build fills. Both place longitudes and latitudes with CellX
 * and CellY, so a record inside the box falls within the visited cell range.
 */
#include "render/point_grid.h"

int32_t PointGrid::CellX(int64_t lon) const {
  // Values beyond the records' extent go to the border column, so a box reaching past it still
  // gives valid indices.
  if (lon <= minLon_) return 0;
  if (lon >= maxLon_) return columns_ - 1;
  return static_cast<int32_t>((lon - minLon_) * columns_ / (maxLon_ - minLon_ + 1));
}

int32_t PointGrid::CellY(int64_t lat) const {
  if (lat <= minLat_) return 0;
  if (lat >= maxLat_) return rows_ - 1;
  return static_cast<int32_t>((lat - minLat_) * rows_ / (maxLat_ - minLat_ + 1));
}

bool PointGrid::Candidates(int64_t minLon, int64_t minLat, int64_t maxLon, int64_t maxLat,
                           std::vector<uint32_t>& out) const {
  out.clear();
  if (columns_ == 0 || minLon > maxLon || minLat > maxLat) return true;
  if (maxLon < minLon_ || minLon > maxLon_ || maxLat < minLat_ || minLat > maxLat_) return true;
  const int32_t x0 = CellX(minLon);
  const int32_t x1 = CellX(maxLon);
  const int32_t y0 = CellY(minLat);
  const int32_t y1 = CellY(maxLat);
  const auto rowAt = [this](int32_t y, int32_t x) { return static_cast<std::size_t>(y) * columns_ + x; };
  std::size_t count = 0;
  // Cells x0 to x1 of one row lie side by side in records_, so a single subtraction counts them.
  for (int32_t y = y0; y <= y1; ++y) count += starts_[rowAt(y, x1) + 1] - starts_[rowAt(y, x0)];
  // Sorting a quarter of the list back into order costs about what a walk
  // over all of it does.
  if (count > records_.size() / 4) return false;
  out.reserve(count);
  for (int32_t y = y0; y <= y1; ++y) {
    out.insert(out.end(), records_.begin() + starts_[rowAt(y, x0)], records_.begin() + starts_[rowAt(y, x1) + 1]);
  }
  // Rows were copied one after another, which mixes list positions.
  std::sort(out.begin(), out.end());
  return true;
}
