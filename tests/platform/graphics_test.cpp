#include "platform/graphics.h"

#include <gtest/gtest.h>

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
