#pragma once
// A uniform grid over the positions of a record list, so that a drawing of a
// small part of a large list visits only the records near it, still in list
// order. Made from a list once and kept while the list's stamp stays.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

class PointGrid {
public:
  // Files the records (anything with int32 `Lon` and `Lat`) by cell.
  template <typename List>
  void Build(const List& list);

  // The positions in the list, ascending, of every record whose cell meets
  // the box (10^-7 degree, bounds included), replacing `out`; a superset of
  // the records inside it. False when the box takes in so much of the list
  // that walking the whole list costs less; `out` is then left empty.
  bool Candidates(int64_t minLon, int64_t minLat, int64_t maxLon, int64_t maxLat, std::vector<uint32_t>& out) const;

  uint64_t Stamp = 0;    // the list's stamp when the grid was made
  std::size_t Size = 0;  // records filed

private:
  int32_t CellX(int64_t lon) const;
  int32_t CellY(int64_t lat) const;

  int64_t minLon_ = 0, minLat_ = 0, maxLon_ = -1, maxLat_ = -1;
  int32_t columns_ = 0, rows_ = 0;
  std::vector<uint32_t> starts_;   // per cell, row by row, its first entry in records_; one more at the end
  std::vector<uint32_t> records_;  // list positions, ascending within a cell
};

template <typename List>
void PointGrid::Build(const List& list) {
  Size = list.size();
  starts_.clear();
  records_.clear();
  columns_ = rows_ = 0;
  if (list.empty() || list.size() > UINT32_MAX) return;
  minLon_ = minLat_ = INT64_MAX;
  maxLon_ = maxLat_ = INT64_MIN;
  for (const auto* record : list) {
    minLon_ = std::min<int64_t>(minLon_, record->Lon);
    maxLon_ = std::max<int64_t>(maxLon_, record->Lon);
    minLat_ = std::min<int64_t>(minLat_, record->Lat);
    maxLat_ = std::max<int64_t>(maxLat_, record->Lat);
  }
  // About four records per cell where they spread evenly.
  const auto side = static_cast<int32_t>(std::sqrt(static_cast<double>(list.size()) / 4.0));
  columns_ = rows_ = std::clamp(side, 1, 1024);
  starts_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_) + 1, 0);
  std::vector<uint32_t> cellOf(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto cell = static_cast<uint32_t>(CellY(list[i]->Lat) * columns_ + CellX(list[i]->Lon));
    cellOf[i] = cell;
    ++starts_[cell + 1];
  }
  for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
  records_.resize(list.size());
  std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
  for (std::size_t i = 0; i < list.size(); ++i) records_[next[cellOf[i]]++] = static_cast<uint32_t>(i);
}
