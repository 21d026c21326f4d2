#include "render/places_layer.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/system_info.h"
#include "render/engine.h"
#include "render/layer.h"
#include "render/name_text.h"
#include "render/placed_rects.h"
#include "render/point_grid.h"

namespace {

// Room left free around every name. [px]
constexpr int32_t kNameMargin = 10;
// Pixels per point at the drawing's 96 dpi.
constexpr float kPointsPerPixel = 0.75f;

struct PlaceStyle {
  float HeightPx;  // glyph height (em) [px]
  bool Underlined;
  platform::Argb Fill;
  platform::Argb Halo;
};

struct ShieldColours {
  platform::Argb Shield, Border, Text;
};

// Truncates toward zero, held within int32 so that far-away points cannot
// overflow the pixel arithmetic.
int32_t TruncPx(double v) {
  if (std::isnan(v)) return 0;
  constexpr double limit = 1 << 30;
  if (v >= limit) return 1 << 30;
  if (v <= -limit) return -(1 << 30);
  return static_cast<int32_t>(v);
}

// The view widened by half its spans on every side, for the integer test
// that rejects far-away records before any projection.
struct WideView {
  int64_t MinLat, MaxLat, MinLon, MaxLon;
  explicit WideView(const COSMRect64& v) {
    const int64_t latHalf = (v.MaxLat - v.MinLat) / 2;
    const int64_t lonHalf = (v.MaxLon - v.MinLon) / 2;
    MinLat = v.MinLat - latHalf;
    MaxLat = v.MaxLat + latHalf;
    MinLon = v.MinLon - lonHalf;
    MaxLon = v.MaxLon + lonHalf;
  }
  bool Holds(int64_t lon, int64_t lat) const {
    return lon >= MinLon && lon <= MaxLon && lat >= MinLat && lat <= MaxLat;
  }
};

// Lists shorter than this are walked whole: their grid would save little.
constexpr std::size_t kGridFromRecords = 4096;

// The positions of the records of a list that may lie in the wide view, in
// list order, from the list's grid (made anew when the list changed); null
// where every record is to be visited.
template <typename List>
const std::vector<uint32_t>* NearRecords(List& list, PointGrid& grid, const WideView& wide,
                                         std::vector<uint32_t>& out) {
  if (list.size() < kGridFromRecords) return nullptr;
  try {
    const uint64_t stamp = list.Stamp();
    if (grid.Stamp != stamp || grid.Size != list.size()) {
      grid.Build(list);
      grid.Stamp = stamp;
    }
    if (grid.Candidates(wide.MinLon, wide.MinLat, wide.MaxLon, wide.MaxLat, out)) return &out;
  } catch (const std::bad_alloc&) {
    // Without memory for the grid the whole list is walked, as before.
    grid = PointGrid{};
  }
  return nullptr;
}

const platform::StringFormat kCentred{platform::TextAlign::Center, platform::TextAlign::Center};

// The claim of outline bounds: truncated and widened on every side. Each
// edge grows with the bounds' edge, so a box within the bounds claims no
// more than the bounds.
platform::RectI ClaimOf(const platform::RectF& b) {
  return platform::RectI{TruncPx(b.X) - kNameMargin, TruncPx(b.Y) - kNameMargin,
                         TruncPx(static_cast<double>(b.X) + b.Width) + kNameMargin,
                         TruncPx(static_cast<double>(b.Y) + b.Height) + kNameMargin};
}

// The claim of a glyph outline. False when the text has no outline, which
// then claims nothing.
bool OutlineClaim(platform::Surface& surface, const std::u16string& text, const platform::Font& font, float x, float y,
                  platform::RectI& claim) {
  platform::RectF b;
  if (surface.MeasureStringOutline(text, font, platform::RectF{x, y, 0, 0}, kCentred, b) != platform::Status::Ok)
    return false;
  if (b.Width <= 0 && b.Height <= 0) return false;
  claim = ClaimOf(b);
  return true;
}

// Whether any claimed room lies near a name of `length` characters at
// (x, y), in a box wider than such a name is likely to be: where none does,
// the test of SurelyCrowded is not worth making. It only saves time; the
// outline's claim alone decides.
bool RoomTakenNear(const CPlacedRects& placed, float x, float y, size_t length, float heightPx) {
  const double halfWidth = 0.75 * static_cast<double>(heightPx) * static_cast<double>(length) + kNameMargin;
  const double halfHeight = 1.5 * static_cast<double>(heightPx) + kNameMargin;
  return placed.Intersects(platform::RectI{TruncPx(x - halfWidth), TruncPx(y - halfHeight), TruncPx(x + halfWidth),
                                           TruncPx(y + halfHeight)});
}

// True when a box within the text's outline already claims room that is
// taken: then the outline's own claim is refused too, and need not be built.
// Most candidates of a crowded view end here.
bool SurelyCrowded(platform::Surface& surface, const std::u16string& text, const platform::Font& font, float x, float y,
                   const CPlacedRects& placed) {
  platform::RectF inner;
  if (!surface.InnerStringOutlineBounds(text, font, platform::RectF{x, y, 0, 0}, kCentred, inner)) return false;
  return placed.Intersects(ClaimOf(inner));
}

// Each word of an ocean or continent name on its own line.
std::u16string OceanText(const std::string& name) {
  std::string split;
  split.reserve(name.size() + 8);
  for (char c : name) {
    if (c == ' ') {
      split += "\r\n";
    } else if (c == '-') {
      split += "-\r\n";
    } else {
      split += c;
    }
  }
  return platform::DecodeCp1252(split);
}

void DrawOceans(platform::Surface& surface, const CityList& oceans, const ::DrawArea& area,
                const ScreenProjection& projection, CPlacedRects& placed) {
  if (oceans.empty()) return;
  platform::Font font("Courier New", area.Width * 20.0f / 1600.0f * kPointsPerPixel, platform::FontStyle::Bold);
  if (!font.IsValid()) return;
  const platform::Pen noHalo{0x00000000, 0.0f};
  for (const auto& record : oceans) {
    const PixelPointF p = projection.Apply(static_cast<double>(record->Lon), static_cast<double>(record->Lat));
    const std::u16string text = OceanText(record->Name);
    platform::RectI claim;
    if (!OutlineClaim(surface, text, font, p.X, p.Y, claim)) continue;
    if (placed.Intersects(claim)) continue;
    placed.Add(claim);
    // Labels of another class take their room but show nothing.
    platform::Argb fill = 0;
    if (record->PlaceClass == 10) fill = 0xFF2A535F;
    if (record->PlaceClass == 20) fill = 0xFF726F69;
    if (fill != 0) surface.DrawStringOutline(text, font, platform::RectF{p.X, p.Y, 0, 0}, kCentred, noHalo, fill);
  }
}

// near: the positions of the records to visit, in list order; null for all.
void DrawPlaces(platform::Surface& surface, const CityList& places, const std::vector<uint32_t>* near,
                const PlaceStyle& style, bool originalNames, bool measureEvery, const ::DrawArea& area,
                const WideView& wide, const ScreenProjection& projection, CPlacedRects& placed) {
  if (places.empty()) return;
  platform::Font font("Arial", style.HeightPx * kPointsPerPixel, platform::FontStyle::Bold);
  if (!font.IsValid()) return;
  if (style.Underlined) font.SetUnderline(true);
  const platform::Pen halo{style.Halo, 3.0f};
  const float w = area.Width;
  const float h = area.Height;
  const auto draw = [&](const COSMCityValues* record) {
    if (!wide.Holds(record->Lon, record->Lat)) return;
    const PixelPointF p = projection.Apply(static_cast<double>(record->Lon), static_cast<double>(record->Lat));
    if (!(p.X > -1.0f && p.X < w + 1.0f && p.Y > -1.0f && p.Y < h + 1.0f)) return;
    const std::u16string text = DecodeNameText(originalNames ? record->Name : record->DefaultName);
    if (!measureEvery && RoomTakenNear(placed, p.X, p.Y, text.size(), style.HeightPx) &&
        SurelyCrowded(surface, text, font, p.X, p.Y, placed)) {
      return;
    }
    platform::RectI claim;
    if (!OutlineClaim(surface, text, font, p.X, p.Y, claim)) return;
    if (placed.Intersects(claim)) return;
    placed.Add(claim);
    surface.DrawStringOutline(text, font, platform::RectF{p.X, p.Y, 0, 0}, kCentred, halo, style.Fill);
  };
  if (near != nullptr) {
    for (const uint32_t i : *near) draw(places[i]);
  } else {
    for (const auto* record : places) draw(record);
  }
}

bool ShieldTextAccepted(const std::string& text) {
  if (text.empty() || text.size() > 7) return false;
  const char c = text[0];
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

int DrawStreetSymbols(platform::Surface& surface, int listNumber, const SymbolList& symbols, const ::DrawArea& area,
                      const COSMRect64& view, CPlacedRects& placed, const std::vector<uint32_t>* near) {
  const ShieldColours colours = listNumber == 1 ? ShieldColours{0xFF0000FF, 0xFFFFFFFF, 0xFFFFFFFF}
                                                : ShieldColours{0xFFFFFF00, 0xFF101010, 0xFF101010};
  const float w = area.Width;
  const float h = area.Height;
  if (symbols.empty() || !(w > 0.0f) || !(h > 0.0f)) return 0;

  auto font = std::make_unique<platform::Font>("Arial", static_cast<float>(static_cast<int32_t>(w * 10.0f / 1600.0f)),
                                               platform::FontStyle::Bold);
  for (const char* family : {"Calibri", "Courier New", "Microsoft Sans Serif"}) {
    if (font->IsValid()) break;
    font = std::make_unique<platform::Font>(family, 10.0f, platform::FontStyle::Bold);
  }
  if (!font->IsValid()) return 0;
  const int32_t margin = static_cast<int32_t>(64000.0f / w);

  const WideView wide(view);
  const ScreenProjection projection(area, view);
  const platform::Pen border{colours.Border, 1.0f};
  const auto draw = [&](const COSMStreetSymbols* record) {
    if (!wide.Holds(record->Lon, record->Lat)) return;
    if (!ShieldTextAccepted(record->Text)) return;
    const std::u16string text = platform::DecodeCp1252(record->Text);
    // Short numbers get the shield of a three-character one.
    std::u16string measured = text;
    while (measured.size() < 3) measured += u'A';
    platform::RectF box;
    if (surface.MeasureString(measured, *font, platform::RectF{}, kCentred, box) != platform::Status::Ok) return;
    const int32_t sw = TruncPx(static_cast<double>(box.Width) + 4.0);
    const int32_t sh = TruncPx(static_cast<double>(box.Height) + 4.0);

    const PixelPointF p = projection.Apply(static_cast<double>(record->Lon), static_cast<double>(record->Lat));
    if (!(p.X + static_cast<float>(sw) > 0.0f && p.Y + static_cast<float>(sh) > 0.0f &&
          p.X - static_cast<float>(sw) < w && p.Y - static_cast<float>(sh) < h))
      return;
    // Halved in whole pixels first, so that labels sit on the same pixels as always.
    const int32_t halfW = sw / 2;
    const int32_t halfH = sh / 2;
    const int32_t x0 = TruncPx(static_cast<double>(p.X) - halfW);
    const int32_t y0 = TruncPx(static_cast<double>(p.Y) - halfH);
    const platform::RectI test{x0 - margin, y0 - margin, x0 + sw + 2 * margin, y0 + sh + 2 * margin};
    if (placed.Intersects(test)) return;
    placed.Add(platform::RectI{x0, y0, x0 + sw, y0 + sh});

    surface.FillRectangleI(colours.Shield, x0, y0, sw, sh);
    const auto l = static_cast<float>(x0 + 1);
    const auto t = static_cast<float>(y0 + 1);
    const auto r = static_cast<float>(x0 + sw - 2);
    const auto b = static_cast<float>(y0 + sh - 2);
    const platform::PointF frame[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    surface.DrawLines(border, frame, 5);
    surface.DrawString(text, *font, platform::RectF{p.X, p.Y, 0, 0}, kCentred, colours.Text);
  };
  if (near != nullptr) {
    for (const uint32_t i : *near) draw(symbols[i]);
  } else {
    for (const auto* record : symbols) draw(record);
  }
  return 0;
}

int DrawOceansAndCities(CVUVErir& engine, COSMThread& layer) {
  const uint32_t start = platform::TickCount();
  if (!layer.LayerGraphics) return 0;
  platform::Surface& surface = *layer.LayerGraphics;
  const platform::SmoothingMode smoothing = surface.GetSmoothingMode();
  CPlacedRects placed;

  const ::DrawArea area = layer.DrawArea;
  const COSMRect64 view = engine.ViewRect;
  const int64_t span = view.MaxLat - view.MinLat;
  const ScreenProjection projection(area, view);
  const WideView wide(view);
  const bool originalNames = engine.ShowOriginalNames != 0;
  const bool measureEvery = engine.MeasureEveryName;

  if (span >= kOceanMinSpan) DrawOceans(surface, engine.OceanPlaces, area, projection, placed);

  if (!engine.ListGrids) {
    try {
      engine.ListGrids = std::make_unique<PlaceListGrids>();
    } catch (const std::bad_alloc&) {
      // Every list is walked whole.
    }
  }
  PlaceListGrids* grids = engine.ListGrids && !engine.ListGrids->WalkWholeLists ? engine.ListGrids.get() : nullptr;
  std::vector<uint32_t> nearScratch;
  const auto nearPlaces = [&](CityList& list, int n) {
    return grids != nullptr ? NearRecords(list, grids->Places[n], wide, nearScratch) : nullptr;
  };
  const auto nearSymbols = [&](SymbolList& list, int n) {
    return grids != nullptr ? NearRecords(list, grids->Symbols[n], wide, nearScratch) : nullptr;
  };

  if (span <= kLargePlacesMaxSpan) {
    const float larger = span <= kLargerNamesMaxSpan ? 2.0f : 0.0f;
    const float e = area.Width * 16.0f / 1600.0f + larger;
    DrawPlaces(surface, engine.CityPlaces0, nearPlaces(engine.CityPlaces0, 0),
               PlaceStyle{e + 5.0f, true, 0xFF303030, 0xFFA0A0A0}, originalNames, measureEvery, area, wide, projection,
               placed);
    DrawPlaces(surface, engine.CityPlaces1, nearPlaces(engine.CityPlaces1, 1),
               PlaceStyle{e, false, 0xFF101010, 0xFFD0D0D0}, originalNames, measureEvery, area, wide, projection,
               placed);
    if (span <= kPlaces2MaxSpan) {
      DrawPlaces(surface, engine.CityPlaces2, nearPlaces(engine.CityPlaces2, 2),
                 PlaceStyle{e - 3.0f, false, 0xFF707070, 0xFFD0D0D0}, originalNames, measureEvery, area, wide,
                 projection, placed);
      if (span <= kPlaces3MaxSpan) {
        DrawPlaces(surface, engine.CityPlaces3, nearPlaces(engine.CityPlaces3, 3),
                   PlaceStyle{e - 5.0f, false, 0xFFA0A0A0, 0xFFD0D0D0}, originalNames, measureEvery, area, wide,
                   projection, placed);
        if (span <= kPlaces4MaxSpan) {
          DrawPlaces(surface, engine.CityPlaces4, nearPlaces(engine.CityPlaces4, 4),
                     PlaceStyle{e - 5.0f, false, 0xFFB0B0B0, 0xFFD0D0D0}, originalNames, measureEvery, area, wide,
                     projection, placed);
        }
      }
    }
  }

  if (span <= kSymbols1MaxSpan) {
    DrawStreetSymbols(surface, 1, engine.StreetSymbols1, area, view, placed, nearSymbols(engine.StreetSymbols1, 0));
  }
  if (span <= kSymbols2MaxSpan) {
    DrawStreetSymbols(surface, 2, engine.StreetSymbols2, area, view, placed, nearSymbols(engine.StreetSymbols2, 1));
  }
  if (span <= kSymbols3MaxSpan) {
    DrawStreetSymbols(surface, 3, engine.StreetSymbols3, area, view, placed, nearSymbols(engine.StreetSymbols3, 2));
  }

  surface.SetSmoothingMode(smoothing);
  platform::DebugPrintf("whole time = %i ms for oceans and cities\r\n",
                        static_cast<int>(platform::TickCount() - start));
  return 0;
}
