#pragma once
// The GPS layer: track lines, locations, point markers, point numbers and
// the driver legend, drawn into the GPS layer's bitmap on every repaint.

#include "gps/gps_data.h"
#include "platform/graphics.h"
#include "render/coordinates.h"

#include <cstdint>

inline constexpr platform::Argb kGpsDark = 0xFF101010;        // black that is not the layer's key
inline constexpr platform::Argb kUserPointFill = 0xFFFF8E00;  // centre of a position the user added

// One filled circle of the given diameter [px] centred on (x, y). Returns 0.
int DrawMarker(platform::Surface& graphics, float x, float y, platform::Argb colour, float diameter);
// A point or location: circles of 16, 14, 11 and 9 px, dark, white, dark, fill.
void DrawPointMarker(platform::Surface& graphics, float x, float y, platform::Argb fill);
// The halo of a selected point or location: one dark circle of 20 px.
void DrawHaloMarker(platform::Surface& graphics, float x, float y);

// Draws the GPS layer of the layer's engine into its LayerGraphics, and
// rebuilds the legend entries. Nothing at all while ShowPoints is 0.
// Returns 0.
int DrawGpsLayer(CVUVErir& engine, COSMThread& layer);

// The legend of the drivers of points first .. end - 1 in the bottom right
// corner of the map; stores each entry's text position for the hit test.
int DrawGpsLegend(CVUVErir& engine, int32_t first, int32_t end, platform::Surface& graphics, const ::DrawArea& area,
                  const COSMRect64& view, COSMThread& layer);

// True when the layer's bitmap holds the last drawing of DrawGpsLayer and
// nothing it depends on has changed since: view, area, switches,
// selections, hover, data revision, and the bitmap not cleared since.
bool GpsLayerDrawingIsCurrent(const CVUVErir& engine, const COSMThread& layer);

// Number of drawings of the GPS layer in this process (for tests of reuse).
uint64_t GpsLayerDrawings();
