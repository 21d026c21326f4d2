/*
 * Builds, measures and reshapes lines of metre points on a plane, and converts such points to and
 * from world units. Lines come in by const reference and results go out as new lines, so no call
 * alters its input. Distances along a line count from its first point: DistanceToLine reports one,
 * and PointAlong and SubLine take the same measure. Frame keeps one scale for both directions of
 * conversion.
 */
#include "tools/mapset/sample/geometry.h"

#include <algorithm>

namespace mapset {

double LineLength(const Line& line) {
  double sum = 0;
  for (size_t i = 1; i < line.size(); ++i) sum += Distance(line[i - 1], line[i]);
  return sum;
}

Vec2 PointAlong(const Line& line, double d, Vec2* direction) {
  // An empty line gives the plane's origin and leaves direction untouched.
  if (line.empty()) return {};
  if (line.size() == 1) {
    if (direction != nullptr) *direction = {1, 0};
    return line[0];
  }
  double walked = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    const double seg = Distance(line[i - 1], line[i]);
    // The last segment takes whatever is left, so a d past the end clamps to the last point. With
    // two segments of 10 m, d = 15 passes the first and gives t = 0.5 in the second.
    if (walked + seg >= d || i + 1 == line.size()) {
      if (direction != nullptr) *direction = Unit(line[i] - line[i - 1]);
      const double t = seg > 0 ? std::clamp((d - walked) / seg, 0.0, 1.0) : 0.0;
      return Lerp(line[i - 1], line[i], t);
    }
    walked += seg;
  }
  return line.back();
}

Line SubLine(const Line& line, double from, double to) {
  Line out;
  if (line.size() < 2 || to <= from) return out;
  out.push_back(PointAlong(line, from));
  double walked = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    walked += Distance(line[i - 1], line[i]);
    // Strict bounds, because PointAlong already supplies both ends; a vertex exactly at from or to
    // would otherwise appear twice.
    if (walked > from && walked < to) out.push_back(line[i]);
    if (walked >= to) break;
  }
  out.push_back(PointAlong(line, to));
  return out;
}

Line Resample(const Line& line, double spacing) {
  const double length = LineLength(line);
  if (line.size() < 2 || length <= spacing) return line;
  // Rounding up keeps the gaps no wider than spacing, which must be above zero: 100 m at 30 gives
  // 4 steps of 25 m.
  const int steps = static_cast<int>(std::ceil(length / spacing));
  Line out;
  out.reserve(static_cast<size_t>(steps) + 1);
  // One walk along the line instead of a search per point.
  size_t seg = 1;
  double segStart = 0;
  double segLength = Distance(line[0], line[1]);
  for (int k = 0; k <= steps; ++k) {
    const double d = length * k / steps;
    while (seg + 1 < line.size() && segStart + segLength < d) {
      segStart += segLength;
      ++seg;
      segLength = Distance(line[seg - 1], line[seg]);
    }
    const double t = segLength > 0 ? std::clamp((d - segStart) / segLength, 0.0, 1.0) : 0.0;
    out.push_back(Lerp(line[seg - 1], line[seg], t));
  }
  // Puts back the exact end point, which the interpolation may miss by a rounding error.
  out.back() = line.back();
  return out;
}

Line Smooth(const Line& line, int rounds) {
  Line current = line;
  // Each round replaces the corners by points at a quarter and three quarters of each segment,
  // turning n points into 2n. Two points have no corner to cut.
  for (int r = 0; r < rounds && current.size() > 2; ++r) {
    Line next;
    next.reserve(current.size() * 2);
    next.push_back(current.front());
    for (size_t i = 0; i + 1 < current.size(); ++i) {
      next.push_back(Lerp(current[i], current[i + 1], 0.25));
      next.push_back(Lerp(current[i], current[i + 1], 0.75));
    }
    next.push_back(current.back());
    current.swap(next);
  }
  return current;
}

namespace {

// Appends b but not a, so the joint between two halves is stored once. The caller must have stored
// a first.
void WanderInto(Line& out, Vec2 a, Vec2 b, double roughness, double finestStep, Random& random, int depth) {
  const double length = Distance(a, b);
  // The depth limit ends the recursion even if a large roughness keeps the halves from getting
  // shorter.
  if (length <= finestStep || depth > 20) {
    out.push_back(b);
    return;
  }
  const Vec2 middle = Lerp(a, b, 0.5) + Perp(Unit(b - a)) * (length * roughness * random.Uniform(-1.0, 1.0));
  WanderInto(out, a, middle, roughness, finestStep, random, depth + 1);
  WanderInto(out, middle, b, roughness, finestStep, random, depth + 1);
}

}  // namespace

Line Wander(Vec2 a, Vec2 b, double roughness, double finestStep, Random& random) {
  Line out{a};
  WanderInto(out, a, b, roughness, std::max(finestStep, 1.0), random, 0);
  return out;
}

Line Offset(const Line& line, double offset) {
  Line out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const Vec2 before = i > 0 ? Unit(line[i] - line[i - 1]) : Vec2{0, 0};
    const Vec2 after = i + 1 < line.size() ? Unit(line[i + 1] - line[i]) : Vec2{0, 0};
    // At either end one of the two directions is zero, so the only neighbouring segment decides;
    // elsewhere the mean direction does.
    const Vec2 along = Unit(before + after);
    out.push_back(line[i] + Perp(along) * offset);
  }
  return out;
}

Line Curve(Vec2 a, Vec2 control, Vec2 b, int segments) {
  Line out;
  // Yields segments + 1 points including both ends; segments must be at least 1, since it divides
  // i.
  for (int i = 0; i <= segments; ++i) {
    const double t = static_cast<double>(i) / segments;
    out.push_back(Lerp(Lerp(a, control, t), Lerp(control, b, t), t));
  }
  return out;
}

Line Walk(Vec2 start, double heading, double length, double step, double turn, Random& random) {
  Line out{start};
  Vec2 at = start;
  double bend = 0;
  // Only whole steps are taken, so the walk can run longer than asked: length 100 with step 30
  // takes 4 steps, 120 m.
  for (double walked = 0; walked < length; walked += step) {
    // The bend changes slowly, so the walk curves instead of zigzagging.
    bend = 0.6 * bend + 0.4 * random.Uniform(-turn, turn);
    heading += bend;
    at = at + Heading(heading) * step;
    out.push_back(at);
  }
  return out;
}

double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const double len2 = Dot(ab, ab);
  // The clamp keeps the foot of the perpendicular on the segment; a segment without length counts
  // as its point a.
  const double t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
  return Distance(p, a + ab * t);
}

double DistanceToLine(const Line& line, Vec2 p, double* along) {
  double best = line.empty() ? 0 : Distance(p, line[0]);
  double bestAlong = 0;
  double walked = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    const Vec2 ab = line[i] - line[i - 1];
    const double len2 = Dot(ab, ab);
    const double t = len2 > 0 ? std::clamp(Dot(p - line[i - 1], ab) / len2, 0.0, 1.0) : 0.0;
    const double d = Distance(p, line[i - 1] + ab * t);
    const double seg = std::sqrt(len2);
    // Strictly nearer, so on a tie the earliest place along the line wins.
    if (d < best) {
      best = d;
      bestAlong = walked + t * seg;
    }
    walked += seg;
  }
  if (along != nullptr) *along = bestAlong;
  return best;
}

bool PointInRing(const Line& ring, Vec2 p) {
  if (ring.size() < 3) return false;
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Vec2 a = ring[i], b = ring[j];
    // An end counts as above only when strictly so. A ray through a shared vertex is thus not
    // counted twice for one crossing, and level edges drop out before the division by b.Y - a.Y.
    if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
  }
  return inside;
}

double TwiceSignedArea(const Line& ring) {
  double sum = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    // The modulo joins the last point to the first, so the ring need not repeat it. A
    // counter-clockwise unit square gives 2.
    const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    sum += a.X * b.Y - b.X * a.Y;
  }
  return sum;
}

// The longitude scale is taken once, at the centre's latitude, and used for the whole region: at
// 60 degrees it is 55660 m.
Frame::Frame(double centreLat, double centreLon)
    : lat0_(centreLat),
      lon0_(centreLon),
      metresPerLat_(111132.0),
      metresPerLon_(111320.0 * std::cos(centreLat * kPi / 180.0)) {}

GeoPoint Frame::ToGeo(Vec2 p) const {
  const double lat = std::clamp(LatDegrees(p.Y), -89.9, 89.9);
  const double lon = std::clamp(LonDegrees(p.X), -179.9, 179.9);
  // World units are 1e-7 degrees. After the clamp a longitude is at most 1,799,000,000, which fits
  // an int32_t.
  return {static_cast<int32_t>(std::llround(lat * 1e7)), static_cast<int32_t>(std::llround(lon * 1e7))};
}

// Undoes ToGeo up to rounding, except for points that were clamped there.
Vec2 Frame::ToPlane(GeoPoint g) const {
  return {(g.Lon / 1e7 - lon0_) * metresPerLon_, (g.Lat / 1e7 - lat0_) * metresPerLat_};
}

}  // namespace mapset
