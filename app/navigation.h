#pragma once
// View changes of the map navigation. They change only the engine's
// ViewRect; the window sets Dirty and repaints.

#include "render/coordinates.h"
#include "render/engine.h"

#include <cstdint>
#include <string>

// Zooming in stops once the latitude span is this small (about 11 m).
inline constexpr int64_t kMinZoomLatSpan = 1000;
// The fit to the GPS data stops at this latitude span.
inline constexpr int64_t kMinFitLatSpan = 5000;
// Zooming out stops before a span would exceed this many times the world's
// span on its axis, so that edges stay far from the 64-bit limits.
inline constexpr int64_t kMaxWorldSpans = 2;

// Moves the view so that the map content moves dx pixels right and dy pixels
// down on the drawing area (0, 0, AreaWidth, AreaHeight). Spans are kept. 0.
int PanByPixels(CVUVErir& engine, int32_t dx, int32_t dy);

// Spans halve around the centre while the latitude span is above 1,000;
// false when the view was too small to change.
bool ZoomInView(COSMRect64& view);
// Spans double around the centre unless that passes the upper bound; false
// when the view stays.
bool ZoomOutView(COSMRect64& view);

// Wheel step at map-area point (px, py) of a map area w x h: the point under
// the pointer stays in place while the spans halve (forward) or double.
void WheelZoom(CVUVErir& engine, int32_t delta, int32_t px, int32_t py, int32_t w, int32_t h);

// Moves every edge inward by a sixth of its axis span.
COSMRect64 ShrinkBySixths(const COSMRect64& rect);

// The last of the rectangles formed from start by ShrinkBySixths before the
// first whose longitude span is below minLonSpan, or latitude span below
// minLatSpan or below floorLatSpan; start when the first step already fails.
COSMRect64 ShrinkToSpans(const COSMRect64& start, int64_t minLonSpan, int64_t minLatSpan, int64_t floorLatSpan);

// The view for GPS bounds: world spans times a power of two thirds, centred
// on the bounds.
COSMRect64 FitRectToBounds(int64_t minLon, int64_t minLat, int64_t maxLon, int64_t maxLat);

// The whole map set widened by a fifth on each side and then to the shape the
// drawing area shows whole and largest (FitViewToDrawArea), or the world
// when the bounds are not known.
int ShowWholeMap(CVUVErir& engine);

// Zoom box from press to release (map-area pixels) over a map area of
// mapWidth x mapHeight: moves the box's centre to the view's centre, then
// shrinks the view while it still holds the box.
void ApplyZoomBox(CVUVErir& engine, int32_t pressX, int32_t pressY, int32_t releaseX, int32_t releaseY,
                  int32_t mapWidth, int32_t mapHeight);

// "Position: N 47.1000000 E 9.5000000" for a world point; "Position:" alone
// outside the world.
std::string FormatPosition(const COSMPoint64& point);
