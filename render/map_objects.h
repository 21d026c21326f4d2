#pragma once
// Drawing of one map-object layer (kind 2): the objects of the view are
// selected through the layer's index, projected, stroked into the layer and
// casing bitmaps, and the wide named ones get a street label along their
// longest segment.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"

class CVUVErir;
class COSMThread;

// A street label waiting to be drawn. Labels are collected while the objects
// are stroked and drawn after all of them, so that no road covers a name.
class COSMStreetName {
public:
  COSMStreetName() = default;
  virtual ~COSMStreetName() = default;

  std::vector<platform::PointF> Points;  // the object's projected points [px]
  int32_t Segment = 0;                   // the label runs along Points[Segment] -> Points[Segment + 1]
  int32_t Count = 0;                     // number of points
  std::string Name;                      // the object's name as stored (raw bytes)
  float Width = 0.0f;                    // the layer's LineWidth when the object was drawn [px]
};

// Strokes an open polyline through count points with a solid pen of the
// colour: width pixels wide when useWidth is set, else 2.0 pixels. Nothing
// is filled. 0 when the surface drew it; -1 for fewer than two points or a
// refusing surface (the surface keeps the failure).
int StrokePolyline(platform::Surface& surface, const platform::PointF* points, int32_t count, platform::Argb colour,
                   float width, bool useWidth);

// Writes the label's decoded name centred on the midpoint of its segment and
// turned along it (never upside down), at truncate(Width) + 3 points or as
// many points smaller as it takes to fit beside the road. The surface's
// smoothing mode, text hint and transform are left as they were found. 0 when
// the text was drawn; -1 when the label was skipped: no room on the segment,
// a segment of zero length or outside the points, or no usable font.
int DrawStreetLabel(platform::Surface& surface, const COSMStreetName& label);

// Draws the layer's objects in the view of `engine` (the layer's own engine,
// which holds the view copy) into the layer's LayerGraphics and, while the
// view's latitude span is at most CasingMaxSpan, their casings into
// CasingGraphics (unless StrokeEveryCasing is false, those the fill hides
// pixel for pixel are left out); then the street labels when LineWidth
// exceeds 5.0 px.
// Writes one timing line to the debug output. Runs in the layer's worker
// thread and touches nothing but the layer's surfaces. A missing data file,
// a missing index without index parts, a view without extent or a failed
// buffer allocation leave the bitmaps untouched. Returns 0; -1 when memory
// ran out part-way, with a line to the debug output (what was drawn stays).
int DrawMapObjects(CVUVErir& engine, COSMThread& layer);
