#pragma once
// Tools that add, move and delete locations and user positions, and that
// insert positions into the track.
//
// Every operation takes the main engine, the map rectangle (the client area
// below the toolbar) and the mouse point in map-area pixels; the point is
// moved into the 2:1 drawing area and measured against the main engine's
// AreaWidth × AreaHeight and ViewRect, as the GPS hit tests do. Each acts on
// the GPS data of the layers that have a day list and ends every change of
// the lists in RebuildDayList. Results: 0 when the tool did its work, -1 when
// it did nothing, unless said otherwise.

#include "gps/gps_data.h"
#include "platform/local_time.h"
#include "render/coordinates.h"

#include <cstdint>
#include <string>

// Colour of a location the user adds: a red marker.
inline constexpr uint32_t kNewLocationColour = 0xFFF03030;
// An item is hit when the pointer is at most this far from it [px].
inline constexpr float kLocationHitRadius = 9.0f;

// The GPS data the tools work on: that of the first layer, in layer order,
// whose engine has a day list. Every loaded GPS layer has one ("alle Tage"),
// even without points; null when no layer has GPS data.
CGpsEngineData* FindToolGpsData(const CVUVErir& mainEngine);

// The world position under a map-area point (degrees × 10^7).
COSMPoint64 WorldAtMapPoint(const CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point);

// Whether an item drawn at `item` is hit by the pointer at `pointer` (both in
// drawing-area pixels): distance at most 9 px, computed in float.
bool IsLocationHit(PixelPointF pointer, PixelPointF item);

// Name of a location added at the given time: "dd.mm.yyyy hh:mm:ss".
std::string LocationTimeName(const platform::LocalDateTime& time);

// Appends a location at the point, named after the local time, colour
// kNewLocationColour, User 1; SelectedPoint becomes -1.
int AddLocationAt(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point);

// In every layer with a day list: SelectedLocation becomes the first location
// under the point that is not marked deleted, else -1. Returns the index
// picked in the first layer that had a hit, or -1.
int32_t SelectLocationAt(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point);

// Picks what a right click moves: the first user position under the point
// within the selected day (the span is not applied) as SelectedUserPoint,
// else a location as SelectLocationAt does. User positions win over
// locations; recorded positions are never picked.
int PickForMove(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point);

// Moves the picked user position, else the picked location, to the point;
// every other member of the record stays. Both selections end at -1.
int MoveSelectionTo(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point);

// Removes the topmost user position under the point within the selected day,
// else the topmost location under it (later items are drawn over earlier
// ones). SelectedUserPoint, SelectedLocation and SelectedPoint end at -1.
int DeleteAt(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point);

// SelectedPoint of the GPS layer becomes the segment under the point, when
// there is one; returns it, or -1 (the selection then stays as it was).
int32_t SelectSegmentAt(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point);

// Inserts a user position at the point after the selected segment's start
// point, with that point's time stamp, driver and colour, so it joins the
// same day and driver. SelectedPoint becomes -1.
int InsertPositionAt(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point);

// Once a location and a segment are both selected in a layer, the location
// record moves into the track after the segment's start point as a user
// position: time stamp, driver and colour come from that point, its other
// fields stay. Does nothing while either selection is missing.
int ChangeRoute(CVUVErir& mainEngine);
