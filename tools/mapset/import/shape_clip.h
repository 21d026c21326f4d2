#pragma once
// Cutting imported shapes down to the surroundings of a map set, so that a
// world-wide border file does not end up whole in every set.

#include <optional>
#include <vector>

#include "tools/mapset/import/shape_reader.h"

namespace mapset {

struct ClipBox {
  double MinX, MinY, MaxX, MaxY;  // degrees
};

// Pieces of a polyline inside the box. Where the line crosses the edge a
// point on the edge is added; a line that leaves and re-enters gives several
// pieces. Points on the edge count as inside.
std::vector<ShapePart> ClipPolyline(const ShapePart& line, const ClipBox& box);

// One polygon ring clipped against the box, keeping its turning direction and
// Hole flag; closed (first point == last point). Nothing when no area is left
// or fewer than 3 distinct points.
std::optional<ShapePart> ClipRing(const ShapePart& ring, const ClipBox& box);

// Every record clipped by the data's type; records with nothing left are
// dropped, Values stay with their record; Fields and Type are carried over.
// A record lying wholly inside the box is kept exactly as it is.
ShapeFileData ClipShapes(const ShapeFileData& data, const ClipBox& box);

}  // namespace mapset
