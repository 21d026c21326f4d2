// A surface cleared to the key by use must give, wherever it says it was
// touched, the pixels of a surface cleared in full; everywhere else it must
// hold nothing a keyed copy would take.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using platform::Argb;
using platform::Bitmap;
using platform::ColourKey;
using platform::PointF;
using platform::RectF;
using platform::RectI;
using platform::Status;
using platform::Surface;

namespace {

constexpr int kW = 200;
constexpr int kH = 100;
constexpr Argb kKey = 0xFF000000;
constexpr Argb kRed = 0xFFE98F9F;
constexpr Argb kBlue = 0xFF6666FF;
constexpr Argb kGreen = 0xFF30F030;
// Near black, but its low 24 bits are not zero, so it still counts as colour and differs from the
// key.
constexpr Argb kDark = 0xFF101010;
constexpr platform::StringFormat kCentred{platform::TextAlign::Center, platform::TextAlign::Center};

// Right and Bottom are exclusive, so rectangles that merely share an edge have no pixel in common.
bool Inside(const RectI& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Puts back the settings the cases change, so a case drawn after a stale round starts from the
// same ones as on the fully cleared surface.
void ResetState(Surface& s) {
  s.ResetTransform();
  s.SetAntiAlias(false);
  s.SetHalfPixelOffset(false);
}

// What an earlier drawing left behind, away from most of the cases' drawings.
void DrawStale(Surface& s) {
  s.FillRectangleI(kGreen, 0, 0, 60, 30);
  const PointF line[] = {{0, 99}, {199, 80}};
  s.DrawLines(platform::Pen{kBlue, 5.0f}, line, 2);
}

struct Case {
  const char* name;
  std::function<void(Surface&)> draw;
};

}  // namespace

TEST(DeferredClear, TouchedPartMatchesAFullClearAndTheRestHasNoColour) {
  // Key-coloured ground with a red patch inside: the keyed bitmap case has to leave the ground
  // out. That case captures this bitmap by reference, so it must outlive the loop over the cases.
  Bitmap stamp(20, 10);
  {
    Surface s(stamp);
    s.FillRectangleI(kKey, 0, 0, 20, 10);
    s.FillRectangleI(kRed, 2, 2, 12, 5);
  }
  const Case cases[] = {
      {"anti-aliased line",
       [](Surface& s) {
         s.SetAntiAlias(true);
         s.SetHalfPixelOffset(true);
         const PointF p[] = {{80.3f, 40.2f}, {150.7f, 70.1f}};
         s.DrawLines(platform::Pen{kRed, 3.0f}, p, 2);
       }},
      {"dashed polyline with a sharp bend",
       [](Surface& s) {
         const PointF p[] = {{90, 50}, {150, 52}, {90, 54}};
         s.DrawLines(platform::Pen{kBlue, 4.0f, platform::DashStyle::Dash}, p, 3);
       }},
      {"long diagonal polyline",
       [](Surface& s) {
         s.TranslateTransform(3, -2);
         const PointF p[] = {{0, 0}, {40, 20}, {41, 21}, {120, 60}, {199, 99}};
         s.DrawLines(platform::Pen{kRed, 2.0f}, p, 5);
       }},
      {"line beyond the edges",
       [](Surface& s) {
         s.SetAntiAlias(true);
         // Runs far past both sides of the 200-pixel bitmap. A part reaching outside the bitmap
         // would add area to inParts that no visited pixel can match in covered.
         const PointF p[] = {{-500, 20}, {700, 60}};
         s.DrawLines(platform::Pen{kRed, 2.0f}, p, 2);
       }},
      {"rotated text",
       [](Surface& s) {
         s.SetAntiAlias(true);
         s.TranslateTransform(120, 50);
         s.RotateTransform(30);
         s.DrawString(u"Ägypten jg", platform::Font("Arial", 14.0f, platform::FontStyle::BoldItalic), RectF{}, kCentred,
                      kDark);
       }},
      {"outlined number",
       [](Surface& s) {
         s.SetAntiAlias(true);
         s.DrawStringOutline(u"17", platform::Font("Arial", 11.0f), RectF{150, 40, 0, 0}, kCentred,
                             platform::Pen{kDark, 2.0f}, kRed);
       }},
      {"aliased ellipse",
       [](Surface& s) {
         s.FillEllipse(kBlue, RectF{150.5f, 20.25f, 21, 15});
       }},
      {"smooth ellipse",
       [](Surface& s) {
         s.SetAntiAlias(true);
         s.FillEllipse(kBlue, RectF{100.5f, 60.25f, 9, 9});
       }},
      {"smooth polygon",
       [](Surface& s) {
         s.SetAntiAlias(true);
         const PointF p[] = {{100, 40}, {140, 45}, {120, 70.5f}};
         s.FillPolygon(kRed, p, 3, platform::FillMode::Winding);
       }},
      {"moved rectangle",
       [](Surface& s) {
         s.TranslateTransform(5.5f, 3);
         s.FillRectangle(kRed, RectF{100, 50, 30, 20});
       }},
      {"keyed bitmap",
       [&stamp](Surface& s) {
         s.DrawBitmap(stamp, RectF{170, 70, 20, 10}, RectF{0, 0, 20, 10}, ColourKey::Black);
       }},
  };
  for (const Case& c : cases) {
    // On a new bitmap, and after a first round that left something
    // elsewhere, which the second clearing must wipe.
    for (const bool stale : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (stale ? " after an earlier drawing" : " on a new bitmap"));
      Bitmap full(kW, kH), lazy(kW, kH);
      Surface f(full), l(lazy);
      // This bitmap gets a plain fill and serves as the reference; the other goes through
      // ClearDeferred, and both then receive the same drawing.
      f.FillRectangleI(kKey, 0, 0, kW, kH);
      c.draw(f);

      ASSERT_EQ(l.ClearDeferred(kKey), Status::Ok);
      if (stale) {
        DrawStale(l);
        ResetState(l);
        ASSERT_EQ(l.ClearDeferred(kKey), Status::Ok);
      }
      EXPECT_EQ(l.Touched().Width() * l.Touched().Height(), 0);
      c.draw(l);

      // The parts must lie in the box, apart from each other, agree with a
      // full clear, and hold every pixel with colour.
      const RectI touched = l.Touched();
      std::vector<RectI> parts;
      l.TouchedParts(parts);
      int inParts = 0;
      for (const RectI& p : parts) {
        EXPECT_TRUE(p.Left >= touched.Left && p.Top >= touched.Top && p.Right <= touched.Right &&
                    p.Bottom <= touched.Bottom);
        inParts += p.Width() * p.Height();
      }
      int drawn = 0, wrongInside = 0, wrongOutside = 0, covered = 0;
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const Argb want = full.Pixel(x, y);
          const Argb got = lazy.Pixel(x, y);
          drawn += want != kKey ? 1 : 0;
          const bool inPart = std::any_of(parts.begin(), parts.end(), [&](const RectI& p) { return Inside(p, x, y); });
          covered += inPart ? 1 : 0;
          if (inPart) {
            wrongInside += got != want ? 1 : 0;
          } else {
            // Outside the parts two things must hold: the reference shows the bare key, so no
            // drawing was missed, and the deferred bitmap has no colour bits. Alpha is masked off
            // because an untouched new bitmap holds 0x00000000, where a full clear wrote
            // 0xFF000000.
            wrongOutside += (want != kKey || (got & 0x00FFFFFFu) != 0) ? 1 : 0;
          }
        }
      }
      // Guards against a case that draws nothing and would pass the other checks without testing
      // them.
      EXPECT_GT(drawn, 0);
      EXPECT_EQ(wrongInside, 0);
      EXPECT_EQ(wrongOutside, 0);
      // A pixel counts once in covered however many parts hold it, while inParts adds up areas.
      // Two 10 by 10 parts sharing 20 pixels would give 180 against 200.
      EXPECT_EQ(covered, inParts) << "parts overlap";
    }
  }
}

TEST(DeferredClear, TouchedSaysWhatMayHoldColour) {
  Bitmap fresh(kW, kH);
  Surface s(fresh);
  EXPECT_EQ(s.Touched().Width(), 0) << "a new bitmap holds nothing";

  ASSERT_EQ(s.ClearDeferred(kKey), Status::Ok);
  EXPECT_EQ(s.Touched().Width(), 0);
  // The pixel keeps the 0 of a new bitmap instead of the key 0xFF000000, so the clearing has not
  // been written here yet.
  EXPECT_EQ(fresh.Pixel(50, 50), 0u) << "clearing alone touches no pixel";

  s.FillRectangleI(kRed, 10, 20, 5, 5);
  const RectI small = s.Touched();
  EXPECT_TRUE(Inside(small, 10, 20) && Inside(small, 14, 24));
  // The mark covers x 10 to 14 and y 20 to 24; the box may be larger, but has to stay under 20
  // pixels each way.
  EXPECT_LT(small.Width(), 20);
  EXPECT_LT(small.Height(), 20);

  // Without deferred clearing, anything may have been drawn anywhere.
  Bitmap used(kW, kH);
  {
    Surface first(used);
    first.FillRectangleI(kRed, 0, 0, 1, 1);
  }
  Surface again(used);
  // A second surface on a bitmap already drawn on reports all of its 200 by 100 pixels as touched.
  // The deferred clearing that follows therefore has to write the key over the red pixel.
  EXPECT_EQ(again.Touched().Width(), kW);
  EXPECT_EQ(again.Touched().Height(), kH);
  ASSERT_EQ(again.ClearDeferred(kKey), Status::Ok);
  EXPECT_EQ(used.Pixel(0, 0), kKey) << "what was drawn before is wiped";

  // A key with colour cannot wait: the whole bitmap is filled at once.
  ASSERT_EQ(again.ClearDeferred(kBlue), Status::Ok);
  EXPECT_EQ(used.Pixel(kW - 1, kH - 1), kBlue);
  // A blue ground is itself colour, so the box has the full width although nothing was drawn after
  // the clearing.
  EXPECT_EQ(again.Touched().Width(), kW);
}

TEST(DeferredClear, PartsFollowAThinDiagonalAndShrinkAgainAfterClearing) {
  constexpr int kBigW = 1280, kBigH = 640;
  Bitmap bitmap(kBigW, kBigH);
  Surface s(bitmap);
  std::vector<RectI> parts;
  s.TouchedParts(parts);
  EXPECT_TRUE(parts.empty()) << "a new bitmap holds nothing";

  ASSERT_EQ(s.ClearDeferred(kKey), Status::Ok);
  const PointF diagonal[] = {{0, 0}, {kBigW - 1, kBigH - 1}};
  s.DrawLines(platform::Pen{kRed, 3.0f}, diagonal, 2);
  const auto area = [](const std::vector<RectI>& ps) {
    long sum = 0;
    for (const RectI& p : ps) sum += static_cast<long>(p.Width()) * p.Height();
    return sum;
  };
  s.TouchedParts(parts);
  EXPECT_EQ(s.Touched().Width(), kBigW);
  // The limit is a quarter of 1280 * 640 = 819200, that is 204800 pixels, while the bounding box
  // alone spans the full width.
  EXPECT_LT(area(parts), static_cast<long>(kBigW) * kBigH / 4) << "a diagonal reaches a band of tiles, not its box";

  // A fill over everything gives one part, not a row each.
  s.FillRectangleI(kBlue, 0, 0, kBigW, kBigH);
  s.TouchedParts(parts);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(area(parts), static_cast<long>(kBigW) * kBigH);

  // After clearing, a small mark gives a small part, and the rest holds the key.
  ASSERT_EQ(s.ClearDeferred(kKey), Status::Ok);
  s.FillRectangleI(kGreen, 600, 300, 4, 4);
  s.TouchedParts(parts);
  // The limit is 4096 pixels, four areas of 64 by 16, against 819200 for the bitmap. It leaves
  // room for a 4 by 4 mark that crosses a boundary in both directions.
  EXPECT_LE(area(parts), 4L * 64 * 16);
  // Both pixels were blue from the fill before, so reading the key here shows that the clearing
  // wiped them, far from the new mark.
  EXPECT_EQ(bitmap.Pixel(10, 10), kKey);
  EXPECT_EQ(bitmap.Pixel(kBigW - 1, kBigH - 1), kKey);

  // Without deferred clearing the whole bitmap may hold colour.
  ASSERT_EQ(s.ClearDeferred(kRed), Status::Ok);
  s.TouchedParts(parts);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(area(parts), static_cast<long>(kBigW) * kBigH);
}
