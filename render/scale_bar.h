#pragma once
// The scale bar at the bottom left of the map: a round length in m or km for
// the view's centre latitude, drawn over the map like the other overlays
// (never into the cached map picture).

#include "platform/graphics.h"
#include "render/coordinates.h"

#include <cstdint>
#include <string>

// A length of the 1-2-5 series and the bar it gives on the drawing area.
struct ScaleBarLength {
  int64_t Metres = 0;   // 0: no bar for this view
  float Pixels = 0.0f;  // length of the bar on the drawing area [px]
  std::string Text;     // "500 m", "2 km", "1.000 km" (UTF-8)
};

// The longest length of 1, 2 or 5 times a power of ten metres (1 m up to
// 10,000 km) whose bar is at most maxPixels long, measured along the
// parallel through the view's centre on the area (0, 0, Width, Height) of
// WorldToScreen. No bar (Metres 0) for a degenerate view or area, or when
// even 1 m would be longer than maxPixels.
ScaleBarLength ScaleBarFor(const ::DrawArea& area, const COSMRect64& view, float maxPixels);

// The bar's longest length on an area of that width [px]: a fifth of the
// width, at least 60 and at most 200 px.
float ScaleBarMaxPixels(float areaWidth);

// "750 m", "1 km", "20 km", "10.000 km": metres below 1 km, else whole km
// with a dot between thousands.
std::string ScaleBarText(int64_t metres);

// Draws the bar with its text on a white backing, its bottom-left corner
// `margin` px inside the bottom-left corner of `area` (surface pixels). Two
// halves, dark then white, in a dark frame; the text stands above the bar.
// Nothing is drawn for a length without bar. Returns 0.
int DrawScaleBar(platform::Surface& surface, const platform::RectF& area, const ScaleBarLength& length,
                 float margin = 10.0f);
