/*
 * Turns clicks on the map into edits of GPS records: adding, picking, moving and deleting
 * locations and user positions, and inserting positions into a track. Hits are tested in pixels by
 * projecting records onto the drawing area, while new coordinates come from projecting the click
 * back to the world. Selection indices in CGpsEngineData carry state from one click to the next:
 * PickForMove comes before MoveSelectionTo, SelectSegmentAt before InsertPositionAt, and
 * ChangeRoute needs a selected location and a selected point in the same layer. Edits of records
 * are followed by RebuildDayList.
 */
#include "locations/location_tools.h"

#include "gps/gps_distance.h"
#include "gps/gps_load.h"
#include "render/layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

namespace {

// Where pointer and items meet: the pointer moved into the drawing area and
// the projection of the main engine's view onto that area.
struct ToolView {
  ToolView(const CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point)
      : projection(DrawArea{0.0f, 0.0f, mainEngine.AreaWidth, mainEngine.AreaHeight}, mainEngine.ViewRect) {
    // Must run before the pointer is read, since it shifts the point in place; the point is a
    // by-value copy, so the caller's coordinates stay as they were.
    PointToArea(mapRect, point);
    pointer = PixelPointF{static_cast<float>(point.X), static_cast<float>(point.Y)};
  }
  bool Hits(const COSMGPS& item) const {
    return IsLocationHit(pointer, projection.Apply(static_cast<double>(item.Lon), static_cast<double>(item.Lat)));
  }
  ScreenProjection projection;
  PixelPointF pointer;
};

// The GPS data of every layer that has a day list, in layer order.
template <typename Visit>
void ForEachToolData(const CVUVErir& mainEngine, Visit visit) {
  for (const auto& layer : mainEngine.Layers) {
    if (!layer || !layer->Engine) continue;
    CGpsEngineData* data = FindGpsData(*layer->Engine);
    if (data != nullptr && !data->Days.empty()) {
      // The visitor returns false to end the walk, true to go on to the next layer.
      if (!visit(*data)) return;
    }
  }
}

// Only the exact text "1" marks a record as deleted; an empty or different flag leaves it live.
bool IsDeleted(const COSMGPS& record) { return record.DeleteFlag == "1"; }

// Records hold 32-bit coordinates; a click far outside the world (the view
// can be zoomed out without limit) is held at the largest value rather than
// wrapped round to the other side of the earth.
int32_t ToRecordUnits(int64_t world) {
  // Clamping happens in 64 bits, before the cast. At 10^7 units per degree, 300 degrees is
  // 3,000,000,000 and is held at 2,147,483,647; a bare cast would give -1,294,967,296, about
  // -129.5 degrees.
  return static_cast<int32_t>(
      std::clamp<int64_t>(world, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void MoveRecord(COSMGPS& record, const COSMPoint64& world) {
  record.Lon = ToRecordUnits(world.Lon);
  record.Lat = ToRecordUnits(world.Lat);
}

// Points [first, end) of the selected day entry alone; the span does not
// widen it, so a tool reaches only what the selected day shows at least.
void SelectedDayPoints(const CGpsEngineData& data, int64_t& first, int64_t& end) {
  // Without a valid selected day the range covers all points.
  const auto count = static_cast<int64_t>(data.GpsPoints.size());
  first = 0;
  end = count;
  if (IsValidIndex(data.SelectedDay, data.Days.size())) {
    const COSMGPS& day = *data.Days[static_cast<size_t>(data.SelectedDay)];
    // A day entry keeps the indices of its first and last point in Lon and Lat, not coordinates.
    // Lon 10 and Lat 19 give the half-open range [10, 20); with only 15 points the clamps below
    // cut it to [10, 15).
    first = day.Lon;
    end = static_cast<int64_t>(day.Lat) + 1;
  }
  first = std::clamp<int64_t>(first, 0, count);
  // The lower bound is first, not 0, so the range can become empty but never inverted.
  end = std::clamp<int64_t>(end, first, count);
}

// A point inserted at `index` moves every later point up by one; a picked
// user position must keep naming the same record.
void NotePointInserted(CGpsEngineData& data, int64_t index) {
  // With an insertion at 5, a picked index 5 becomes 6 and 4 stays. SelectedPoint is not adjusted
  // here; both callers reset it themselves.
  if (data.SelectedUserPoint != -1 && data.SelectedUserPoint >= index) ++data.SelectedUserPoint;
  data.HoverSegment = -1;
}

int32_t FirstLocationHit(const CGpsEngineData& data, const ToolView& view) {
  // Where locations overlap, the lowest index wins.
  for (size_t i = 0; i < data.Locations.size(); ++i) {
    const COSMGPS& location = *data.Locations[i];
    if (!IsDeleted(location) && view.Hits(location)) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

CGpsEngineData* FindToolGpsData(const CVUVErir& mainEngine) {
  CGpsEngineData* found = nullptr;
  // Stops at the first layer that qualifies; the result stays null when there is none.
  ForEachToolData(mainEngine, [&](CGpsEngineData& data) {
    found = &data;
    return false;
  });
  return found;
}

COSMPoint64 WorldAtMapPoint(const CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point) {
  const int32_t areaHeight = PointToArea(mapRect, point);
  const DrawArea area{0.0f, 0.0f, mainEngine.AreaWidth, mainEngine.AreaHeight};
  // The vertical coordinate is turned to count from the bottom edge: in an area 600 high, y 100
  // becomes 500.
  return ScreenToWorld(area, mainEngine.ViewRect, static_cast<double>(point.X),
                       static_cast<double>(areaHeight) - static_cast<double>(point.Y));
}

bool IsLocationHit(PixelPointF pointer, PixelPointF item) {
  const float dx = pointer.X - item.X;
  const float dy = pointer.Y - item.Y;
  // The radius itself still counts as a hit: offsets of 3 and 4 pixels are a distance of 5, which
  // hits if the radius is 5 or more.
  return std::sqrt(dx * dx + dy * dy) <= kLocationHitRadius;
}

std::string LocationTimeName(const platform::LocalDateTime& time) {
  char text[64];
  // Fields are padded with zeros, so hour 9, minute 5 and second 3 read 09:05:03.
  std::snprintf(text, sizeof text, "%02i.%02i.%04i %02i:%02i:%02i", static_cast<int>(time.Day),
                static_cast<int>(time.Month), static_cast<int>(time.Year), static_cast<int>(time.Hour),
                static_cast<int>(time.Minute), static_cast<int>(time.Second));
  return text;
}

int AddLocationAt(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point) {
  const COSMPoint64 world = WorldAtMapPoint(mainEngine, mapRect, point);
  CGpsEngineData* data = FindToolGpsData(mainEngine);
  if (data == nullptr) return -1;
  auto location = std::make_unique<COSMGPS>();
  location->User = 1;
  MoveRecord(*location, world);
  location->Name = LocationTimeName(platform::LocalNow());
  location->Color = kNewLocationColour;
  // Appending at the end leaves a selected location's index valid.
  data->Locations.push_back(std::move(location));
  // A segment chosen earlier is dropped, so it must be selected again before InsertPositionAt or
  // ChangeRoute.
  data->SelectedPoint = -1;
  RebuildDayList(*data);
  return 0;
}

int32_t SelectLocationAt(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point) {
  const ToolView view(mainEngine, mapRect, point);
  int32_t picked = -1;
  ForEachToolData(mainEngine, [&](CGpsEngineData& data) {
    // A miss writes -1, so a click on empty map clears the selection in these layers. The returned
    // index is the first layer's hit and does not tell which layer it belongs to.
    data.SelectedLocation = FirstLocationHit(data, view);
    if (picked == -1) picked = data.SelectedLocation;
    return true;
  });
  return picked;
}

int PickForMove(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point) {
  const ToolView view(mainEngine, mapRect, point);
  bool picked = false;
  ForEachToolData(mainEngine, [&](CGpsEngineData& data) {
    // Both picks are cleared in every visited layer first, so MoveSelectionTo cannot act on one
    // left from an earlier click.
    data.SelectedLocation = -1;
    data.SelectedUserPoint = -1;
    int64_t first = 0, end = 0;
    SelectedDayPoints(data, first, end);
    for (int64_t i = first; i < end; ++i) {
      const COSMGPS& p = *data.GpsPoints[static_cast<size_t>(i)];
      // Only points with User 1 can be picked; other track points stay where they are.
      if (!IsDeleted(p) && p.User == 1 && view.Hits(p)) {
        data.SelectedUserPoint = static_cast<int32_t>(i);
        picked = true;
        break;
      }
    }
    return true;
  });
  if (picked) return 0;
  // Locations are tried only when no layer had a position under the pointer, so positions take
  // precedence.
  return SelectLocationAt(mainEngine, mapRect, point) != -1 ? 0 : -1;
}

int MoveSelectionTo(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point) {
  const COSMPoint64 world = WorldAtMapPoint(mainEngine, mapRect, point);
  int result = -1;
  ForEachToolData(mainEngine, [&](CGpsEngineData& data) {
    const int32_t i = data.SelectedUserPoint;
    // The index was stored by an earlier click and the list may have shrunk since, so it is
    // checked again before use.
    if (i == -1 || !IsValidIndex(i, data.GpsPoints.size())) return true;
    COSMGPS& p = *data.GpsPoints[static_cast<size_t>(i)];
    if (p.User != 1) return true;
    MoveRecord(p, world);
    RebuildDayList(data);
    // A pick serves for one move; the next needs a new PickForMove.
    data.SelectedUserPoint = -1;
    data.SelectedLocation = -1;
    result = 0;
    return false;
  });
  if (result == 0) return 0;
  // Reached only when no layer held a movable position; the first layer with a valid selected
  // location is used.
  ForEachToolData(mainEngine, [&](CGpsEngineData& data) {
    const int32_t i = data.SelectedLocation;
    if (i == -1 || !IsValidIndex(i, data.Locations.size())) return true;
    MoveRecord(*data.Locations[static_cast<size_t>(i)], world);
    RebuildDayList(data);
    data.SelectedUserPoint = -1;
    data.SelectedLocation = -1;
    result = 0;
    return false;
  });
  return result;
}

int DeleteAt(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point) {
  // Deletes from the first qualifying layer only, whereas picking searches them all.
  CGpsEngineData* data = FindToolGpsData(mainEngine);
  if (data == nullptr) return -1;
  const ToolView view(mainEngine, mapRect, point);
  bool removed = false;
  int64_t first = 0, end = 0;
  SelectedDayPoints(*data, first, end);
  // Downwards: where items overlap, the one drawn on top goes first.
  for (int64_t i = end - 1; i >= first; --i) {
    const COSMGPS& p = *data->GpsPoints[static_cast<size_t>(i)];
    if (p.User == 1 && view.Hits(p)) {
      // Erasing destroys the record p refers to, so the loop must end here without touching p
      // again.
      data->GpsPoints.erase(data->GpsPoints.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
      break;
    }
  }
  RebuildDayList(*data);
  if (!removed) {
    // The decrement inside the test lets an unsigned index count down to 0: three locations are
    // visited as 2, 1, 0, and an empty list is skipped.
    for (size_t i = data->Locations.size(); i-- > 0;) {
      const COSMGPS& location = *data->Locations[i];
      if (!IsDeleted(location) && view.Hits(location)) {
        data->Locations.erase(data->Locations.begin() + static_cast<std::ptrdiff_t>(i));
        RebuildDayList(*data);
        removed = true;
        break;
      }
    }
  }
  // Erasing shifts later indices, so all selections are dropped, even when nothing was hit.
  data->SelectedUserPoint = -1;
  data->SelectedLocation = -1;
  data->SelectedPoint = -1;
  return removed ? 0 : -1;
}

int32_t SelectSegmentAt(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point) {
  const COSMThread* layer = FindGpsLayer(mainEngine);
  if (layer == nullptr || !layer->Engine) return -1;
  CGpsEngineData* data = FindGpsData(*layer->Engine);
  if (data == nullptr) return -1;
  const int32_t segment = SegmentHitTest(mainEngine, mapRect, point, layer);
  // A miss keeps the previously selected segment.
  if (segment != -1) data->SelectedPoint = segment;
  return segment;
}

int InsertPositionAt(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point) {
  const COSMPoint64 world = WorldAtMapPoint(mainEngine, mapRect, point);
  int result = -1;
  ForEachToolData(mainEngine, [&](CGpsEngineData& data) {
    const int32_t s = data.SelectedPoint;
    if (s == -1) return true;
    // Cleared before the range check, so an outdated selection is used up too and the call returns
    // -1.
    data.SelectedPoint = -1;
    if (!IsValidIndex(s, data.GpsPoints.size())) return false;  // a selection of older data
    const COSMGPS& before = *data.GpsPoints[static_cast<size_t>(s)];
    auto position = std::make_unique<COSMGPS>();
    position->User = 1;
    MoveRecord(*position, world);
    position->Color = before.Color;
    position->Name = before.Name;
    position->Driver = before.Driver;
    // The new position goes right behind the selected point: with s = 4 it lands at 5 and the old
    // point 5 moves to 6.
    const int64_t at = static_cast<int64_t>(s) + 1;
    data.GpsPoints.insert(data.GpsPoints.begin() + static_cast<std::ptrdiff_t>(at), std::move(position));
    NotePointInserted(data, at);
    RebuildDayList(data);
    result = 0;
    return false;
  });
  return result;
}

int ChangeRoute(CVUVErir& mainEngine) {
  for (const auto& layer : mainEngine.Layers) {
    if (!layer || !layer->Engine) continue;
    CGpsEngineData* data = FindGpsData(*layer->Engine);
    if (data == nullptr || data->SelectedLocation == -1 || data->SelectedPoint == -1) continue;
    if (!IsValidIndex(data->SelectedLocation, data->Locations.size()) ||
        !IsValidIndex(data->SelectedPoint, data->GpsPoints.size())) {
      continue;
    }
    const auto l = static_cast<size_t>(data->SelectedLocation);
    const auto s = static_cast<size_t>(data->SelectedPoint);
    // The record itself changes lists: its editor fields travel with it.
    std::unique_ptr<COSMGPS> record = std::move(data->Locations[l]);
    // The move left a null pointer in this slot; erasing it at once keeps code that dereferences
    // each location, such as FirstLocationHit, from meeting it.
    data->Locations.erase(data->Locations.begin() + static_cast<std::ptrdiff_t>(l));
    const COSMGPS& before = *data->GpsPoints[s];
    // User 1 lets PickForMove and DeleteAt reach the record as a position. Its coordinates are
    // kept, but its own name gives way to that of the preceding point.
    record->User = 1;
    record->Color = before.Color;
    record->Name = before.Name;
    record->Driver = before.Driver;
    const int64_t at = static_cast<int64_t>(s) + 1;
    data->GpsPoints.insert(data->GpsPoints.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    NotePointInserted(*data, at);
    RebuildDayList(*data);
    data->SelectedLocation = -1;
    data->SelectedPoint = -1;
    return 0;
  }
  return -1;
}
