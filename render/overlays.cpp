#include "render/overlays.h"

#include "platform/system_info.h"
#include "render/name_text.h"

#include <algorithm>
#include <memory>

namespace {

constexpr float kLogoWidth = 1304.0f;  // [px], whatever the file's own size
constexpr float kLogoHeight = 673.0f;  // [px]
constexpr char kLogoFileName[] = "MELVOLogo.png";

constexpr platform::Argb kFrameColour = 0xFFC0C0C0;
constexpr platform::Argb kBarColour = 0xFF4040FF;
constexpr platform::Argb kTipBoxColour = 0xFFFFFF88;
// The tip boxes go onto the window's own picture, not onto a layer, so pure
// black is no transparent key there.
constexpr platform::Argb kTipTextColour = 0xFF000000;

// number · numerator / denominator with a 64-bit product, rounded to the
// nearest integer with halves away from zero; -1 when the denominator is 0
// or the result does not fit 32 bits.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t quotient = product / denominator;
  const int64_t remainder = product % denominator;
  const int64_t twiceRest = remainder < 0 ? -2 * remainder : 2 * remainder;
  const int64_t divisor = denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
  if (twiceRest >= divisor) quotient += (product < 0) != (denominator < 0) ? -1 : 1;
  if (quotient > INT32_MAX || quotient < INT32_MIN) return -1;
  return static_cast<int32_t>(quotient);
}

// The centre line of the progress bar [px]. Kept as one float expression in
// this order: the logo and the bar must agree on it to the pixel.
float BarCentreY(const ::DrawArea& area) { return area.Height / 6.0f * 5.0f + area.Y; }

// The left edge of the frame [px], before truncation.
float FrameLeft(const ::DrawArea& area) { return area.Width * 0.5f - area.Width * 0.25f; }

// Bold 10 pt Arial, or the first of the fallbacks the system can make.
std::unique_ptr<platform::Font> MakeTipFont() {
  static constexpr const char* kFamilies[] = {"Arial", "Calibri", "Courier New", "Microsoft Sans Serif"};
  for (const char* family : kFamilies) {
    auto font = std::make_unique<platform::Font>(family, 10.0f, platform::FontStyle::Bold);
    if (font->IsValid()) return font;
  }
  return nullptr;
}

void LayOut(platform::Surface& surface, const platform::Font& font, int32_t right, int32_t bottom, int32_t tipX,
            int32_t tipY, const std::vector<std::string>& texts, std::vector<TipBox>& boxes) {
  const platform::StringFormat format{platform::TextAlign::Near, platform::TextAlign::Near};
  const auto n = static_cast<int32_t>(std::min<size_t>(texts.size(), INT32_MAX));
  const int32_t perColumn = n < 6 ? 2 : (n < 15 ? n / 3 : 5);
  // The column grows down when R boxes of a typical height fit below the
  // anchor, else up. 64-bit: an anchor far outside cannot overflow.
  const int64_t columnEnd = static_cast<int64_t>(tipY) + 120 * static_cast<int64_t>(perColumn);
  const int32_t step = columnEnd <= static_cast<int64_t>(bottom) - 120 ? 1 : -1;

  int32_t dx = 0, dy = 0;    // offsets of the next box from the anchor [px]
  float columnWidth = 0.0f;  // widest box of the column so far [px]
  float lift = 0.0f;         // how far the column's earlier boxes were moved up [px]
  boxes.reserve(texts.size());
  for (int32_t k = 1; k <= n; ++k) {
    TipBox tip;
    tip.Lines = DecodeNameText(texts[static_cast<size_t>(k - 1)]);
    const int32_t x = tipX + dx + 10;
    const int32_t y = tipY + step * dy;
    const platform::RectF at{static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f};
    platform::RectF box;
    surface.MeasureString(tip.Lines, font, at, format, box);
    tip.Text = platform::PointF{at.X, at.Y};
    // The shifts keep a box inside the window and leave dx and dy alone. A
    // box past the right bound goes left of the anchor, mirrored at its
    // column's offset: columns moved left stay in order and 10 px apart
    // instead of landing on each other or off the window.
    if (box.X + box.Width > static_cast<float>(right)) {
      const float back = box.Width + 20.0f + 2.0f * static_cast<float>(dx);
      box.X -= back;
      tip.Text.X -= back;
    }
    // A box past the bottom bound moves above the anchor row. In a column
    // that grows upwards the boxes after it move up with it: the next box's
    // place is right above the anchor row, where this one now stands.
    box.Y -= lift;
    tip.Text.Y -= lift;
    if (box.Y + box.Height > static_cast<float>(bottom)) {
      const float up = box.Height + 10.0f;
      box.Y -= up;
      tip.Text.Y -= up;
      if (step < 0) lift += up;
    }
    columnWidth = std::max(columnWidth, box.Width);
    if (k % perColumn != 0) {
      dy = static_cast<int32_t>(box.Height + 10.0f + static_cast<float>(dy));
    } else {
      dx = static_cast<int32_t>(columnWidth + 10.0f + static_cast<float>(dx));
      dy = 0;
      columnWidth = 0.0f;
      lift = 0.0f;
    }
    tip.Box = box;
    boxes.push_back(std::move(tip));
  }
}

}  // namespace

int DrawLogo(platform::Surface& surface, const ::DrawArea& area) {
  if (platform::ProgramFolder().empty()) return 0;
  return DrawLogoFile(surface, area, platform::FindProgramFile(kLogoFileName));
}

int DrawLogoFile(platform::Surface& surface, const ::DrawArea& area, const std::string& path) {
  // Read on every call: the loading picture is short-lived, and a logo
  // replaced on disk shows at the next repaint.
  const std::unique_ptr<platform::Bitmap> logo = platform::LoadBitmapFile(path);
  if (!logo) return 0;
  const auto left = static_cast<int32_t>(FrameLeft(area)) - 200;
  const auto top = static_cast<int32_t>(BarCentreY(area) - 24.0f) - static_cast<int32_t>(kLogoHeight);
  const platform::RectF destination{static_cast<float>(left), static_cast<float>(top), kLogoWidth, kLogoHeight};
  const platform::RectF source{0.0f, 0.0f, static_cast<float>(logo->Width()), static_cast<float>(logo->Height())};
  surface.DrawBitmap(*logo, destination, source, platform::ColourKey::None);
  return 0;
}

int DrawProgressBar(platform::Surface& surface, const ::DrawArea& area, int32_t done, int32_t total, int32_t done2,
                    int32_t total2) {
  const float cy = BarCentreY(area);
  const int32_t half = static_cast<int32_t>(area.Width) / 2;
  surface.FillRectangleI(kFrameColour, static_cast<int32_t>(FrameLeft(area)), static_cast<int32_t>(cy - 12.0f), half,
                         24);
  // Counters are read unlocked while the loader writes them; the sums wrap
  // rather than overflow, and a nonsensical length only means no bar.
  const auto doneSum = static_cast<int32_t>(static_cast<uint32_t>(done2) + static_cast<uint32_t>(done));
  const auto totalSum = static_cast<int32_t>(static_cast<uint32_t>(total2) + static_cast<uint32_t>(total));
  const int32_t length = MulDiv(doneSum, half - 4, totalSum);
  if (length <= 0) return 0;
  surface.FillRectangleI(kBarColour, static_cast<int32_t>(FrameLeft(area) + 2.0f), static_cast<int32_t>(cy - 10.0f),
                         length, 20);
  return 0;
}

bool LayOutTipBoxes(platform::Surface& surface, int32_t right, int32_t bottom, int32_t tipX, int32_t tipY,
                    const std::vector<std::string>& texts, std::vector<TipBox>& boxes) {
  boxes.clear();
  const std::unique_ptr<platform::Font> font = MakeTipFont();
  if (!font) return false;
  LayOut(surface, *font, right, bottom, tipX, tipY, texts, boxes);
  return true;
}

bool DrawTipBoxes(platform::Surface& surface, int32_t right, int32_t bottom, int32_t tipX, int32_t tipY,
                  const std::vector<std::string>& texts) {
  const std::unique_ptr<platform::Font> font = MakeTipFont();
  if (!font) return false;
  std::vector<TipBox> boxes;
  LayOut(surface, *font, right, bottom, tipX, tipY, texts, boxes);
  const platform::StringFormat format{platform::TextAlign::Near, platform::TextAlign::Near};
  // Box and text of one tip before the next: a later box covers an earlier
  // one where they overlap.
  for (const TipBox& tip : boxes) {
    surface.FillRectangle(kTipBoxColour, tip.Box);
    surface.DrawString(tip.Lines, *font, platform::RectF{tip.Text.X, tip.Text.Y, 0.0f, 0.0f}, format, kTipTextColour);
  }
  return true;
}
