#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::Argb;
using platform::Bitmap;
using platform::ColourKey;
using platform::RectF;
using platform::Status;
using platform::Surface;

namespace {

constexpr Argb kKey = 0xFF000000;
constexpr Argb kRed = 0xFFE98F9F;
constexpr Argb kBlue = 0xFF6666FF;
constexpr Argb kDark = 0xFF101010;

// A 4x2 layer: left half red, right half the black key, one dark pixel.
void PaintLayer(Bitmap& layer) {
  Surface s(layer);
  s.FillRectangleI(kKey, 0, 0, 4, 2);
  s.FillRectangleI(kRed, 0, 0, 2, 2);
  s.FillRectangleI(kDark, 3, 1, 1, 1);
}

}  // namespace

TEST(Graphics, FillsReplacePixelsAndReadBackExactly) {
  Bitmap bmp(5, 3);
  ASSERT_TRUE(bmp.IsValid());
  Surface s(bmp);
  EXPECT_EQ(s.FillRectangleI(kKey, 0, 0, 5, 3), Status::Ok);
  EXPECT_EQ(s.FillRectangle(kBlue, RectF{1, 1, 2, 1}), Status::Ok);
  EXPECT_EQ(bmp.Pixel(0, 0), kKey);
  EXPECT_EQ(bmp.Pixel(1, 1), kBlue);
  EXPECT_EQ(bmp.Pixel(2, 1), kBlue);
  EXPECT_EQ(bmp.Pixel(3, 1), kKey);
  EXPECT_EQ(bmp.Pixel(-1, 0), 0u);
  EXPECT_EQ(bmp.Pixel(5, 0), 0u);
  // Refilling with the key clears earlier content (no blending).
  s.FillRectangleI(kKey, 0, 0, 5, 3);
  EXPECT_EQ(bmp.Pixel(1, 1), kKey);
}

TEST(Graphics, BlackKeySkipsOnlyPixelsWithoutColour) {
  Bitmap layer(4, 2), target(6, 4);
  PaintLayer(layer);
  Surface t(target);
  t.FillRectangleI(kBlue, 0, 0, 6, 4);

  struct Case {
    ColourKey key;
    Argb expectKeyPixel;  // what a black layer pixel leaves behind
  };
  for (Case c : {Case{ColourKey::Black, kBlue}, Case{ColourKey::None, kKey}}) {
    t.FillRectangleI(kBlue, 0, 0, 6, 4);
    ASSERT_EQ(t.DrawBitmap(layer, RectF{1, 1, 4, 2}, RectF{0, 0, 4, 2}, c.key), Status::Ok);
    EXPECT_EQ(target.Pixel(1, 1), kRed);
    EXPECT_EQ(target.Pixel(2, 2), kRed);
    EXPECT_EQ(target.Pixel(3, 1), c.expectKeyPixel);
    EXPECT_EQ(target.Pixel(4, 2), kDark);  // near-black is drawn
    EXPECT_EQ(target.Pixel(0, 0), kBlue);  // outside the destination
    EXPECT_EQ(target.Pixel(5, 3), kBlue);
  }
}

TEST(Graphics, KeyedDrawingIsClippedAtEveryEdge) {
  Bitmap layer(4, 2), target(3, 3);
  PaintLayer(layer);
  Surface t(target);
  const RectF destinations[] = {{-2, -1, 4, 2}, {1, 2, 4, 2}, {-10, -10, 4, 2}, {3, 3, 4, 2}};
  for (const RectF& d : destinations) {
    t.FillRectangleI(kBlue, 0, 0, 3, 3);
    EXPECT_EQ(t.DrawBitmap(layer, d, RectF{0, 0, 4, 2}, ColourKey::Black), Status::Ok);
  }
  // The last visible case put the layer's top-left red pixel at (1, 2).
  t.FillRectangleI(kBlue, 0, 0, 3, 3);
  t.DrawBitmap(layer, RectF{1, 2, 4, 2}, RectF{0, 0, 4, 2}, ColourKey::Black);
  EXPECT_EQ(target.Pixel(1, 2), kRed);
  EXPECT_EQ(target.Pixel(2, 2), kRed);
  EXPECT_EQ(target.Pixel(1, 1), kBlue);
  // A source rectangle reaching past the source is cut as well.
  t.FillRectangleI(kBlue, 0, 0, 3, 3);
  EXPECT_EQ(t.DrawBitmap(layer, RectF{0, 0, 3, 3}, RectF{1, 0, 3, 3}, ColourKey::Black), Status::Ok);
  EXPECT_EQ(target.Pixel(0, 0), kRed);
  EXPECT_EQ(target.Pixel(0, 2), kBlue);
}

TEST(Graphics, ScaledKeyedDrawingKeepsTheKeyExact) {
  Bitmap layer(4, 2), target(8, 4);
  PaintLayer(layer);
  Surface t(target);
  t.FillRectangleI(kBlue, 0, 0, 8, 4);
  ASSERT_EQ(t.DrawBitmap(layer, RectF{0, 0, 8, 4}, RectF{0, 0, 4, 2}, ColourKey::Black), Status::Ok);
  EXPECT_EQ(target.Pixel(0, 0), kRed);
  EXPECT_EQ(target.Pixel(3, 3), kRed);
  EXPECT_EQ(target.Pixel(4, 0), kBlue);
  EXPECT_EQ(target.Pixel(7, 3), kDark);
}

TEST(Graphics, KeyedCopyOfLongRowsKeepsEveryPixelRight) {
  // Rows long enough for the copy's blocks of 16 plus a remainder, placed at
  // an odd offset; the layer mixes the key with colours that are nearly black.
  constexpr int kW = 53, kH = 3, kDx = 3, kDy = 1;
  const Argb palette[] = {kKey, kRed, 0xFF000001, kKey, 0xFF010000, kKey, 0xFF000100, kDark, kKey};
  Bitmap layer(kW, kH), target(kW + 6, kH + 2);
  {
    Surface l(layer);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) l.FillRectangleI(palette[(x * 7 + y * 3) % 9], x, y, 1, 1);
    }
  }
  Surface t(target);
  for (int y = 0; y < target.Height(); ++y) {
    for (int x = 0; x < target.Width(); ++x) t.FillRectangleI(0xFF204000u + static_cast<Argb>(x * 4 + y), x, y, 1, 1);
  }
  std::vector<Argb> before;
  for (int y = 0; y < target.Height(); ++y) {
    for (int x = 0; x < target.Width(); ++x) before.push_back(target.Pixel(x, y));
  }
  ASSERT_EQ(t.DrawBitmap(layer, RectF{kDx, kDy, kW, kH}, RectF{0, 0, kW, kH}, ColourKey::Black), Status::Ok);
  int wrong = 0;
  for (int y = 0; y < target.Height(); ++y) {
    for (int x = 0; x < target.Width(); ++x) {
      const Argb under = before[static_cast<size_t>(y) * static_cast<size_t>(target.Width()) + static_cast<size_t>(x)];
      const Argb over = layer.Pixel(x - kDx, y - kDy);  // 0 outside the layer
      const Argb expected = (over & 0x00FFFFFFu) != 0 ? over : under;
      wrong += target.Pixel(x, y) != expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Large enough that the rows are shared out between two threads: the result
// must be that of the same copies drawn one by one, overlaps, shifts past
// the edges and a copy that cannot be made included.
TEST(Graphics, KeyedCopiesInOneCallMatchTheCopiesOneByOne) {
  constexpr int kW = 1400, kH = 1100;
  std::vector<std::unique_ptr<Bitmap>> layers;
  for (int l = 0; l < 3; ++l) {
    layers.push_back(std::make_unique<Bitmap>(kW, kH));
    Surface s(*layers.back());
    s.FillRectangleI(kKey, 0, 0, kW, kH);
    for (int r = 0; r < 60; ++r) {
      const int x = (r * 211 + l * 97) % kW, y = (r * 137 + l * 53) % kH;
      s.FillRectangleI(0xFF000000u | static_cast<Argb>((r + 1) * 0x030507 * (l + 1)), x, y, 40 + r * 13 % 300,
                       30 + r * 7 % 200);
    }
  }
  const std::vector<Surface::KeyedCopy> copies = {
      {layers[0].get(), {0, 0, kW, kH}, 0, 0},
      {layers[1].get(), {100, 50, 1300, 1000}, -130, 70},
      {nullptr, {0, 0, 10, 10}, 0, 0},
      {layers[0].get(), {600, 400, 900, 700}, 0, 0},
      {layers[2].get(), {0, 0, kW, kH}, 25, -40},
      {layers[1].get(), {0, 0, kW, kH}, 0, 0},
  };
  Bitmap together(kW, kH), oneByOne(kW, kH);
  Surface a(together), b(oneByOne);
  a.FillRectangleI(kBlue, 0, 0, kW, kH);
  b.FillRectangleI(kBlue, 0, 0, kW, kH);
  EXPECT_EQ(a.DrawBitmapsKeyed(copies), Status::InvalidParameter);
  for (const Surface::KeyedCopy& c : copies) {
    if (c.Source == nullptr) continue;
    const RectF part{static_cast<float>(c.Part.Left), static_cast<float>(c.Part.Top),
                     static_cast<float>(c.Part.Width()), static_cast<float>(c.Part.Height())};
    b.DrawBitmap(*c.Source,
                 RectF{part.X + static_cast<float>(c.Dx), part.Y + static_cast<float>(c.Dy), part.Width, part.Height},
                 part, ColourKey::Black);
  }
  int wrong = 0, coloured = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      wrong += together.Pixel(x, y) != oneByOne.Pixel(x, y);
      coloured += oneByOne.Pixel(x, y) != kBlue;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(coloured, kW * kH / 4);  // the layers did cover much of it
}

TEST(Graphics, FailuresAreRecordedNotThrown) {
  Bitmap invalid(0, 10);
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_EQ(invalid.Width(), 0);
  Surface onInvalid(invalid);
  EXPECT_NE(onInvalid.LastStatus(), Status::Ok);
  EXPECT_NE(onInvalid.FillRectangleI(kRed, 0, 0, 1, 1), Status::Ok);

  Bitmap good(2, 2);
  Surface s(good);
  EXPECT_EQ(s.LastStatus(), Status::Ok);
  EXPECT_EQ(s.DrawBitmap(invalid, RectF{0, 0, 1, 1}, RectF{0, 0, 1, 1}, ColourKey::Black), Status::InvalidParameter);
  EXPECT_EQ(s.FillRectangleI(kRed, 0, 0, 2, 2), Status::Ok);
  EXPECT_EQ(s.LastStatus(), Status::InvalidParameter);  // the last failure stays recorded
  EXPECT_EQ(good.Pixel(1, 1), kRed);
}
