/*
 * Picks a round ground length for the current view and paints it as a labelled bar. ScaleBarFor
 * works out the metres per pixel at the view's centre latitude and returns the longest fitting
 * length with its pixels and text, which DrawScaleBar then paints. A length with Metres 0 stands
 * for "no bar" between the two, so it can be handed on without a check.
 */
#include "render/scale_bar.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The sphere of the track distances, so that the bar and the status line's
// kilometres agree.
constexpr double kEarthRadiusMetres = 6378388.0;
constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kLongestMetres = 10000000;  // 10,000 km

constexpr float kBarHeight = 6.0f;  // [px]
constexpr float kPadding = 4.0f;    // [px] between backing edge and content
constexpr float kTextGap = 2.0f;    // [px] between text and bar
constexpr platform::Argb kBacking = 0xD0FFFFFF;
constexpr platform::Argb kDark = 0xFF101010;
constexpr platform::Argb kLight = 0xFFFFFFFF;

// Returns the first family that gives a valid font, or null when none does; the bar is then drawn
// without text.
std::unique_ptr<platform::Font> MakeBarFont() {
  for (const char* family : {"Arial", "Calibri", "Courier New", "Microsoft Sans Serif"}) {
    auto font = std::make_unique<platform::Font>(family, 9.0f, platform::FontStyle::Bold);
    if (font->IsValid()) return font;
  }
  return nullptr;
}

// "1.000" for 1000: groups of three digits separated by dots.
std::string Grouped(int64_t value) {
  std::string digits = std::to_string(value);
  // Going from right to left keeps the positions still to come valid, and i > 0 prevents a leading
  // dot: 10000 gets one dot at position 2 and becomes 10.000.
  for (auto i = static_cast<int64_t>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<size_t>(i), 1, '.');
  }
  return digits;
}

}  // namespace

float ScaleBarMaxPixels(float areaWidth) { return std::clamp(areaWidth / 5.0f, 60.0f, 200.0f); }

std::string ScaleBarText(int64_t metres) {
  if (metres < 1000) return std::to_string(metres) + " m";
  // The division drops the remainder, so 1500 would read "1 km"; the lengths from ScaleBarFor are
  // whole kilometres from 1000 up.
  return Grouped(metres / 1000) + " km";
}

ScaleBarLength ScaleBarFor(const ::DrawArea& area, const COSMRect64& view, float maxPixels) {
  ScaleBarLength none;
  // Written as negated comparisons so that NaN is refused too.
  if (!(area.Width > 0.0f) || !(area.Height > 0.0f) || !(maxPixels > 0.0f)) return none;
  if (view.MaxLon <= view.MinLon || view.MaxLat <= view.MinLat) return none;

  // Pixels of the view's longitude span along its centre parallel, as the
  // map itself is drawn.
  const double centreLat = std::clamp((static_cast<double>(view.MinLat) + static_cast<double>(view.MaxLat)) / 2.0,
                                      -900000000.0, 900000000.0);
  const ::DrawArea onArea{0.0f, 0.0f, area.Width, area.Height};
  const ScreenProjection projection(onArea, view);
  const float west = projection.Apply(static_cast<double>(view.MinLon), centreLat).X;
  const float east = projection.Apply(static_cast<double>(view.MaxLon), centreLat).X;
  const double spanPixels = static_cast<double>(east) - static_cast<double>(west);
  const double spanDegrees = (static_cast<double>(view.MaxLon) - static_cast<double>(view.MinLon)) / 1e7;
  // A parallel shrinks with the cosine of its latitude: one degree of longitude is about 111.3 km
  // at the equator and 55.7 km at 60 degrees.
  const double spanMetres = spanDegrees * kPi / 180.0 * kEarthRadiusMetres * std::cos(centreLat / 1e7 * kPi / 180.0);
  if (!(spanPixels > 0.0) || !(spanMetres > 0.0) || !std::isfinite(spanMetres)) return none;
  const double metresPerPixel = spanMetres / spanPixels;

  int64_t best = 0;
  for (int64_t power = 1; power <= kLongestMetres; power *= 10) {
    // Candidates rise steadily, so the last one that fits is the longest. At 30 metres per pixel
    // and a limit of 200 px, 5000 m takes about 167 px and fits, while 10000 m would take 333 px.
    for (const int64_t factor : {1, 2, 5}) {
      const int64_t metres = factor * power;
      if (metres > kLongestMetres) break;
      // Compared as the float that Pixels reports, so a length exactly at the
      // limit fits.
      if (static_cast<float>(static_cast<double>(metres) / metresPerPixel) <= maxPixels) best = metres;
    }
  }
  if (best == 0) return none;
  ScaleBarLength length;
  length.Metres = best;
  length.Pixels = static_cast<float>(static_cast<double>(best) / metresPerPixel);
  length.Text = ScaleBarText(best);
  return length;
}

int DrawScaleBar(platform::Surface& surface, const platform::RectF& area, const ScaleBarLength& length, float margin) {
  if (length.Metres <= 0 || !(length.Pixels >= 1.0f)) return 0;
  const auto font = MakeBarFont();
  const std::u16string text(length.Text.begin(), length.Text.end());  // ASCII only
  const platform::StringFormat near{platform::TextAlign::Near, platform::TextAlign::Near};
  platform::RectF textBox;
  if (!font || surface.MeasureString(text, *font, platform::RectF{}, near, textBox) != platform::Status::Ok) {
    textBox = {};
  }
  // Whole-pixel sizes, together with the floored left and top below, keep the edges of backing and
  // bar on pixel boundaries.
  const float bar = std::round(length.Pixels);
  const float width = std::ceil(std::max(bar, textBox.Width)) + 2.0f * kPadding;
  const float height = std::ceil(textBox.Height) + kTextGap + kBarHeight + 2.0f * kPadding;
  const float left = std::floor(area.X + margin);
  const float top = std::floor(area.Y + area.Height - margin - height);

  surface.FillRectangle(kBacking, platform::RectF{left, top, width, height});
  if (font) {
    surface.DrawString(text, *font, platform::RectF{left + kPadding, top + kPadding, 0.0f, 0.0f}, near, kDark);
  }
  // Dark frame and left half, white right half: readable on light and dark map colours.
  const float barLeft = left + kPadding;
  const float barTop = top + height - kPadding - kBarHeight;
  surface.FillRectangle(kDark, platform::RectF{barLeft, barTop, bar, kBarHeight});
  // A 167 px bar gives half = 83, so white covers 83 px and one dark pixel remains at the right as
  // frame. Bars of 1 or 2 px have no room for white and stay dark.
  const float half = std::floor(bar / 2.0f);
  if (bar - half - 1.0f > 0.0f) {
    surface.FillRectangle(kLight, platform::RectF{barLeft + half, barTop + 1.0f, bar - half - 1.0f, kBarHeight - 2.0f});
  }
  return 0;
}
