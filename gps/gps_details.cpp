#include "gps/gps_details.h"

#include "gps/gps_distance.h"
#include "gps/gps_filters.h"
#include "gps/gps_layer.h"
#include "gps/gps_load.h"
#include "render/layer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

constexpr const char* kTimespanError = "Error getting GPS-Timespan";
constexpr const char* kLineBreak = "\r\n";
constexpr float kHitHalfSize = 10.0f;  // [px], half the side of the square around a point
constexpr int32_t kMarkerDrop = 2;     // the marker sits this much below its point [px]

// A screen position truncated to whole pixels. Points far off the view
// project far outside; they are held to a range that later pixel sums cannot
// overflow.
int32_t TruncPixel(float v) {
  constexpr float kLimit = 1.0e9f;
  if (std::isnan(v)) return 0;
  if (v > kLimit) return static_cast<int32_t>(kLimit);
  if (v < -kLimit) return static_cast<int32_t>(-kLimit);
  return static_cast<int32_t>(v);
}

// printf's "%f": six decimals, whatever the process locale says.
std::string FixedSix(double value) {
  char buffer[400];  // the largest double has 309 digits before the point
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// The label number of point j, or empty when j is outside the range or
// belongs to another driver than `driver`.
std::string NeighbourNumber(const CGpsEngineData& data, int64_t j, int32_t first, int32_t end,
                            std::string_view driver) {
  if (j < first || j >= end || !IsValidIndex(j, data.GpsPoints.size())) return std::string();
  if (data.GpsPoints[static_cast<size_t>(j)]->Driver != driver) return std::string();
  return std::to_string(static_cast<int64_t>(end) - j);
}

// Odometer difference from point i to the next point, or 0 for the last one.
int64_t KmToNext(const CGpsEngineData& data, size_t i) {
  const size_t next = i + 1 < data.GpsPoints.size() ? i + 1 : i;
  return static_cast<int64_t>(AtoiC(data.GpsPoints[i]->Km)) - AtoiC(data.GpsPoints[next]->Km);
}

// Label number of point i for the range ending at `end`, at least 1.
int64_t LabelNumber(int32_t end, int64_t i) {
  const int64_t n = static_cast<int64_t>(end) - i;
  return n < 1 ? 1 : n;
}

PixelPoint AreaPixelToMap(const ClientRect& mapRect, const CVUVErir& mainEngine, PixelPointF p) {
  PixelPoint pixel{TruncPixel(p.X), TruncPixel(p.Y)};
  AreaToClient(mapRect, mainEngine.AreaWidth, mainEngine.AreaHeight, pixel);
  return pixel;
}

}  // namespace

int32_t GpsPointHitTest(const CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint pointer,
                        std::vector<std::string>& texts, PixelPoint& position, PixelPoint& previous) {
  ClientToArea(mapRect, mainEngine.AreaWidth, mainEngine.AreaHeight, pointer);
  const COSMThread* layer = FindGpsLayer(mainEngine);
  if (layer == nullptr || !layer->Engine) return -1;
  const CGpsEngineData* data = FindGpsData(*layer->Engine);
  if (data == nullptr || data->GpsPoints.empty()) return -1;

  const ScreenProjection projection(DrawArea{0.0f, 0.0f, mainEngine.AreaWidth, mainEngine.AreaHeight},
                                    mainEngine.ViewRect);
  const auto x = static_cast<float>(pointer.X);
  const auto y = static_cast<float>(pointer.Y);
  int32_t hit = -1;
  // The points of the selected days, found once rather than asked point by
  // point: a pointer move over a million points must stay quick.
  const auto count = static_cast<int32_t>(data->GpsPoints.size());
  int32_t from = 0, to = count;
  if (data->SelectedDay != 0) {
    if (!SelectedPointRange(*data, from, to)) return -1;
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
  }
  for (int32_t i = from; i < to; ++i) {
    if (!PointPassesLegendFilter(*data, i)) continue;
    const COSMGPS& point = *data->GpsPoints[static_cast<size_t>(i)];
    const PixelPointF p = projection.Apply(point.Lon, point.Lat);
    if (!(p.X - kHitHalfSize < x && x < p.X + kHitHalfSize && p.Y - kHitHalfSize < y && y < p.Y + kHitHalfSize)) {
      continue;
    }
    // Every hit adds its box; the last one decides the anchor and the marker.
    hit = i;
    position = AreaPixelToMap(mapRect, mainEngine, p);
    texts.push_back(PointTipText(*data, i));
    PixelPointF before = p;
    if (i > 0) {
      const COSMGPS& prior = *data->GpsPoints[static_cast<size_t>(i) - 1];
      before = projection.Apply(prior.Lon, prior.Lat);
    }
    previous = AreaPixelToMap(mapRect, mainEngine, before);
  }
  return hit;
}

std::string PointTipText(const CGpsEngineData& data, int32_t index) {
  int32_t first = 0, end = 0;
  if (!SelectedPointRange(data, first, end)) return kTimespanError;
  if (!IsValidIndex(index, data.GpsPoints.size())) return std::string();
  const auto i = static_cast<size_t>(index);
  const COSMGPS& point = *data.GpsPoints[i];
  const int64_t n = LabelNumber(end, index);
  const std::string next = NeighbourNumber(data, static_cast<int64_t>(index) + 1, first, end, point.Driver);
  const std::string prev = NeighbourNumber(data, static_cast<int64_t>(index) - 1, first, end, point.Driver);

  std::string text = "Punkt " + std::to_string(n) + " ( " + next + " - " + std::to_string(n) + " - " + prev + " )";
  text += kLineBreak;
  text += point.Name;
  text += kLineBreak + DisplayDriverName(point.Driver);
  text += kLineBreak + ("Lon: " + FixedSix(static_cast<double>(point.Lon) / 10000000.0));
  text += kLineBreak + ("Lat: " + FixedSix(static_cast<double>(point.Lat) / 10000000.0));
  text += kLineBreak + ("Km-Stand: " + point.Km.str() + " km");
  text += kLineBreak + ("Km-Differenz: " + std::to_string(KmToNext(data, i)) + " km ( " + std::to_string(n - 1) +
                        " - " + std::to_string(n) + " )");
  return text;
}

std::string SegmentTipText(const CGpsEngineData& data, int32_t segment) {
  int32_t first = 0, end = 0;
  if (!SelectedPointRange(data, first, end)) return kTimespanError;
  if (!IsValidIndex(segment, data.GpsPoints.size())) return std::string();
  const auto s = static_cast<size_t>(segment);
  const COSMGPS& point = *data.GpsPoints[s];
  const std::string next = NeighbourNumber(data, static_cast<int64_t>(segment) + 1, first, end, point.Driver);

  std::string text = next + " - " + std::to_string(LabelNumber(end, segment));
  text += kLineBreak + DisplayDriverName(point.Driver);
  text += kLineBreak + ("Km-Differenz: " + std::to_string(KmToNext(data, s)) + " km ");
  return text;
}

GpsTipAction CGpsTipState::HoverPoints(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint pointer,
                                       int32_t toolbarHeight) {
  GpsTipAction action;
  const int32_t old = TipIndex;
  std::vector<std::string> texts;
  PixelPoint position, previous;
  TipIndex = GpsPointHitTest(mainEngine, mapRect, pointer, texts, position, previous);
  if (TipIndex == -1) {
    if (TipVisible == 1) {
      action.StopBlink = true;
      MarkerBlink = 0;
      action.Invalidate = true;
    }
    TipVisible = 0;
    return action;
  }

  if (CGpsEngineData* data = FindGpsLayerData(mainEngine)) data->HoverSegment = -1;
  if (TipIndex != old) TipVisible = 0;
  if (TipVisible == 0) {
    TipX = position.X;
    TipY = position.Y + toolbarHeight;
    MarkerX = previous.X;
    MarkerY = previous.Y + toolbarHeight + kMarkerDrop;
    MarkerBlink = 1;
    action.StartBlink = true;
    TipLines = std::move(texts);
    action.Invalidate = true;
  }
  TipVisible = 1;
  return action;
}

GpsTipAction CGpsTipState::HoverSegments(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint pointer) {
  GpsTipAction action;
  CGpsEngineData* data = FindGpsLayerData(mainEngine);
  if (data == nullptr) return action;
  const int32_t s = SegmentHitTest(mainEngine, mapRect, pointer);
  if (s < 0) {
    if (data->HoverSegment != -1) {
      data->HoverSegment = -1;
      action.RepaintNow = true;
    }
    return action;
  }
  // The box sits at the pointer in map-area pixels, as the segment hover
  // always placed it.
  TipX = pointer.X;
  TipY = pointer.Y;
  TipLines.assign(1, SegmentTipText(*data, s));
  TipVisible = 1;
  if (s != data->HoverSegment) {
    data->HoverSegment = s;
    action.RepaintNow = true;
  }
  return action;
}

GpsTipAction CGpsTipState::FlipBlink() {
  MarkerBlink = MarkerBlink != 0 ? 0 : 1;
  GpsTipAction action;
  action.RepaintNow = true;
  return action;
}

GpsTipAction CGpsTipState::Hide() {
  GpsTipAction action;
  action.StopBlink = true;
  action.Invalidate = TipVisible != 0 || MarkerBlink != 0;
  TipIndex = -1;
  TipVisible = 0;
  MarkerBlink = 0;
  TipLines.clear();
  return action;
}

void CGpsTipState::DrawBlinkMarker(platform::Surface& surface) const {
  if (MarkerBlink != 1) return;
  const auto x = static_cast<float>(MarkerX);
  const auto y = static_cast<float>(MarkerY);
  DrawMarker(surface, x, y, kGpsDark, 16.0f);
  DrawMarker(surface, x, y, 0xFFFFA21D, 14.0f);
  DrawMarker(surface, x, y, kGpsDark, 11.0f);
  DrawMarker(surface, x, y, 0xFFFFFF00, 9.0f);
}
