/*
 * Measures the GPS track and finds the segment under the pointer. The hit test projects the points
 * to drawing-area pixels and takes the first segment that fits, while the distance sums walk a
 * layer's selected range twice, once for odometer steps and once for straight lines. The status
 * text is built from those sums. No result is kept between calls, so each call reads the lists and
 * selections as they stand.
 */
#include "gps/gps_distance.h"

#include "gps/gps_filters.h"
#include "gps/gps_load.h"
#include "render/layer.h"

#include <charconv>
#include <cmath>

namespace {

constexpr double kEarthRadiusKm = 6378.388;
constexpr float kHitBand = 10.0f;  // [px] to either side of a segment

// pi as the single-precision value, widened.
const double kPi = static_cast<double>(static_cast<float>(std::acos(-1.0)));

// Turns degrees × 10^7 into radians: 900000000 is 90 degrees, about 1.5708.
double Radians(int32_t world) { return static_cast<double>(world) / 10000000.0 * kPi / 180.0; }

// With driver 0, or an index past the end of Drivers, no point counts as another driver's, so the
// sums take in all.
bool OtherDriver(const CGpsEngineData& data, const COSMGPS& point) {
  return data.SelectedDriver > 0 && static_cast<size_t>(data.SelectedDriver) < data.Drivers.size() &&
         point.Driver != *data.Drivers[static_cast<size_t>(data.SelectedDriver)];
}

void AppendFixed2(std::string& out, double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  if (result.ec == std::errc()) out.append(buffer, result.ptr);
}

}  // namespace

int32_t SegmentHitTest(const CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint point,
                       const COSMThread* layer) {
  PointToArea(mapRect, point);
  if (layer == nullptr) layer = FindGpsLayer(mainEngine);
  if (layer == nullptr || !layer->Engine) return -1;
  const CGpsEngineData* data = FindGpsData(*layer->Engine);
  if (data == nullptr || data->GpsPoints.size() == 1) return -1;

  const ScreenProjection projection(DrawArea{0.0f, 0.0f, mainEngine.AreaWidth, mainEngine.AreaHeight},
                                    mainEngine.ViewRect);
  const auto mx = static_cast<float>(point.X);
  const auto my = static_cast<float>(point.Y);
  // The day test of IsPointInSelectedDays, worked out once for all points.
  const CGpsEngineData* days = FindGpsLayerData(mainEngine);
  if (days == nullptr) return -1;
  int32_t first = 0, end = 0;
  const bool allDays = days->SelectedDay == 0;
  if (!allDays && !SelectedPointRange(*days, first, end)) return -1;

  CCutPoints cut;
  const auto count = static_cast<int32_t>(data->GpsPoints.size());
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (!allDays && (i < first || i >= end)) continue;
    if (!PointPassesLegendFilter(*data, i)) continue;
    const COSMGPS& a = *data->GpsPoints[static_cast<size_t>(i)];
    const COSMGPS& b = *data->GpsPoints[static_cast<size_t>(i) + 1];
    const PixelPointF pa = projection.Apply(a.Lon, a.Lat);
    const PixelPointF pb = projection.Apply(b.Lon, b.Lat);
    double t = 0.0;
    cut.DistanceToLine(pa.X, pa.Y, pb.X, pb.Y, mx, my, t);
    const float length = std::sqrt((pb.X - pa.X) * (pb.X - pa.X) + (pb.Y - pa.Y) * (pb.Y - pa.Y));
    const float toA = std::sqrt((mx - pa.X) * (mx - pa.X) + (my - pa.Y) * (my - pa.Y));
    const float toB = std::sqrt((mx - pb.X) * (mx - pb.X) + (my - pb.Y) * (my - pb.Y));
    // The line through a and b has no ends, so both end distances must stay within the segment's
    // length. For a segment from (0, 0) to (100, 0), the pointer (50, 8) hits, while (105, 0) lies
    // on the line but is 105 px from the start and misses.
    if (length != 0.0f && std::fabs(t) <= kHitBand && toA <= length && toB <= length && std::fabs(t) < 1000.0) {
      return i;
    }
  }
  return -1;
}

double StraightLineKm(const COSMGPS& a, const COSMGPS& b) {
  const double latA = Radians(a.Lat), lonA = Radians(a.Lon);
  const double latB = Radians(b.Lat), lonB = Radians(b.Lon);
  double x = std::cos(lonB - lonA) * (std::cos(latB) * std::cos(latA)) + std::sin(latB) * std::sin(latA);
  // Rounding can push the cosine of a zero (or half-turn) angle past ±1.
  if (x >= 1.0) return 0.0;
  // acos gives NaN below -1, which would spoil every sum it is added to.
  if (x < -1.0) x = -1.0;
  return std::acos(x) * kEarthRadiusKm;
}

RouteKm RouteDistances(const CVUVErir& mainEngine) {
  RouteKm km;
  const CGpsEngineData* mainData = FindGpsData(mainEngine);
  const int32_t mainSpan = mainData != nullptr ? mainData->DaySpan : 0;
  for (const auto& layer : mainEngine.Layers) {
    if (!layer->Engine) continue;
    const CGpsEngineData* data = FindGpsData(*layer->Engine);
    if (data == nullptr || data->Days.empty()) continue;

    const auto n = static_cast<int64_t>(data->GpsPoints.size());
    const auto days = static_cast<int64_t>(data->Days.size());
    int64_t start = 0, stop = n;
    const int64_t day = data->SelectedDay;
    if (day >= 0 && day < days) {
      start = data->Days[static_cast<size_t>(day)]->Lon;
      // The span comes from the main engine and widens a single day only; entry 0 stands for all
      // days. With day 2, span 1 and a last point index of 39 in entry 3, stop becomes 40, one
      // past the range.
      int64_t d = day + (day != 0 ? mainSpan : 0);
      if (d >= days - 1) d = days - 1;
      if (d < day) d = day;  // a negative span widens nothing
      stop = static_cast<int64_t>(data->Days[static_cast<size_t>(d)]->Lat) + 1;
    }
    if (start < 0) start = 0;
    if (stop > n) stop = n;
    const auto& points = data->GpsPoints;

    for (int64_t j = start; j < stop - 1;) {
      // User positions are skipped, so a step joins two recorded readings: 120 at j, a user
      // position, then 100 at k adds 20. When none follows, k reaches stop and the loop ends.
      int64_t k = j + 1;
      while (k < stop && points[static_cast<size_t>(k)]->User != 0) ++k;
      if (k < stop && !OtherDriver(*data, *points[static_cast<size_t>(j)])) {
        km.Odometer += static_cast<double>(static_cast<int64_t>(AtoiC(points[static_cast<size_t>(j)]->Km)) -
                                           AtoiC(points[static_cast<size_t>(k)]->Km));
      }
      j = k;
    }
    // User positions count here, and the driver test looks at the start point only.
    for (int64_t e = start; e + 1 < stop; ++e) {
      const COSMGPS& a = *points[static_cast<size_t>(e)];
      if (!OtherDriver(*data, a)) km.StraightLine += StraightLineKm(a, *points[static_cast<size_t>(e) + 1]);
    }
  }
  return km;
}

std::string UpdateRouteStatus(const CVUVErir& mainEngine) {
  const RouteKm km = RouteDistances(mainEngine);
  // Written as a negation so that a NaN sum also gives the idle text.
  if (!(km.StraightLine > 0.0)) return "Bereit.";
  std::string text = "Strecke Original: ";
  AppendFixed2(text, km.Odometer);
  text += " km (Luftlinie: ";
  AppendFixed2(text, km.StraightLine);
  text += " km)";
  return text;
}
