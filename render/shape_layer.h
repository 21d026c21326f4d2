#pragma once
// Drawing of the boundary layers (kind 1): the state and province areas and
// the national boundary lines, parsed from the layer's shapefile at every
// drawing and projected point by point.

#include <cstdint>

#include "platform/graphics.h"

class CVUVErir;
class COSMThread;

// A closed polygon: its outline in the outline colour with a pen of `width`
// pixels and the dash style (the last point joined to the first), then its
// inside filled in the fill colour by the even-odd rule, so the fill covers
// the inner half of the outline. 0 when both were drawn; -1 when either was
// refused (fewer than three points for the fill, two for the outline).
int DrawPolygonPart(platform::Surface& surface, const platform::PointF* points, int32_t count, platform::Argb outline,
                    platform::Argb fill, float width, platform::DashStyle dash);

// Draws the layer's shapefile over the whole drawing area of the view in
// `engine` (the layer's own engine) into LayerGraphics: polylines as solid
// 2-pixel lines in Colour2, polygon parts each on its own through
// DrawPolygonPart with Colour2, Colour1 and LineWidth. Leaves the bitmap
// untouched for a missing or invalid file. Runs in the layer's worker thread.
// Returns 0.
int DrawBoundaryShapes(CVUVErir& engine, COSMThread& layer);
