#pragma once
// Plane geometry of the generator. The region is built in metres on a plane
// around its centre and turned into world units only when written.

#include <cmath>
#include <vector>

#include "tools/mapset/sample/random.h"
#include "tools/mapset/writer/geo_types.h"

namespace mapset {

inline constexpr double kPi = 3.14159265358979323846;

struct Vec2 {
  double X = 0;  // [m] east of the region's centre
  double Y = 0;  // [m] north of the region's centre
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.X + b.X, a.Y + b.Y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.X - b.X, a.Y - b.Y}; }
inline Vec2 operator*(Vec2 a, double k) { return {a.X * k, a.Y * k}; }
inline double Dot(Vec2 a, Vec2 b) { return a.X * b.X + a.Y * b.Y; }
inline double Norm(Vec2 a) { return std::sqrt(a.X * a.X + a.Y * a.Y); }
inline double Distance(Vec2 a, Vec2 b) { return Norm(a - b); }
inline Vec2 Perp(Vec2 a) { return {-a.Y, a.X}; }  // turned a quarter to the left
inline Vec2 Unit(Vec2 a) {
  const double n = Norm(a);
  return n > 0 ? a * (1.0 / n) : Vec2{1, 0};
}
inline Vec2 Heading(double angle) { return {std::cos(angle), std::sin(angle)}; }  // [rad] from east
inline double AngleOf(Vec2 a) { return std::atan2(a.Y, a.X); }
inline Vec2 Lerp(Vec2 a, Vec2 b, double t) { return a + (b - a) * t; }

using Line = std::vector<Vec2>;

double LineLength(const Line& line);
// The point at distance d along the line (clamped to its ends); direction,
// when given, receives the unit direction of the segment there.
Vec2 PointAlong(const Line& line, double d, Vec2* direction = nullptr);
// The part of the line between two distances along it.
Line SubLine(const Line& line, double from, double to);
// Points spaced evenly along the line, ends kept.
Line Resample(const Line& line, double spacing);
// Corner cutting; the ends stay where they are.
Line Smooth(const Line& line, int rounds);
// A line from a to b whose middle points are displaced sideways, halving
// the step each level (roughness: displacement per length of the step).
Line Wander(Vec2 a, Vec2 b, double roughness, double finestStep, Random& random);
// The line moved sideways by offset metres (left of its direction when positive).
Line Offset(const Line& line, double offset);
// A quadratic curve from a over control to b.
Line Curve(Vec2 a, Vec2 control, Vec2 b, int segments);
// A walk of steps that turn a little each time.
Line Walk(Vec2 start, double heading, double length, double step, double turn, Random& random);
double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b);
// Distance from p to the line and the distance along it of the nearest point.
double DistanceToLine(const Line& line, Vec2 p, double* along = nullptr);
bool PointInRing(const Line& ring, Vec2 p);
// Twice the signed area; positive when the ring runs counter-clockwise.
double TwiceSignedArea(const Line& ring);

// The plane of the region: metres around a centre, and world units.
class Frame {
public:
  Frame(double centreLat, double centreLon);  // degrees
  GeoPoint ToGeo(Vec2 p) const;
  Vec2 ToPlane(GeoPoint g) const;
  double LatDegrees(double y) const { return lat0_ + y / metresPerLat_; }
  double LonDegrees(double x) const { return lon0_ + x / metresPerLon_; }

private:
  double lat0_, lon0_;
  double metresPerLat_, metresPerLon_;  // [m per degree]
};

}  // namespace mapset
