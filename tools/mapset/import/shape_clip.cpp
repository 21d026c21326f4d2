#include "tools/mapset/import/shape_clip.h"

#include <algorithm>
#include <utility>

namespace mapset {

namespace {

enum class Edge { Left, Right, Bottom, Top };
constexpr Edge kEdges[] = {Edge::Left, Edge::Right, Edge::Bottom, Edge::Top};

bool Inside(const ShapePoint& p, Edge edge, const ClipBox& box) {
  switch (edge) {
    case Edge::Left: return p.X >= box.MinX;
    case Edge::Right: return p.X <= box.MaxX;
    case Edge::Bottom: return p.Y >= box.MinY;
    case Edge::Top: return p.Y <= box.MaxY;
  }
  return false;
}

bool Inside(const ShapePoint& p, const ClipBox& box) {
  return p.X >= box.MinX && p.X <= box.MaxX && p.Y >= box.MinY && p.Y <= box.MaxY;
}

bool Same(const ShapePoint& a, const ShapePoint& b) { return a.X == b.X && a.Y == b.Y; }

// Where the segment a-b crosses the edge's line (one end inside, one
// outside). The ends are taken in a fixed order, so that neighbouring
// countries, which run along a shared border in opposite directions, get the
// very same point and still meet after the cut. The point lies exactly on
// the edge, not a rounding off it.
ShapePoint Crossing(ShapePoint a, ShapePoint b, Edge edge, const ClipBox& box) {
  if (b.X < a.X || (b.X == a.X && b.Y < a.Y)) std::swap(a, b);
  const bool vertical = edge == Edge::Left || edge == Edge::Right;
  const double line = edge == Edge::Left     ? box.MinX
                      : edge == Edge::Right  ? box.MaxX
                      : edge == Edge::Bottom ? box.MinY
                                             : box.MaxY;
  if (vertical) {
    const double t = (line - a.X) / (b.X - a.X);
    return {line, std::clamp(a.Y + t * (b.Y - a.Y), std::min(a.Y, b.Y), std::max(a.Y, b.Y))};
  }
  const double t = (line - a.Y) / (b.Y - a.Y);
  return {std::clamp(a.X + t * (b.X - a.X), std::min(a.X, b.X), std::max(a.X, b.X)), line};
}

// The part of the segment a-b inside the box, edge by edge; false when none.
bool ClipSegment(ShapePoint& a, ShapePoint& b, const ClipBox& box) {
  for (const Edge edge : kEdges) {
    const bool inA = Inside(a, edge, box), inB = Inside(b, edge, box);
    if (!inA && !inB) return false;
    if (!inA) a = Crossing(a, b, edge, box);
    else if (!inB) b = Crossing(a, b, edge, box);
  }
  return true;
}

struct Bounds {
  double MinX, MinY, MaxX, MaxY;
};

bool RecordBounds(const ShapeRecord& record, Bounds& bounds) {
  bool any = false;
  for (const ShapePart& part : record.Parts) {
    for (const ShapePoint& p : part.Points) {
      if (!any) bounds = {p.X, p.Y, p.X, p.Y};
      any = true;
      bounds.MinX = std::min(bounds.MinX, p.X);
      bounds.MinY = std::min(bounds.MinY, p.Y);
      bounds.MaxX = std::max(bounds.MaxX, p.X);
      bounds.MaxY = std::max(bounds.MaxY, p.Y);
    }
  }
  return any;
}

}  // namespace

std::vector<ShapePart> ClipPolyline(const ShapePart& line, const ClipBox& box) {
  std::vector<ShapePart> pieces;
  ShapePart piece;
  auto finish = [&] {
    // A piece that only touches the box is no line.
    const bool visible = std::any_of(piece.Points.begin(), piece.Points.end(),
                                     [&](const ShapePoint& p) { return !Same(p, piece.Points.front()); });
    if (visible) pieces.push_back(std::move(piece));
    piece = ShapePart();
  };
  for (size_t i = 0; i + 1 < line.Points.size(); ++i) {
    ShapePoint a = line.Points[i], b = line.Points[i + 1];
    if (!ClipSegment(a, b, box)) {
      if (!piece.Points.empty()) finish();
      continue;
    }
    if (!piece.Points.empty() && !Same(piece.Points.back(), a)) finish();
    if (piece.Points.empty()) piece.Points.push_back(a);
    if (!Same(piece.Points.back(), b)) piece.Points.push_back(b);
    // Left the box: the next segment, if it comes back, starts a new piece.
    if (!Same(b, line.Points[i + 1])) finish();
  }
  if (!piece.Points.empty()) finish();
  return pieces;
}

std::optional<ShapePart> ClipRing(const ShapePart& ring, const ClipBox& box) {
  std::vector<ShapePoint> points = ring.Points;
  if (points.size() > 1 && Same(points.front(), points.back())) points.pop_back();
  // Edge by edge, keeping the inside and adding the crossings: the order of
  // the points, and with it the turning direction, stays as it was.
  for (const Edge edge : kEdges) {
    if (points.empty()) break;
    std::vector<ShapePoint> kept;
    kept.reserve(points.size() + 4);
    for (size_t i = 0; i < points.size(); ++i) {
      const ShapePoint& from = points[i == 0 ? points.size() - 1 : i - 1];
      const ShapePoint& to = points[i];
      const bool inFrom = Inside(from, edge, box), inTo = Inside(to, edge, box);
      if (inFrom != inTo) kept.push_back(Crossing(from, to, edge, box));
      if (inTo) kept.push_back(to);
    }
    points = std::move(kept);
  }
  std::vector<ShapePoint> distinct;
  distinct.reserve(points.size() + 1);
  for (const ShapePoint& p : points)
    if (distinct.empty() || !Same(distinct.back(), p)) distinct.push_back(p);
  while (distinct.size() > 1 && Same(distinct.front(), distinct.back())) distinct.pop_back();
  // A ring squeezed onto the box's edge has no area and no direction left.
  if (distinct.size() < 3 || RingTwiceArea(distinct) == 0) return std::nullopt;
  distinct.push_back(distinct.front());
  ShapePart out;
  out.Points = std::move(distinct);
  out.Hole = ring.Hole;
  return out;
}

ShapeFileData ClipShapes(const ShapeFileData& data, const ClipBox& box) {
  ShapeFileData out;
  out.Type = data.Type;
  out.Fields = data.Fields;
  for (const ShapeRecord& record : data.Records) {
    Bounds b{};
    if (!RecordBounds(record, b)) continue;
    if (Inside({b.MinX, b.MinY}, box) && Inside({b.MaxX, b.MaxY}, box)) {
      out.Records.push_back(record);
      continue;
    }
    if (b.MaxX < box.MinX || b.MinX > box.MaxX || b.MaxY < box.MinY || b.MinY > box.MaxY) continue;
    ShapeRecord clipped;
    for (const ShapePart& part : record.Parts) {
      if (data.Type == ShapeType::PolyLine) {
        for (ShapePart& piece : ClipPolyline(part, box)) clipped.Parts.push_back(std::move(piece));
      } else if (data.Type == ShapeType::Polygon) {
        if (std::optional<ShapePart> kept = ClipRing(part, box)) clipped.Parts.push_back(std::move(*kept));
      }
    }
    if (clipped.Parts.empty()) continue;
    clipped.Values = record.Values;
    out.Records.push_back(std::move(clipped));
  }
  return out;
}

}  // namespace mapset
