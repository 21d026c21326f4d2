/*
 * Moves, zooms and fits the view rectangle, the part of the world on show, in units of ten
 * millionths of a degree. Panning turns a pixel distance into a shift of that rectangle; the wheel
 * and the zoom box combine such a shift with a change of span about the centre. Fitting shrinks a
 * larger rectangle in fixed steps and stops before it would no longer cover the wanted spans. The
 * functions that take the engine write only its ViewRect, so asking for a redraw stays with the
 * caller.
 */
#include "app/navigation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int64_t kWorldLatSpan = 1800000000;
constexpr int64_t kWorldLonSpan = 3600000000;

// A double turned into an integer toward zero; values no view can reach are
// held at the 64-bit limits instead of being undefined.
int64_t TruncToInt64(double v) {
  // Only NaN differs from itself; it becomes 0, that is, no shift.
  if (!(v == v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

int PanByPixels(CVUVErir& engine, int32_t dx, int32_t dy) {
  COSMRect64& view = engine.ViewRect;
  const ::DrawArea area{0.0f, 0.0f, engine.AreaWidth, engine.AreaHeight};
  const PixelPointF p1 = WorldToScreen(area, view, static_cast<double>(view.MinLon), static_cast<double>(view.MinLat));
  const PixelPointF p2 = WorldToScreen(area, view, static_cast<double>(view.MaxLon), static_cast<double>(view.MaxLat));
  const double pixelsX = static_cast<double>(p2.X) - static_cast<double>(p1.X);
  const double pixelsY = static_cast<double>(p2.Y) - static_cast<double>(p1.Y);
  // A view without pixel extent (unset, or no area yet) gives no direction to move in.
  if (pixelsX != 0.0) {
    // The minus makes the map follow the pointer: with 4000 units across 800 pixels, dx = 10 gives
    // -50, so the view moves west. Both edges get the same shift, which keeps the span exact.
    const int64_t shiftLon = -TruncToInt64(static_cast<double>(view.MaxLon - view.MinLon) * dx / pixelsX);
    view.MinLon += shiftLon;
    view.MaxLon += shiftLon;
  }
  if (pixelsY != 0.0) {
    const int64_t shiftLat = -TruncToInt64(static_cast<double>(view.MaxLat - view.MinLat) * dy / pixelsY);
    view.MinLat += shiftLat;
    view.MaxLat += shiftLat;
  }
  return 0;
}

bool ZoomInView(COSMRect64& view) {
  const int64_t lonSpan = view.MaxLon - view.MinLon;
  const int64_t latSpan = view.MaxLat - view.MinLat;
  if (Abs64(latSpan) <= kMinZoomLatSpan) return false;
  // A quarter off each side halves the span about its centre: 1000 becomes 500.
  view.MinLon += lonSpan / 4;
  view.MaxLon -= lonSpan / 4;
  view.MinLat += latSpan / 4;
  view.MaxLat -= latSpan / 4;
  return true;
}

bool ZoomOutView(COSMRect64& view) {
  const int64_t lonSpan = view.MaxLon - view.MinLon;
  const int64_t latSpan = view.MaxLat - view.MinLat;
  // Half the limit is tested because the step below doubles the spans. A refused zoom leaves the
  // view untouched.
  if (Abs64(lonSpan) > kMaxWorldSpans * kWorldLonSpan / 2 || Abs64(latSpan) > kMaxWorldSpans * kWorldLatSpan / 2) {
    return false;
  }
  view.MinLon -= lonSpan / 2;
  view.MaxLon += lonSpan / 2;
  view.MinLat -= latSpan / 2;
  view.MaxLat += latSpan / 2;
  return true;
}

void WheelZoom(CVUVErir& engine, int32_t delta, int32_t px, int32_t py, int32_t w, int32_t h) {
  // Only the sign counts from here on, so one event zooms one step however large its delta.
  const int16_t step = static_cast<int16_t>(delta);
  if (step == 0) return;
  // Panning keeps the spans, so whether the zoom applies is known up front.
  COSMRect64 probe = engine.ViewRect;
  if (!(step < 0 ? ZoomOutView(probe) : ZoomInView(probe))) return;
  const int32_t gx = px - w / 2;
  const int32_t gy = py - h / 2;
  // Brings the point under the pointer to the centre, which the zoom keeps in place; the second
  // pan returns it at the new scale. With w = 800 and px = 600, the map moves 200 pixels left,
  // then 200 right.
  PanByPixels(engine, -gx, -gy);
  if (step < 0) {
    ZoomOutView(engine.ViewRect);
  } else {
    ZoomInView(engine.ViewRect);
  }
  PanByPixels(engine, gx, gy);
}

COSMRect64 ShrinkBySixths(const COSMRect64& rect) {
  const int64_t lonStep = (rect.MaxLon - rect.MinLon) / 6;
  const int64_t latStep = (rect.MaxLat - rect.MinLat) / 6;
  // The constructor takes MinLat, MinLon, MaxLon, MaxLat, so latitudes enclose longitudes.
  return COSMRect64(rect.MinLat + latStep, rect.MinLon + lonStep, rect.MaxLon - lonStep, rect.MaxLat - latStep);
}

COSMRect64 ShrinkToSpans(const COSMRect64& start, int64_t minLonSpan, int64_t minLatSpan, int64_t floorLatSpan) {
  COSMRect64 result = start;
  // Each step takes a third off both spans, so the latitude floor ends the
  // sequence within about fifty steps; the bound only guards odd inputs.
  for (int i = 0; i < 200; ++i) {
    const COSMRect64 next = ShrinkBySixths(result);
    const int64_t lonSpan = next.MaxLon - next.MinLon;
    const int64_t latSpan = next.MaxLat - next.MinLat;
    // Tested before the step is taken, so the result still covers the wanted spans if the start
    // did: from 900 with 300 wanted it goes 600, 400, and 268 is rejected.
    if (lonSpan < minLonSpan || latSpan < minLatSpan || latSpan < floorLatSpan) break;
    if (next == result) break;
    result = next;
  }
  return result;
}

COSMRect64 FitRectToBounds(int64_t minLon, int64_t minLat, int64_t maxLon, int64_t maxLat) {
  const int64_t gLon = maxLon - minLon;
  const int64_t gLat = maxLat - minLat;
  COSMRect64 r = ShrinkToSpans(DefaultWorldRect(), gLon, gLat, kMinFitLatSpan);
  const int64_t centreLon = minLon + gLon / 2;
  const int64_t centreLat = minLat + gLat / 2;
  // Shrinking keeps the centre, so adding this one relies on DefaultWorldRect being centred on
  // zero.
  r.MinLon += centreLon;
  r.MaxLon += centreLon;
  r.MinLat += centreLat;
  r.MaxLat += centreLat;
  return r;
}

int ShowWholeMap(CVUVErir& engine) {
  engine.ViewRect = DefaultWorldRect();
  const COSMRect64& b = engine.BoundsRect;
  const int64_t lonSpan = b.MaxLon - b.MinLon;
  const int64_t latSpan = b.MaxLat - b.MinLat;
  if (engine.BoundsKnown == 1 && lonSpan != 0 && latSpan != 0) {
    // A fifth of the span is added on each side: 500 becomes 700 before the fit.
    engine.ViewRect = FitViewToDrawArea(
        COSMRect64(b.MinLat - latSpan / 5, b.MinLon - lonSpan / 5, b.MaxLon + lonSpan / 5, b.MaxLat + latSpan / 5));
  }
  return 0;
}

void ApplyZoomBox(CVUVErir& engine, int32_t pressX, int32_t pressY, int32_t releaseX, int32_t releaseY,
                  int32_t mapWidth, int32_t mapHeight) {
  // Into drawing-area pixels first: the area's margins lie inside the map
  // area, and only in the area's own pixels is its centre the view's centre.
  const ClientRect map{0, 0, mapWidth, mapHeight};
  PixelPoint press{pressX, pressY};
  PixelPoint release{releaseX, releaseY};
  const int32_t pressHeight = PointToArea(map, press);
  const int32_t releaseHeight = PointToArea(map, release);
  const int32_t cx = release.X + (press.X - release.X) / 2;
  const int32_t cy = release.Y + (press.Y - release.Y) / 2;
  PanByPixels(engine, static_cast<int32_t>(engine.AreaWidth * 0.5f) - cx,
              static_cast<int32_t>(engine.AreaHeight * 0.5f) - cy);

  const ::DrawArea area{0.0f, 0.0f, engine.AreaWidth, engine.AreaHeight};
  const COSMPoint64 a = ScreenToWorld(area, engine.ViewRect, press.X, static_cast<double>(pressHeight) - press.Y);
  const COSMPoint64 b = ScreenToWorld(area, engine.ViewRect, release.X, static_cast<double>(releaseHeight) - release.Y);
  // Measured after the pan, which changes no distances; the absolute value allows dragging the box
  // in any direction.
  const int64_t dLon = Abs64(a.Lon - b.Lon);
  const int64_t dLat = Abs64(a.Lat - b.Lat);
  engine.ViewRect = ShrinkToSpans(engine.ViewRect, dLon, dLat, kMinZoomLatSpan);
}

std::string FormatPosition(const COSMPoint64& point) {
  const int64_t absLon = Abs64(point.Lon);
  const int64_t absLat = Abs64(point.Lat);
  // Beyond 180 degrees of longitude or 90 of latitude only the bare label is shown.
  if (absLon > 1800000000 || absLat > 900000000) return "Position:";
  char text[96];
  std::snprintf(text, sizeof text, "Position: %s %0.7f %s %0.7f", point.Lat >= 0 ? "N" : "S",
                static_cast<double>(absLat) / 10000000.0, point.Lon >= 0 ? "E" : "W",
                static_cast<double>(absLon) / 10000000.0);
  return text;
}
