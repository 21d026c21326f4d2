#include "render/shape_layer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "mapdata/shapefile.h"
#include "render/coordinates.h"
#include "render/engine.h"
#include "render/layer.h"
#include "render/map_objects.h"

namespace {

using platform::PointF;

// [px] room kept around the bitmap when points far outside it are clipped:
// more than half of any pen, so the cut edges never show.
constexpr float kClipGuard = 1024.0f;

struct ClipBox {
  float X0, Y0, X1, Y1;
  bool Holds(const PointF& p) const { return p.X >= X0 && p.X <= X1 && p.Y >= Y0 && p.Y <= Y1; }
};

// One Sutherland-Hodgman pass: keeps the side of an axis-parallel line where
// inside() holds.
template <typename Inside, typename Cut>
void ClipPass(const std::vector<PointF>& in, std::vector<PointF>& out, Inside inside, Cut cut) {
  out.clear();
  if (in.empty()) return;
  PointF prev = in.back();
  bool prevIn = inside(prev);
  for (const PointF& p : in) {
    const bool pIn = inside(p);
    if (pIn != prevIn) out.push_back(cut(prev, p));
    if (pIn) out.push_back(p);
    prev = p;
    prevIn = pIn;
  }
}

PointF CutAtX(const PointF& a, const PointF& b, float x) {
  const double t = (static_cast<double>(x) - a.X) / (static_cast<double>(b.X) - a.X);
  return {x, static_cast<float>(a.Y + t * (static_cast<double>(b.Y) - a.Y))};
}

PointF CutAtY(const PointF& a, const PointF& b, float y) {
  const double t = (static_cast<double>(y) - a.Y) / (static_cast<double>(b.Y) - a.Y);
  return {static_cast<float>(a.X + t * (static_cast<double>(b.X) - a.X)), y};
}

// A ring cut to the box. Inside the box the even-odd inside is unchanged; the
// cut runs along the box edges, outside the bitmap.
void ClipRing(std::vector<PointF>& ring, std::vector<PointF>& scratch, const ClipBox& box) {
  ClipPass(
      ring, scratch, [&](const PointF& p) { return p.X >= box.X0; },
      [&](const PointF& a, const PointF& b) { return CutAtX(a, b, box.X0); });
  ClipPass(
      scratch, ring, [&](const PointF& p) { return p.X <= box.X1; },
      [&](const PointF& a, const PointF& b) { return CutAtX(a, b, box.X1); });
  ClipPass(
      ring, scratch, [&](const PointF& p) { return p.Y >= box.Y0; },
      [&](const PointF& a, const PointF& b) { return CutAtY(a, b, box.Y0); });
  ClipPass(
      scratch, ring, [&](const PointF& p) { return p.Y <= box.Y1; },
      [&](const PointF& a, const PointF& b) { return CutAtY(a, b, box.Y1); });
}

// Liang-Barsky: the part of segment a-b inside the box, false when none.
bool ClipSegment(PointF& a, PointF& b, const ClipBox& box) {
  const double dx = static_cast<double>(b.X) - a.X, dy = static_cast<double>(b.Y) - a.Y;
  double t0 = 0.0, t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(a.X) - box.X0, static_cast<double>(box.X1) - a.X,
                       static_cast<double>(a.Y) - box.Y0, static_cast<double>(box.Y1) - a.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0.0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  const PointF from = a;
  if (t0 > 0.0) a = {static_cast<float>(from.X + t0 * dx), static_cast<float>(from.Y + t0 * dy)};
  if (t1 < 1.0) b = {static_cast<float>(from.X + t1 * dx), static_cast<float>(from.Y + t1 * dy)};
  return true;
}

class BoundaryDrawer : public ShapePartVisitor {
public:
  BoundaryDrawer(COSMThread& layer, const ScreenProjection& projection, const ClipBox& box)
      : layer_(layer), surface_(*layer.LayerGraphics), projection_(projection), box_(box) {}

  void Part(const ShapePart& part) override {
    try {
      DrawPart(part);
    } catch (...) {
      // Out of memory: only this part is lost.
    }
  }

private:
  void DrawPart(const ShapePart& part) {
    const auto n = static_cast<size_t>(part.Count);
    points_.resize(n);
    bool inBox = true;
    for (int32_t i = 0; i < part.Count; ++i) {
      const double lon = part.Lon(i), lat = part.Lat(i);
      // A point without a place on the map spoils only its own part.
      if (!std::isfinite(lon) || !std::isfinite(lat)) return;
      const PixelPointF p = projection_.Apply(lon, lat);
      points_[static_cast<size_t>(i)] = {p.X, p.Y};
      inBox = inBox && box_.Holds(points_[static_cast<size_t>(i)]);
    }
    if (part.Type == kShapePolyLine) {
      if (inBox) Line(points_.data(), part.Count);
      else ClippedLine();
    } else {
      if (!inBox) {
        ClipRing(points_, scratch_, box_);
        if (points_.size() < 2) return;
      }
      DrawPolygonPart(surface_, points_.data(), static_cast<int32_t>(points_.size()), layer_.Colour2, layer_.Colour1,
                      layer_.LineWidth, platform::DashStyle::Solid);
    }
  }

  // Shapefile lines are 2 pixels wide whatever the layer's LineWidth.
  void Line(const PointF* points, int32_t count) {
    StrokePolyline(surface_, points, count, layer_.Colour2, layer_.LineWidth, false);
  }

  // The runs of the line that lie in the box, each drawn on its own.
  void ClippedLine() {
    scratch_.clear();
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
      PointF a = points_[i], b = points_[i + 1];
      const PointF end = b;
      if (!ClipSegment(a, b, box_)) {
        FlushRun();
        continue;
      }
      if (scratch_.empty()) scratch_.push_back(a);
      scratch_.push_back(b);
      if (b.X != end.X || b.Y != end.Y) FlushRun();
    }
    FlushRun();
  }

  void FlushRun() {
    if (scratch_.size() >= 2) Line(scratch_.data(), static_cast<int32_t>(scratch_.size()));
    scratch_.clear();
  }

  COSMThread& layer_;
  platform::Surface& surface_;
  const ScreenProjection& projection_;
  const ClipBox box_;
  std::vector<PointF> points_;
  std::vector<PointF> scratch_;
};

}  // namespace

int DrawPolygonPart(platform::Surface& surface, const platform::PointF* points, int32_t count, platform::Argb outline,
                    platform::Argb fill, float width, platform::DashStyle dash) try {
  if (points == nullptr || count < 2) return -1;
  // The outline is closed by repeating the first point.
  std::vector<PointF> ring(points, points + count);
  ring.push_back(points[0]);
  platform::Pen pen;
  pen.Colour = outline;
  pen.Width = width;
  pen.Dash = dash;
  const bool stroked = surface.DrawLines(pen, ring.data(), count + 1) == platform::Status::Ok;
  if (count < 3) return -1;
  const bool filled = surface.FillPolygon(fill, points, count, platform::FillMode::Alternate) == platform::Status::Ok;
  return stroked && filled ? 0 : -1;
} catch (...) {
  return -1;
}

int DrawBoundaryShapes(CVUVErir& engine, COSMThread& layer) try {
  if (!layer.LayerGraphics) return 0;
  const DrawArea area = layer.DrawArea;
  const COSMRect64 view = engine.ViewRect;
  // The transforms have no result for a view without extent.
  if (view.MaxLat == view.MinLat || view.MaxLon == view.MinLon) return 0;

  // The whole drawing area, margins included (y counted from the bottom).
  const COSMPoint64 southWest = ScreenToWorld(area, view, 0.0, 0.0);
  const COSMPoint64 northEast = ScreenToWorld(area, view, static_cast<double>(area.Width),
                                              static_cast<double>(area.Height));
  ShapeQuery query;
  query.MinLat = southWest.Lat;
  query.MinLon = southWest.Lon;
  query.MaxLon = northEast.Lon;
  query.MaxLat = northEast.Lat;

  const float guard = kClipGuard + (std::isfinite(layer.LineWidth) ? std::fabs(layer.LineWidth) : 0.0f);
  const ClipBox box{-guard, -guard, area.Width + guard, area.Height + guard};
  const ScreenProjection projection(area, view);
  BoundaryDrawer drawer(layer, projection, box);
  ReadShapefile(layer, query, drawer);
  return 0;
} catch (...) {
  // Out of memory: what was drawn so far stays.
  return 0;
}
