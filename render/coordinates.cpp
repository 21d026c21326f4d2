#include "render/coordinates.h"

#include <cmath>
#include <cstdint>
#include <limits>

// Note on floating point: the steps below mix float and double on purpose and
// must round exactly as written. The code assumes IEEE arithmetic with
// FLT_EVAL_METHOD 0 (x86-64 SSE) and no fused multiply-add contraction; the
// default x86-64 target has no FMA, so the compiler cannot contract.

namespace {

// Float-to-integer conversion that truncates towards zero like a cast, but is
// defined for every input: a cast of NaN or of a value outside the target
// range is undefined behaviour in C++. NaN gives 0, out-of-range values
// saturate. For every in-range value the result equals the plain cast.
template <typename Int>
Int TruncTo(double v) {
  constexpr Int kMin = std::numeric_limits<Int>::min();
  constexpr Int kMax = std::numeric_limits<Int>::max();
  if (std::isnan(v)) return 0;
  // -double(kMin) is 2^31 or 2^63, exactly representable; anything at or
  // above it does not fit.
  if (v >= -static_cast<double>(kMin)) return kMax;
  // Values in (kMin - 1, kMin] truncate to kMin; anything lower does not fit.
  if (v <= static_cast<double>(kMin) - 1.0) return kMin;
  return static_cast<Int>(v);
}

// 64-bit add/sub/mul with two's-complement wrap instead of signed overflow
// (undefined). World values are far from the limits, so this only matters for
// garbage input, which must not crash the drawing threads.
int64_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t WrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Division rounding towards zero; the caller guarantees b != 0. INT64_MIN / -1
// overflows (undefined), so it wraps like the other operations.
int64_t DivTowardZero(int64_t a, int64_t b) {
  if (b == -1) return WrapSub(0, a);
  return a / b;
}

// Signed division by 2 rounding towards zero (not an arithmetic shift, which
// would round -3 to -2).
int64_t Halve(int64_t v) { return v / 2; }

int32_t SaturateInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// num / den rounded to the nearest integer, halves away from zero, computed
// exactly (a double division could land on the wrong side of .5). den != 0;
// callers keep |num| well inside int64.
int64_t RoundDivHalfAway(int64_t num, int64_t den) {
  const int64_t q = num / den;
  const uint64_t rest = Magnitude(num % den);
  if (rest >= Magnitude(den) - rest) {
    return (num < 0) != (den < 0) ? q - 1 : q + 1;
  }
  return q;
}

struct Fit64 {
  int64_t width;
  int64_t height;
  int64_t x;
  int64_t y;
};

// The 2:1 fit shared by FitDrawArea and PointToArea. Inputs are widened
// int32 values, so nothing here can overflow.
Fit64 FitTwoToOne(int64_t w, int64_t h) {
  Fit64 fit{};
  fit.height = RoundDivHalfAway(w * 1800, 3600);
  fit.width = w;
  if (h < fit.height) {
    fit.height = h;
    fit.width = h * 3600 / 1800;
  }
  fit.x = Halve(w - fit.width);
  fit.y = Halve(h - fit.height);
  return fit;
}

struct Margins {
  int64_t x = 0;
  int64_t y = 0;
};

// Centring margins of an area of the given aspect inside the client rect.
// The area size is used in whole pixels. A zero area side has no aspect; the
// corresponding margin stays 0 instead of dividing by zero.
Margins AreaMargins(const ClientRect& client, float areaWidth, float areaHeight) {
  const int64_t aw = TruncTo<int32_t>(areaWidth);
  const int64_t ah = TruncTo<int32_t>(areaHeight);
  const int64_t w = static_cast<int64_t>(client.Right) - client.Left;
  const int64_t h = static_cast<int64_t>(client.Bottom) - client.Top;
  Margins m;
  if (ah != 0) {
    const int64_t cw = RoundDivHalfAway(h * aw, ah);
    if (cw < w) m.x = Halve(w - cw);
  }
  if (aw != 0) {
    const int64_t ch = RoundDivHalfAway(w * ah, aw);
    if (ch < h) m.y = Halve(h - ch);
  }
  return m;
}

}  // namespace

bool IsRectSet(const COSMRect64& rect) {
  return rect.MinLat != 0 || rect.MinLon != 0 || rect.MaxLon != 0 || rect.MaxLat != 0;
}

COSMRect64 DefaultWorldRect() { return COSMRect64(-900'000'000, -1'800'000'000, 1'800'000'000, 900'000'000); }

FittedArea FitDrawArea(int mapWidth, int mapHeight) {
  const Fit64 fit = FitTwoToOne(mapWidth, mapHeight);
  FittedArea area;
  area.Width = SaturateInt32(fit.width);
  area.Height = SaturateInt32(fit.height);
  area.X = SaturateInt32(fit.x);
  area.Y = SaturateInt32(fit.y);
  return area;
}

namespace {

// The horizontal stretch of a view from its southern edge c, northern edge f
// and latitude span.
double HorizontalStretch(int64_t c, int64_t f, int64_t latSpan) {
  // 2. Cosine of the centre latitude.
  const double pi = std::acos(-1.0);
  const double mid = (static_cast<double>(f) - static_cast<double>(c)) * 0.5 + static_cast<double>(c);
  const double k = std::cos(pi * (mid / 10'000'000.0) / 180.0);

  // 3. Small views get the horizontal stretch. The 45° test is made on the
  // span rounded to float, so 449,999,999 already counts as 45°.
  double stretch = 1.0;
  if (static_cast<float>(latSpan) < 450'000'000.0f && k > static_cast<double>(0.00001f)) {
    stretch = std::fabs(1.0 / k);
  }
  return stretch;
}

}  // namespace

ScreenProjection::ScreenProjection(const DrawArea& area, const COSMRect64& rect) {
  const float wa = area.Width;
  const float ha = area.Height;
  const int64_t c = rect.MinLat;
  const int64_t d = rect.MinLon;
  const int64_t e = rect.MaxLon;
  const int64_t f = rect.MaxLat;

  // 1. Unset or degenerate view: nothing sensible to map onto.
  if (c == 0 && d == 0 && e == 0 && f == 0) return;
  const int64_t latSpan = WrapSub(f, c);
  const int64_t lonSpan = WrapSub(e, d);
  if (latSpan == 0 || lonSpan == 0) return;
  // Guards against a zero divisor further down: an area without height (a
  // minimised window) draws nothing, and edges beyond 2^53 can make a
  // non-zero span vanish in double.
  if (ha == 0.0f || static_cast<double>(f) == static_cast<double>(c)) return;

  // 2. and 3.
  const double stretch = HorizontalStretch(c, f, latSpan);

  // 4. Span ratio of the view and aspect of the area, both in float.
  const float spanRatio = static_cast<float>((static_cast<double>(e) - static_cast<double>(d)) /
                                             (static_cast<double>(f) - static_cast<double>(c)));
  const float aspect = static_cast<float>(static_cast<double>(wa) / static_cast<double>(ha));

  // 5. Block width if the area width is used in full.
  const float fullWidth = wa / spanRatio * aspect;
  const int64_t widthF = TruncTo<int32_t>(fullWidth);

  // 6. Block height that width implies after the stretch.
  const int64_t widthG = TruncTo<int64_t>(static_cast<double>(widthF) * stretch);
  const int64_t heightI = DivTowardZero(WrapMul(widthG, latSpan), lonSpan);

  // 7. If that height does not fit, start from the area height instead. The
  // block then fills the height exactly when the view's span ratio equals the
  // area's aspect; other ratios scale it (taller views overhang the area).
  const int64_t areaHeightInt = TruncTo<int32_t>(ha);
  int64_t blockW;  // pixels
  int64_t blockH;  // pixels
  if (areaHeightInt >= heightI) {
    blockW = widthF;
    blockH = heightI;
  } else {
    const float fullHeight = ha / spanRatio * aspect;
    const int64_t heightO = TruncTo<int32_t>(fullHeight);
    blockH = heightO;
    blockW = TruncTo<int64_t>(static_cast<double>(heightO) / stretch * static_cast<double>(lonSpan) /
                              static_cast<double>(latSpan));
  }

  const float marginDiff = wa - static_cast<float>(blockW);
  valid_ = true;
  minLat_ = c;
  minLon_ = d;
  latSpan_ = latSpan;
  lonSpan_ = lonSpan;
  blockW_ = blockW;
  blockH_ = blockH;
  marginX_ = Halve(TruncTo<int64_t>(marginDiff));
  areaH_ = TruncTo<int64_t>(ha);
}

PixelPointF ScreenProjection::Apply(double lon, double lat) const {
  if (!valid_) return {};
  // 8. x: position in the block plus the left margin.
  const int64_t lonI = TruncTo<int64_t>(lon);
  const int64_t xi = TruncTo<int32_t>(static_cast<double>(WrapSub(lonI, minLon_)) / static_cast<double>(lonSpan_) *
                                      static_cast<double>(blockW_));
  const float x = static_cast<float>(WrapAdd(xi, marginX_));

  // 9. y: measured down from the top; MaxLat lies on the block's top edge.
  const int64_t latI = TruncTo<int64_t>(lat);
  const int64_t yi = TruncTo<int32_t>(static_cast<double>(WrapSub(latI, minLat_)) / static_cast<double>(latSpan_) *
                                      static_cast<double>(blockH_));
  const float y = static_cast<float>(WrapSub(WrapSub(areaH_, Halve(WrapSub(areaH_, blockH_))), yi));
  return {x, y};
}

PixelPointF WorldToScreen(const DrawArea& area, const COSMRect64& rect, double lon, double lat) {
  return ScreenProjection(area, rect).Apply(lon, lat);
}

COSMRect64 FitViewToDrawArea(const COSMRect64& rect) {
  // Edges within ±2^60 keep every span, doubled, and every widened edge
  // within 64 bits.
  constexpr int64_t kLimit = int64_t{1} << 60;
  const auto within = [](int64_t v) { return v >= -kLimit && v <= kLimit; };
  if (!within(rect.MinLat) || !within(rect.MaxLat) || !within(rect.MinLon) || !within(rect.MaxLon)) return rect;
  const int64_t latSpan = rect.MaxLat - rect.MinLat;
  const int64_t lonSpan = rect.MaxLon - rect.MinLon;
  if (latSpan <= 0 || lonSpan <= 0) return rect;

  // With the stretch A, a view of span ratio 2·√A maps onto a block of the
  // area's full height and 1/√A of its width; any other ratio gives a block
  // smaller in both, or one that overhangs the area at top and bottom. So
  // the rect is widened to that ratio along its short side.
  const auto widened = [&rect, latSpan, lonSpan](double ratio) {
    COSMRect64 view = rect;
    const double wantedLon = std::ceil(ratio * static_cast<double>(latSpan));
    const double wantedLat = std::ceil(static_cast<double>(lonSpan) / ratio);
    if (wantedLon > static_cast<double>(lonSpan)) {
      const auto extra = static_cast<int64_t>(wantedLon) - lonSpan;
      view.MinLon -= extra / 2;
      view.MaxLon += extra - extra / 2;
    } else if (wantedLat > static_cast<double>(latSpan)) {
      const auto extra = static_cast<int64_t>(wantedLat) - latSpan;
      view.MinLat -= extra / 2;
      view.MaxLat += extra - extra / 2;
    }
    return view;
  };
  COSMRect64 view = widened(2.0 * std::sqrt(HorizontalStretch(rect.MinLat, rect.MaxLat, latSpan)));
  // Widened to 45° of latitude or more, the view loses its stretch: then the
  // plain 2:1 (which widens the latitude at least as far).
  if (HorizontalStretch(view.MinLat, view.MaxLat, view.MaxLat - view.MinLat) == 1.0) view = widened(2.0);
  return view;
}

COSMPoint64 ScreenToWorld(const DrawArea& area, const COSMRect64& rect, double sx, double sy) {
  const PixelPointF topLeft = WorldToScreen(area, rect, static_cast<double>(rect.MinLon),
                                            static_cast<double>(rect.MaxLat));
  const PixelPointF bottomRight = WorldToScreen(area, rect, static_cast<double>(rect.MaxLon),
                                                static_cast<double>(rect.MinLat));
  const int64_t lonSpan = WrapSub(rect.MaxLon, rect.MinLon);
  const int64_t latSpan = WrapSub(rect.MaxLat, rect.MinLat);

  // The block size is taken in float, as the forward transform produced it.
  const float blockW = bottomRight.X - topLeft.X;
  const float blockH = bottomRight.Y - topLeft.Y;

  // A degenerate rect (or an area too small to hold a pixel) maps both
  // corners onto the same spot; the axis then falls back to its minimum
  // instead of dividing by zero.
  COSMPoint64 world(rect.MinLon, rect.MinLat);
  if (blockW != 0.0f) {
    world.Lon = TruncTo<int64_t>((sx - static_cast<double>(topLeft.X)) * static_cast<double>(lonSpan) /
                                     static_cast<double>(blockW) +
                                 static_cast<double>(rect.MinLon));
  }
  if (blockH != 0.0f) {
    world.Lat = TruncTo<int64_t>((sy - static_cast<double>(topLeft.Y)) * static_cast<double>(latSpan) /
                                     static_cast<double>(blockH) +
                                 static_cast<double>(rect.MinLat));
  }
  return world;
}

int32_t PointToArea(const ClientRect& client, PixelPoint& point) {
  const Fit64 fit = FitTwoToOne(static_cast<int64_t>(client.Right) - client.Left,
                                static_cast<int64_t>(client.Bottom) - client.Top);
  point.X = SaturateInt32(point.X - fit.x);
  point.Y = SaturateInt32(point.Y - fit.y);
  return SaturateInt32(fit.height);
}

void ClientToArea(const ClientRect& client, float areaWidth, float areaHeight, PixelPoint& point) {
  const Margins m = AreaMargins(client, areaWidth, areaHeight);
  point.X = SaturateInt32(point.X - m.x);
  point.Y = SaturateInt32(point.Y - m.y);
}

void ClientToAreaF(const ClientRect& client, float areaWidth, float areaHeight, PixelPointF& point) {
  const Margins m = AreaMargins(client, areaWidth, areaHeight);
  point.X -= static_cast<float>(m.x);
  point.Y -= static_cast<float>(m.y);
}

void AreaToClient(const ClientRect& client, float areaWidth, float areaHeight, PixelPoint& point) {
  const Margins m = AreaMargins(client, areaWidth, areaHeight);
  point.X = SaturateInt32(point.X + m.x);
  point.Y = SaturateInt32(point.Y + m.y);
}

float ZoomWidth(float areaHeight, const COSMRect64& viewRect, float x) {
  // Each edge goes to float on its own before the subtraction, so near the
  // poles a span of a few units can come out as 0 or 64.
  const float span = static_cast<float>(viewRect.MaxLat) - static_cast<float>(viewRect.MinLat);
  // What the division would give in IEEE arithmetic, without dividing by 0.
  if (span == 0.0f) return std::numeric_limits<float>::infinity();
  return areaHeight / span * 75.0f * x;
}

float DetailFactor(const COSMRect64& viewRect) {
  // An inverted (negative) span counts as a small view.
  const int64_t span = WrapSub(viewRect.MaxLat, viewRect.MinLat);
  return span <= 450'000'000 ? 2.0f : 1.0f;
}

float SegmentAngle(float x1, float y1, float x2, float y2) {
  const float ax = static_cast<float>(std::fabs(static_cast<double>(x1 - x2)));
  const float ay = static_cast<float>(std::fabs(static_cast<double>(y1 - y2)));
  const float squares = ax * ax + ay * ay;
  const float len = static_cast<float>(std::sqrt(static_cast<double>(squares)));
  // No direction to measure; callers skip such segments anyway.
  if (len == 0.0f) return 0.0f;

  // The float value of pi, not the double one, is used for the turn and the
  // scale, so that a left-pointing segment comes out at exactly 180.
  const double piF = static_cast<double>(static_cast<float>(std::acos(-1.0)));
  double theta = std::asin((static_cast<double>(y2) - static_cast<double>(y1)) / static_cast<double>(len));
  if (x1 > x2) theta = piF - theta;

  double r = theta / (piF * -1.0 * 2.0) * 360.0;
  while (r < 0.0) r += 360.0;
  return static_cast<float>(r);
}

int CCutPoints::DistanceToLine(double x1, double y1, double x2, double y2, double px, double py, double& distance) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double lengthSquared = dx * dx + dy * dy;
  // A zero-length line has no direction; measure to its single point rather
  // than produce NaN.
  const double t = lengthSquared != 0.0 ? -((x1 - px) * dx + (y1 - py) * dy) / lengthSquared : 0.0;
  const double footX = x1 + t * dx;
  const double footY = y1 + t * dy;
  distance = std::sqrt((footX - px) * (footX - px) + (footY - py) * (footY - py));
  return 1;
}
