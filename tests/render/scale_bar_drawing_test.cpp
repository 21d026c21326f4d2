// The scale bar's pixels: two-colour bar in a dark frame, text above it, all
// inside the bottom-left corner of the area.
#include "platform/graphics.h"
#include "render/scale_bar.h"

#include <gtest/gtest.h>

namespace {

constexpr platform::Argb kGround = 0xFF40A040;
constexpr platform::Argb kDark = 0xFF101010;
constexpr platform::Argb kWhite = 0xFFFFFFFF;

}  // namespace

TEST(ScaleBarDrawing, BarHalvesFrameAndTextSitAtTheBottomLeft) {
  platform::Bitmap bitmap(400, 200);
  ASSERT_TRUE(bitmap.IsValid());
  platform::Surface surface(bitmap);
  surface.FillRectangleI(kGround, 0, 0, 400, 200);
  ScaleBarLength length;
  length.Metres = 2000;
  length.Pixels = 100.0f;
  length.Text = "2 km";
  DrawScaleBar(surface, platform::RectF{0.0f, 0.0f, 400.0f, 200.0f}, length);

  // Backing from x 10, bar from x 14 for 100 px; its rows 180..185 end 14 px
  // above the bottom (10 margin, 4 padding).
  EXPECT_EQ(bitmap.Pixel(20, 182), kDark) << "left half";
  EXPECT_EQ(bitmap.Pixel(100, 182), kWhite) << "right half";
  EXPECT_EQ(bitmap.Pixel(100, 180), kDark) << "frame above the white half";
  EXPECT_EQ(bitmap.Pixel(100, 185), kDark) << "frame below the white half";
  EXPECT_EQ(bitmap.Pixel(113, 182), kDark) << "frame at the right end";
  EXPECT_NE(bitmap.Pixel(114, 182), kDark) << "the bar is 100 px long";
  EXPECT_EQ(bitmap.Pixel(100, 186) & 0xFFFFFF, bitmap.Pixel(100, 187) & 0xFFFFFF) << "backing below the bar";
  EXPECT_NE(bitmap.Pixel(100, 187), kGround) << "backing below the bar";
  // Outside the backing the ground is untouched.
  EXPECT_EQ(bitmap.Pixel(5, 195), kGround);
  EXPECT_EQ(bitmap.Pixel(300, 100), kGround);
  EXPECT_EQ(bitmap.Pixel(20, 150), kGround);

  // The text stands above the bar: dark pixels in the rows between backing
  // top and bar.
  int textPixels = 0;
  for (int y = 150; y < 178; ++y) {
    for (int x = 14; x < 114; ++x) {
      const platform::Argb px = bitmap.Pixel(x, y);
      if ((px >> 16 & 0xFF) < 0x60 && (px >> 8 & 0xFF) < 0x60) ++textPixels;
    }
  }
  EXPECT_GT(textPixels, 10);
}

TEST(ScaleBarDrawing, NothingWithoutALength) {
  platform::Bitmap bitmap(200, 100);
  platform::Surface surface(bitmap);
  surface.FillRectangleI(kGround, 0, 0, 200, 100);
  DrawScaleBar(surface, platform::RectF{0.0f, 0.0f, 200.0f, 100.0f}, ScaleBarLength{});
  for (int y = 0; y < 100; y += 3) {
    for (int x = 0; x < 200; x += 3) ASSERT_EQ(bitmap.Pixel(x, y), kGround) << x << "," << y;
  }
}

TEST(ScaleBarDrawing, FollowsTheAreaOffset) {
  // A drawing area below a top margin and right of a left one.
  platform::Bitmap bitmap(500, 300);
  platform::Surface surface(bitmap);
  surface.FillRectangleI(kGround, 0, 0, 500, 300);
  ScaleBarLength length;
  length.Metres = 500;
  length.Pixels = 60.0f;
  length.Text = "500 m";
  DrawScaleBar(surface, platform::RectF{50.0f, 20.0f, 400.0f, 200.0f}, length);
  // Bar rows 200..205 (area bottom 220), from x 64 for 60 px.
  EXPECT_EQ(bitmap.Pixel(70, 202), kDark);
  EXPECT_EQ(bitmap.Pixel(110, 202), kWhite);
  EXPECT_EQ(bitmap.Pixel(123, 202), kDark);
  EXPECT_EQ(bitmap.Pixel(70, 230), kGround) << "below the area";
  EXPECT_EQ(bitmap.Pixel(40, 202), kGround) << "left of the area";
}
