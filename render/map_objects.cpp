#include "render/map_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/diagnostics.h"
#include "mapdata/object_index.h"
#include "platform/file_io.h"
#include "platform/system_info.h"
#include "render/coordinates.h"
#include "render/engine.h"
#include "render/layer.h"
#include "render/name_text.h"

namespace {

constexpr int64_t kPointArraySize = 65536;           // points; more than any record the scan hands over
constexpr float kFixedStrokeWidth = 2.0f;            // [px] pen of full-detail objects and of all casings
constexpr float kSmallObjectSize = 5.0f;             // [px] objects no larger are drawn as one segment
constexpr float kLabelLineWidth = 5.0f;              // [px] labels only for layers drawn wider than this
constexpr platform::Argb kLabelColour = 0xFF101010;  // black that survives the colour key
constexpr int64_t kSmallestLabelPoints = 8;          // [pt] the fit stops trying at this size
// [px] Widths at or beyond this get no label: letters that tall cannot be read
// on any screen, and every point of size would cost one more measurement.
constexpr float kWidestLabel = 16384.0f;

// Tried in this order; each of them normally answers, as the platform puts
// its sans-serif family in place of a missing one.
constexpr const char* kLabelFamilies[] = {"Calibri", "Arial", "Microsoft Sans Serif"};

// Whether strokes in this fill colour hide a casing of the same pen in every
// pixel of the picture. Every casing lies under every fill, so only a fill
// pixel that shows the key could let its casing through. An opaque fill is
// the key nowhere, nor where a label's antialiased text blends into it as
// long as one channel of the fill is at least the text's grey: the blend
// stays between the two in every channel.
bool FillHidesCasing(platform::Argb fill) {
  constexpr uint32_t kTextGrey = kLabelColour & 0xFFu;
  static_assert(kLabelColour == (0xFF000000u | kTextGrey * 0x010101u) && kTextGrey > 1u);
  const uint32_t brightest = std::max({(fill >> 16) & 0xFFu, (fill >> 8) & 0xFFu, fill & 0xFFu});
  return (fill >> 24) == 0xFFu && brightest >= kTextGrey;
}

platform::PointF Project(const ScreenProjection& projection, int32_t lon, int32_t lat) {
  const PixelPointF p = projection.Apply(static_cast<double>(lon), static_cast<double>(lat));
  return platform::PointF{p.X, p.Y};
}

// Index of the longest segment (first of equals), or -1 when every segment
// has zero length. Lengths are compared in single precision.
int32_t LongestSegment(const platform::PointF* points, int32_t count) {
  int32_t best = -1;
  float bestLength = 0.0f;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const float dx = points[i + 1].X - points[i].X;
    const float dy = points[i + 1].Y - points[i].Y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > bestLength) {
      bestLength = length;
      best = i;
    }
  }
  return best;
}

std::unique_ptr<platform::Font> MakeLabelFont(const char* family, int64_t sizePoints) {
  auto font = std::make_unique<platform::Font>(family, static_cast<float>(sizePoints), platform::FontStyle::Regular);
  if (!font->IsValid()) return nullptr;
  return font;
}

}  // namespace

int StrokePolyline(platform::Surface& surface, const platform::PointF* points, int32_t count, platform::Argb colour,
                   float width, bool useWidth) {
  if (points == nullptr || count < 2) return -1;
  platform::Pen pen;
  pen.Colour = colour;
  pen.Width = useWidth ? width : kFixedStrokeWidth;
  pen.Dash = platform::DashStyle::Solid;
  return surface.DrawLines(pen, points, count) == platform::Status::Ok ? 0 : -1;
}

int DrawStreetLabel(platform::Surface& surface, const COSMStreetName& label) try {
  const int32_t i = label.Segment;
  if (label.Count < 2 || i < 0 || i > label.Count - 2 || static_cast<size_t>(i) + 1 >= label.Points.size()) {
    return -1;
  }
  const platform::PointF p1 = label.Points[static_cast<size_t>(i)];
  const platform::PointF p2 = label.Points[static_cast<size_t>(i) + 1];
  const float w = label.Width;
  if (!(w >= 0.0f && w < kWidestLabel)) return -1;  // also NaN

  const float dx = p2.X - p1.X;
  const float dy = p2.Y - p1.Y;
  const float squared = dx * dx + dy * dy;
  if (!(squared > 0.0f)) return -1;  // zero length: the segment has no direction
  const float length = static_cast<float>(std::sqrt(static_cast<double>(squared)));
  const double avail = static_cast<double>(length) - static_cast<double>(w);
  // No text is narrower than nothing: a segment shorter than the road width
  // never carries a label, so the fit below need not measure at all.
  if (!(avail > 0.0)) return -1;

  const auto base = static_cast<int64_t>(w);  // truncated
  int64_t size = base + 3;                    // [pt]
  const char* family = nullptr;
  std::unique_ptr<platform::Font> font;
  for (const char* candidate : kLabelFamilies) {
    font = MakeLabelFont(candidate, size);
    if (font) {
      family = candidate;
      break;
    }
  }
  if (!font) return -1;

  const std::u16string text = DecodeNameText(label.Name);
  platform::StringFormat centred;
  centred.Align = platform::TextAlign::Center;
  centred.LineAlign = platform::TextAlign::Center;
  const platform::RectF origin{};  // empty layout rectangle: centred on (0, 0)

  // Shrink one point at a time until the text fits beside the road (narrower
  // than the room, lower than the road is wide) or the trying stops.
  bool fits = false;
  float lastWidth = 0.0f;  // [px] of the last measurement
  int64_t tries = 0;
  for (;;) {
    platform::RectF box{};
    surface.MeasureString(text, *font, origin, centred, box);
    lastWidth = box.Width;
    if (avail > static_cast<double>(box.Width) && w > box.Height) {
      fits = true;
      break;
    }
    --size;
    font = MakeLabelFont(family, size);
    if (!font) return -1;
    if (size <= kSmallestLabelPoints) break;
    ++tries;
    if (tries > base - 1) break;
  }
  // Without a fit the smaller font is still used when the last measured
  // (larger) text was narrower than the room.
  if (!fits && !(avail > static_cast<double>(lastWidth))) return -1;

  float angle = SegmentAngle(p1.X, p1.Y, p2.X, p2.Y);
  if (angle >= 90.0f && angle <= 270.0f) angle = angle < 180.0f ? angle + 180.0f : angle - 180.0f;
  const float rotation = -angle;  // [degrees]

  const platform::SmoothingMode savedMode = surface.GetSmoothingMode();
  const platform::TextRenderingHint savedHint = surface.GetTextRenderingHint();
  surface.SetSmoothingMode(platform::SmoothingMode::HighQuality);
  surface.SetTextRenderingHint(platform::TextRenderingHint::AntiAliasGridFit);
  surface.TranslateTransform(p1.X + (p2.X - p1.X) * 0.5f, p1.Y + (p2.Y - p1.Y) * 0.5f);
  surface.RotateTransform(rotation);
  surface.DrawString(text, *font, origin, centred, kLabelColour);
  surface.ResetTransform();
  surface.SetSmoothingMode(savedMode);
  surface.SetTextRenderingHint(savedHint);
  return 0;
} catch (...) {
  // Out of memory before anything was changed on the surface.
  return -1;
}

int DrawMapObjects(CVUVErir& engine, COSMThread& layer) try {
  const uint32_t start = platform::TickCount();

  // One handle on the data file for the whole drawing; the index only has to
  // be there (the scan opens its own handles) unless the index is split.
  platform::ReadOnlyFile dataFile;
  if (!dataFile.Open(layer.ObjectsFile)) return 0;
  {
    platform::ReadOnlyFile indexFile;
    if (!indexFile.Open(layer.IndexFile) && layer.IndexParts.empty()) return 0;
  }
  if (!layer.LayerGraphics) return 0;

  const DrawArea area = layer.DrawArea;
  const COSMRect64 view = engine.ViewRect;
  // The transforms have no result for a view without extent.
  if (view.MaxLat == view.MinLat || view.MaxLon == view.MinLon) return 0;

  std::unique_ptr<platform::PointF[]> points(new (std::nothrow) platform::PointF[kPointArraySize]);
  std::unique_ptr<uint8_t[]> object(new (std::nothrow) uint8_t[kObjectBufferSize]);
  if (!points || !object) return 0;
  std::vector<COSMStreetName> labels;

  // The whole drawing area, margins included (y counted from the bottom).
  const COSMPoint64 northWest = ScreenToWorld(area, view, 0.0, static_cast<double>(area.Height));
  const COSMPoint64 southEast = ScreenToWorld(area, view, static_cast<double>(area.Width), 0.0);
  IndexQuery areaRect;
  areaRect.MinLat = southEast.Lat;
  areaRect.MinLon = northWest.Lon;
  areaRect.MaxLat = northWest.Lat;
  areaRect.MaxLon = southEast.Lon;

  const ScreenProjection projection(area, view);
  platform::Surface& fill = *layer.LayerGraphics;
  platform::Surface* casing = layer.CasingGraphics && view.MaxLat - view.MinLat <= layer.CasingMaxSpan
                                  ? layer.CasingGraphics.get()
                                  : nullptr;
  const bool labelled = layer.LineWidth > kLabelLineWidth;
  const bool split = !layer.IndexParts.empty();
  // A casing stroked with its fill's pen is covered by that fill pixel for
  // pixel; with a fill that hides it, stroking it would change no pixel of
  // the picture, and is half of the layer's work. A failed fill keeps its
  // casing.
  const bool hiddenCasings = casing != nullptr && !layer.StrokeEveryCasing && FillHidesCasing(layer.Colour1);
  const bool smallFillsHide = hiddenCasings && (!split || layer.LineWidth == kFixedStrokeWidth);
  int64_t drawn = 0;

  const IndexScanCounts counts = ForEachIndexRecord(layer, areaRect, [&](const ObjectIndexRecord& record) {
    if (!ReadObjectRecord(layer, dataFile, record, object.get(), kObjectBufferSize)) return;
    const uint32_t n = record.PointCount;
    if (n == 0) return;  // nothing to stroke, and no point to take first or last
    const uint8_t* bytes = object.get();

    const platform::PointF southWest = Project(projection, record.MinLon, record.MinLat);
    const platform::PointF northEast = Project(projection, record.MaxLon, record.MaxLat);
    const float size = std::max(std::fabs(northEast.X - southWest.X), std::fabs(northEast.Y - southWest.Y));

    if (size > kSmallObjectSize) {
      for (uint32_t i = 0; i < n; ++i) {
        points[i] = Project(projection, ObjectPointLon(bytes, i), ObjectPointLat(bytes, i));
      }
      const auto count = static_cast<int32_t>(n);
      const int filled = StrokePolyline(fill, points.get(), count, layer.Colour1, layer.LineWidth, false);
      if (casing && (!hiddenCasings || filled != 0)) {
        StrokePolyline(*casing, points.get(), count, layer.CasingColour, layer.LineWidth, false);
      }
      if (labelled) {
        try {
          std::string name = LookUpObjectName(layer, record.ObjectId);
          const int32_t segment = name.empty() ? -1 : LongestSegment(points.get(), count);
          if (segment >= 0) {
            COSMStreetName label;
            label.Points.assign(points.get(), points.get() + count);
            label.Segment = segment;
            label.Count = count;
            label.Name = std::move(name);
            label.Width = layer.LineWidth;
            labels.push_back(std::move(label));
          }
        } catch (...) {
          // Out of memory: this object goes without its label.
        }
      }
    } else {
      // Too small to show its shape: one segment from the first point to the
      // last, which keeps the road network connected at small scales.
      points[0] = Project(projection, ObjectPointLon(bytes, 0), ObjectPointLat(bytes, 0));
      points[1] = Project(projection, ObjectPointLon(bytes, n - 1), ObjectPointLat(bytes, n - 1));
      const int filled = StrokePolyline(fill, points.get(), 2, layer.Colour1, layer.LineWidth, split);
      if (casing && (!smallFillsHide || filled != 0)) {
        StrokePolyline(*casing, points.get(), 2, layer.CasingColour, layer.LineWidth, false);
      }
    }
    ++drawn;
  });

  // After all objects, so that no road of this layer covers a name.
  for (const COSMStreetName& label : labels) DrawStreetLabel(fill, label);
  labels.clear();
  points.reset();
  object.reset();
  dataFile.Close();

  platform::DebugPrintf("drawed elements = %0.0f from %0.0f\r\nwhole time = %i ms for index file ( %s )\r\n",
                        static_cast<double>(drawn), static_cast<double>(counts.Examined),
                        static_cast<int>(platform::TickCount() - start), layer.ObjectsFile.c_str());
  return 0;
} catch (...) {
  // Out of memory part-way: what was drawn so far stays.
  DebugLine("map objects not drawn to the end", layer.ObjectsFile);
  return -1;
}
