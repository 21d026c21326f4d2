#include "gps/gps_layer.h"

#include "gps/gps_filters.h"
#include "gps/gps_labels.h"
#include "platform/codepage.h"
#include "platform/system_info.h"
#include "render/layer.h"
#include "render/name_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::atomic<uint64_t> gDrawings{0};

constexpr platform::Argb kSelectedSegment = 0xFF808080;
constexpr platform::Argb kLegendBox = 0xFFFFFF88;
constexpr platform::Argb kLegendText = 0xFF111111;
constexpr platform::Argb kLegendFrame = 0xFF555555;
constexpr platform::Argb kLegendHighlight = 0x22101010;
constexpr float kMarkerReach = 10.0f;  // half the largest marker [px]

// Lines that reach far beyond the bitmap are cut to a margin around it
// first: the drawing library's fixed-point rasteriser cannot take pixel
// coordinates of millions. Lines wholly on one side outside are skipped.
class SegmentClip {
public:
  SegmentClip(float width, float height)
      : minX_(-kMargin), minY_(-kMargin), maxX_(width + kMargin), maxY_(height + kMargin) {}

  // False when nothing of the segment can show.
  bool Clip(platform::PointF& a, platform::PointF& b) const {
    const int ca = Code(a), cb = Code(b);
    if ((ca & cb) != 0) return false;
    if (Near(a) && Near(b)) return true;
    // Liang-Barsky on the margin rectangle, in double.
    double t0 = 0.0, t1 = 1.0;
    const double dx = static_cast<double>(b.X) - a.X, dy = static_cast<double>(b.Y) - a.Y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.X - minX_, maxX_ - a.X, a.Y - minY_, maxY_ - a.Y};
    for (int k = 0; k < 4; ++k) {
      if (p[k] == 0) {
        if (q[k] < 0) return false;
        continue;
      }
      const double r = q[k] / p[k];
      if (p[k] < 0) {
        if (r > t1) return false;
        t0 = std::max(t0, r);
      } else {
        if (r < t0) return false;
        t1 = std::min(t1, r);
      }
    }
    const platform::PointF from = a;
    a = platform::PointF{static_cast<float>(from.X + t0 * dx), static_cast<float>(from.Y + t0 * dy)};
    b = platform::PointF{static_cast<float>(from.X + t1 * dx), static_cast<float>(from.Y + t1 * dy)};
    return true;
  }

private:
  static constexpr float kMargin = 64.0f;  // [px]
  static constexpr float kNear = 1.0e6f;   // coordinates the rasteriser takes as they are [px]

  int Code(const platform::PointF& p) const {
    return (p.X < minX_ ? 1 : 0) | (p.X > maxX_ ? 2 : 0) | (p.Y < minY_ ? 4 : 0) | (p.Y > maxY_ ? 8 : 0);
  }
  static bool Near(const platform::PointF& p) { return std::fabs(p.X) < kNear && std::fabs(p.Y) < kNear; }

  float minX_, minY_, maxX_, maxY_;
};

// Collects consecutive segments of one pen into one polyline call.
class TrackBatch {
public:
  explicit TrackBatch(platform::Surface& graphics) : graphics_(graphics) {}
  ~TrackBatch() { Flush(); }

  void Add(platform::PointF a, platform::PointF b, const platform::Pen& pen) {
    const bool joins = !points_.empty() && pen.Colour == pen_.Colour && pen.Width == pen_.Width &&
                       points_.back().X == a.X && points_.back().Y == a.Y;
    if (!joins) {
      Flush();
      pen_ = pen;
      points_.push_back(a);
    }
    points_.push_back(b);
  }

  void Flush() {
    if (points_.size() >= 2) graphics_.DrawLines(pen_, points_.data(), static_cast<int32_t>(points_.size()));
    points_.clear();
  }

private:
  platform::Surface& graphics_;
  platform::Pen pen_;
  std::vector<platform::PointF> points_;
};

// Markers of the GPS points as small pictures, one per fill colour and
// eighth-pixel offset of the centre, made with the same circles as
// DrawPointMarker and copied through the layer's key. A view of 100,000
// points then costs copies of 24 × 24 pixels instead of 400,000 circles.
// Centres snap to an eighth of a pixel, far below what the eye or the
// circles' edges can tell.
class MarkerStamps {
public:
  // False when the marker must be drawn as circles: a fill that is the key
  // itself punches a hole through whatever lies below, which a keyed copy
  // cannot do.
  bool Draw(platform::Surface& target, float x, float y, platform::Argb fill) {
    if ((fill & 0x00FFFFFFu) == 0) return false;
    const double sx = std::floor(static_cast<double>(x) * kSteps + 0.5) / kSteps;
    const double sy = std::floor(static_cast<double>(y) * kSteps + 0.5) / kSteps;
    const double ix = std::floor(sx), iy = std::floor(sy);
    const auto fx = static_cast<int>((sx - ix) * kSteps), fy = static_cast<int>((sy - iy) * kSteps);
    const uint64_t key = (static_cast<uint64_t>(fill) << 8) | static_cast<uint64_t>(fx * kSteps + fy);
    auto it = stamps_.find(key);
    if (it == stamps_.end()) {
      if (stamps_.size() >= 4096) stamps_.clear();
      auto stamp = std::make_unique<platform::Bitmap>(kSize, kSize);
      {
        platform::Surface surface(*stamp);
        surface.FillRectangleI(0xFF000000, 0, 0, kSize, kSize);
        DrawPointMarker(surface, static_cast<float>(kOrigin + static_cast<double>(fx) / kSteps),
                        static_cast<float>(kOrigin + static_cast<double>(fy) / kSteps), fill);
      }
      it = stamps_.emplace(key, std::move(stamp)).first;
    }
    const platform::RectF whole{0, 0, kSize, kSize};
    target.DrawBitmap(*it->second,
                      platform::RectF{static_cast<float>(ix - kOrigin), static_cast<float>(iy - kOrigin), kSize, kSize},
                      whole, platform::ColourKey::Black);
    return true;
  }

private:
  static constexpr int kSteps = 8;    // positions a pixel
  static constexpr int kSize = 24;    // [px]
  static constexpr int kOrigin = 11;  // marker centre in the stamp [px]
  std::unordered_map<uint64_t, std::unique_ptr<platform::Bitmap>> stamps_;
};

bool MarkerMayShow(const PixelPointF& p, float width, float height) {
  return p.X > -kMarkerReach && p.Y > -kMarkerReach && p.X < width + kMarkerReach && p.Y < height + kMarkerReach;
}

// Everything the drawing depends on, so a repaint can tell whether the
// bitmap still holds it.
std::vector<int64_t> DrawingInputs(const CVUVErir& engine, const COSMThread& layer, const CGpsEngineData& data) {
  auto bits = [](float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return static_cast<int64_t>(u);
  };
  std::vector<int64_t> in = {
      engine.ShowPoints,
      engine.ShowLines,
      engine.ShowNumbers,
      engine.ViewRect.MinLat,
      engine.ViewRect.MinLon,
      engine.ViewRect.MaxLon,
      engine.ViewRect.MaxLat,
      bits(layer.DrawArea.X),
      bits(layer.DrawArea.Y),
      bits(layer.DrawArea.Width),
      bits(layer.DrawArea.Height),
      data.SelectedDay,
      data.DaySpan,
      data.SelectedDriver,
      data.HoverLegend,
      data.PinnedLegend,
      data.SelectedPoint,
      data.SelectedLocation,
      data.SelectedUserPoint,
      data.HoverSegment,
      static_cast<int64_t>(data.Revision),
      layer.LayerImageClears,
      static_cast<int64_t>(reinterpret_cast<intptr_t>(layer.LayerImage.get())),
  };
  // The driver list is reordered in place when the lists are filled.
  for (const auto& driver : data.Drivers) in.push_back(static_cast<int64_t>(reinterpret_cast<intptr_t>(driver.get())));
  return in;
}

void DrawNumber(platform::Surface& graphics, const platform::Font& font, int32_t number, PixelPointF centre) {
  static const platform::StringFormat kCentred{platform::TextAlign::Center, platform::TextAlign::Center};
  const std::string digits = std::to_string(number);
  graphics.DrawStringOutline(platform::DecodeCp1252(digits), font, platform::RectF{centre.X, centre.Y, 0, 0}, kCentred,
                             platform::Pen{kGpsDark, 1.0f}, kGpsDark);
}

}  // namespace

int DrawMarker(platform::Surface& graphics, float x, float y, platform::Argb colour, float diameter) {
  const float r = diameter * 0.5f;
  graphics.FillEllipse(colour, platform::RectF{x - r, y - r, diameter, diameter});
  return 0;
}

void DrawPointMarker(platform::Surface& graphics, float x, float y, platform::Argb fill) {
  DrawMarker(graphics, x, y, kGpsDark, 16.0f);
  DrawMarker(graphics, x, y, 0xFFFFFFFF, 14.0f);
  DrawMarker(graphics, x, y, kGpsDark, 11.0f);
  DrawMarker(graphics, x, y, fill, 9.0f);
}

void DrawHaloMarker(platform::Surface& graphics, float x, float y) { DrawMarker(graphics, x, y, kGpsDark, 20.0f); }

int DrawGpsLayer(CVUVErir& engine, COSMThread& layer) {
  gDrawings.fetch_add(1, std::memory_order_relaxed);
  CGpsEngineData* data = FindGpsData(engine);
  if (data == nullptr) return 0;
  data->DrawnInputs = DrawingInputs(engine, layer, *data);
  if (engine.ShowPoints == 0) {
    // Nothing is drawn, so no legend entry may be hit either.
    data->Legend.clear();
    return 0;
  }
  const uint32_t start = platform::TickCount();

  int32_t first = 0, end = 0;
  if (!SelectedPointRange(*data, first, end)) return 0;
  const auto pointCount = static_cast<int32_t>(data->GpsPoints.size());
  first = std::clamp(first, 0, pointCount);
  end = std::clamp(end, first, pointCount);
  if (!layer.LayerGraphics) return 0;
  platform::Surface& g = *layer.LayerGraphics;
  const ::DrawArea area = layer.DrawArea;
  const ScreenProjection projection(area, engine.ViewRect);
  auto screen = [&](const COSMGPS& p) {
    return projection.Apply(static_cast<double>(p.Lon), static_cast<double>(p.Lat));
  };
  const SegmentClip clip(area.Width, area.Height);
  auto toPoint = [](PixelPointF p) { return platform::PointF{p.X, p.Y}; };

  // Screen positions and filter results of the range, used by every step.
  const auto n = static_cast<size_t>(end - first);
  std::vector<PixelPointF> at(n);
  std::vector<uint8_t> passes(n);
  for (size_t k = 0; k < n; ++k) {
    const auto i = static_cast<int32_t>(first + static_cast<int32_t>(k));
    at[k] = screen(*data->GpsPoints[static_cast<size_t>(i)]);
    passes[k] = PointPassesLegendFilter(*data, i) ? 1 : 0;
  }

  // The segment chosen for inserting a position.
  const int32_t selected = data->SelectedPoint;
  if (selected != -1 && IsValidIndex(selected, data->GpsPoints.size()) &&
      IsValidIndex(selected + 1, data->GpsPoints.size()) && engine.ShowLines == 1) {
    platform::PointF a = toPoint(screen(*data->GpsPoints[static_cast<size_t>(selected)]));
    platform::PointF b = toPoint(screen(*data->GpsPoints[static_cast<size_t>(selected) + 1]));
    if (clip.Clip(a, b)) g.DrawLines(platform::Pen{kSelectedSegment, 1.0f}, std::array{a, b}.data(), 2);
  }

  // Track lines; only a segment's start point is tested against the filter.
  if (engine.ShowLines != 0) {
    TrackBatch batch(g);
    for (size_t k = 0; k + 1 < n; ++k) {
      if (passes[k] == 0) continue;
      const auto i = static_cast<int32_t>(first + static_cast<int32_t>(k));
      platform::PointF a = toPoint(at[k]), b = toPoint(at[k + 1]);
      if (!clip.Clip(a, b)) continue;
      batch.Add(a, b, platform::Pen{TrackColour(*data, i), i == data->HoverSegment ? 3.0f : 1.0f});
    }
  }

  if (data->SelectedLocation != -1 && IsValidIndex(data->SelectedLocation, data->Locations.size())) {
    const PixelPointF p = screen(*data->Locations[static_cast<size_t>(data->SelectedLocation)]);
    DrawHaloMarker(g, p.X, p.Y);
  }
  for (const auto& location : data->Locations) {
    if (location->DeleteFlag == "1") continue;
    const PixelPointF p = screen(*location);
    if (MarkerMayShow(p, area.Width, area.Height)) DrawPointMarker(g, p.X, p.Y, location->Color | 0xFF000000u);
  }
  if (data->SelectedUserPoint != -1 && first <= data->SelectedUserPoint && data->SelectedUserPoint < end) {
    const PixelPointF p = at[static_cast<size_t>(data->SelectedUserPoint - first)];
    DrawHaloMarker(g, p.X, p.Y);
  }

  // Markers. A marker exactly like the one drawn just before it changes no
  // pixel, so runs of identical positions cost one marker.
  MarkerStamps stamps;
  bool havePrevious = false;
  PixelPointF previous;
  platform::Argb previousFill = 0;
  for (size_t k = 0; k < n; ++k) {
    if (passes[k] == 0) continue;
    const auto i = static_cast<int32_t>(first + static_cast<int32_t>(k));
    const PixelPointF p = at[k];
    if (!MarkerMayShow(p, area.Width, area.Height)) continue;
    const platform::Argb fill = data->GpsPoints[static_cast<size_t>(i)]->User != 0 ? kUserPointFill
                                                                                   : TrackColour(*data, i);
    if (havePrevious && p.X == previous.X && p.Y == previous.Y && fill == previousFill) continue;
    if (!stamps.Draw(g, p.X, p.Y, fill)) DrawPointMarker(g, p.X, p.Y, fill);
    havePrevious = true;
    previous = p;
    previousFill = fill;
  }

  if (engine.ShowNumbers != 0 && !data->GpsPoints.empty() && n > 0) {
    // 16 px glyphs: the font takes points at 96 dpi.
    const platform::Font font("Courier New", 12.0f, platform::FontStyle::Bold);
    if (font.IsValid()) {
      for (const GpsLabel& label : PlaceGpsLabels(at, passes, first, end)) {
        // Labels off the bitmap still reserved their boxes; drawing them shows nothing.
        if (label.Centre.X < -200.0f || label.Centre.Y < -50.0f || label.Centre.X > area.Width + 200.0f ||
            label.Centre.Y > area.Height + 50.0f) {
          continue;
        }
        DrawNumber(g, font, label.Number, label.Centre);
      }
    }
  }

  DrawGpsLegend(engine, first, end, g, area, engine.ViewRect, layer);
  platform::DebugPrintf("whole time = %i ms for gps coords\r\n", static_cast<int>(platform::TickCount() - start));
  return 0;
}

int DrawGpsLegend(CVUVErir& engine, int32_t first, int32_t end, platform::Surface& graphics, const ::DrawArea& area,
                  const COSMRect64& view, COSMThread& /*layer*/) {
  CGpsEngineData* data = FindGpsData(engine);
  if (data == nullptr) return 0;
  data->Legend.clear();
  const auto count = static_cast<int32_t>(data->GpsPoints.size());
  first = std::clamp(first, 0, count);
  end = std::clamp(end, first, count);

  // One entry per driver in order of first appearance.
  std::unordered_map<std::string, size_t> known;
  const CGpsText* lastRaw = nullptr;
  for (int32_t i = first; i < end; ++i) {
    const COSMGPS& point = *data->GpsPoints[static_cast<size_t>(i)];
    if (lastRaw != nullptr && *lastRaw == point.Driver) continue;  // the common case: same driver as before
    lastRaw = &point.Driver;
    std::string name = DisplayDriverName(point.Driver);
    if (known.find(name) != known.end()) continue;
    known.emplace(name, data->Legend.size());
    GpsLegendEntry entry;
    entry.Name = std::move(name);
    entry.Point = &point;
    data->Legend.push_back(std::move(entry));
  }

  std::unique_ptr<platform::Font> font;
  for (const char* family : {"Arial", "Calibri", "Courier New", "Microsoft Sans Serif"}) {
    font = std::make_unique<platform::Font>(family, 10.0f, platform::FontStyle::Bold);
    if (font->IsValid()) break;
  }
  if (!font->IsValid()) return 0;
  const platform::StringFormat near{platform::TextAlign::Near, platform::TextAlign::Near};

  std::vector<std::u16string> texts;
  texts.reserve(data->Legend.size());
  int32_t boxWidth = 0;
  int32_t boxHeight = 15;
  for (GpsLegendEntry& entry : data->Legend) {
    texts.push_back(DecodeNameText(entry.Name));
    platform::RectF box;
    if (graphics.MeasureString(texts.back(), *font, platform::RectF{}, near, box) != platform::Status::Ok) box = {};
    entry.Width = TruncatePixel(box.Width);
    entry.Height = TruncatePixel(box.Height + 15.0f);
    boxWidth = std::max(boxWidth, entry.Width + 90);
    boxHeight += entry.Height;
  }
  if (data->Legend.empty()) boxHeight = 15;

  // Bottom right corner of the map. The layer bitmap starts at the drawing
  // area's corner, so the right edge is its width (the area's offset in the
  // window is not added again).
  const PixelPointF corner = WorldToScreen(area, view, static_cast<double>(view.MaxLon),
                                           static_cast<double>(view.MinLat));
  const int32_t x0 = TruncatePixel(area.Width - static_cast<float>(boxWidth) - 15.0f);
  const int32_t y0 = TruncatePixel(corner.Y - static_cast<float>(boxHeight) - 15.0f);
  graphics.FillRectangleI(kLegendBox, x0, y0, boxWidth, boxHeight);

  int32_t y = y0 + 15;
  for (size_t k = 0; k < data->Legend.size(); ++k) {
    GpsLegendEntry& entry = data->Legend[k];
    const auto fx = static_cast<float>(x0 + 15), fy = static_cast<float>(y);
    const platform::PointF square[5] = {{fx, fy}, {fx + 15, fy}, {fx + 15, fy + 15}, {fx, fy + 15}, {fx, fy}};
    graphics.DrawLines(platform::Pen{kLegendFrame, 1.0f}, square, 5);
    graphics.FillRectangleI(entry.Point->Color, x0 + 16, y + 1, 14, 14);
    graphics.DrawString(texts[k], *font, platform::RectF{static_cast<float>(x0 + 45), fy, 0, 0}, near, kLegendText);
    entry.X = static_cast<float>(x0 + 45);
    entry.Y = fy;
    const auto index = static_cast<int32_t>(k);
    if (index == data->HoverLegend || index == data->PinnedLegend) {
      graphics.FillRectangleI(kLegendHighlight, x0 + 45, y - entry.Height / 4, entry.Width, entry.Height);
    }
    y += entry.Height;
  }
  return 0;
}

bool GpsLayerDrawingIsCurrent(const CVUVErir& engine, const COSMThread& layer) {
  const CGpsEngineData* data = FindGpsData(engine);
  return data != nullptr && !data->DrawnInputs.empty() && data->DrawnInputs == DrawingInputs(engine, layer, *data);
}

uint64_t GpsLayerDrawings() { return gDrawings.load(std::memory_order_relaxed); }
