// The loading picture (logo and progress bar) and the tool-tip boxes, read
// back from rendered bitmaps.
#include "render/overlays.h"

#include "render/engine.h"
#include "render/name_text.h"
#include "render/pipeline.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

namespace {

// The tests compare pixels with these colours by exact equality, so a blended edge pixel counts as
// neither frame nor bar.
constexpr platform::Argb kFrame = 0xFFC0C0C0;
constexpr platform::Argb kBar = 0xFF4040FF;
constexpr platform::Argb kTipBox = 0xFFFFFF88;

// A bitmap of the drawing area's size holding only the loading fill, with the
// surface set up as the composition sets it up.
struct AreaPicture {
  // The fill comes before anti-aliasing and the half-pixel offset are switched on, so neither
  // setting bears on the ground colour that the tests compare with.
  explicit AreaPicture(int32_t width, int32_t height) : bitmap(width, height), surface(bitmap) {
    surface.FillRectangleI(kLoadingColour, 0, 0, width, height);
    surface.SetAntiAlias(true);
    surface.SetHalfPixelOffset(true);
  }
  // Must stay declared before the surface: members are initialised in this order, so the surface
  // is built on a finished bitmap and is destroyed before it.
  platform::Bitmap bitmap;
  platform::Surface surface;
};

// The longest horizontal run of one colour anywhere in the bitmap [px].
int32_t LongestRun(const platform::Bitmap& bitmap, platform::Argb colour) {
  int32_t longest = 0;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    // Starts again at zero in each row, so a run at the end of one row is not joined to the start
    // of the next.
    int32_t run = 0;
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      run = bitmap.Pixel(x, y) == colour ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// Writes a picture of the given pixels (row by row) as a PNG file.
void WritePicture(const std::string& path, int32_t width, int32_t height, const std::vector<platform::Argb>& pixels) {
  platform::Bitmap picture(width, height);
  {
    // The inner block ends the surface's life before the picture is saved below.
    platform::Surface surface(picture);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        // Pixel (x, y) is entry y * width + x, so the list must hold at least width * height
        // colours.
        surface.FillRectangleI(pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)], x,
                               y, 1, 1);
      }
    }
  }
  // A failed assertion leaves just this function; the calling test goes on and then fails on its
  // own pixel checks.
  ASSERT_TRUE(platform::SaveBitmapPng(picture, path));
}

}  // namespace

// ---- Progress bar ----

TEST(ProgressBarTest, FrameAndBarFollowAreaAndCounters) {
  struct Row {
    const char* what;
    int32_t width, height;  // area and bitmap [px]
    float y;                // area's Y [px]
    // The two pairs are summed before dividing: 20 + 30 of 30 + 40 is 50/70, and 50/70 of 796 is
    // 568.57, drawn as 569. Zero totals or a negative sum give no bar.
    int32_t done, total, done2, total2;
    // The expected values fit a frame that starts at a quarter of the width, is half the width
    // long and has its top at Y + 5/6 of the height - 12, fractions dropped. For 1600 x 800 that
    // is 400, 800 and trunc(654.67) = 654; for the odd width 1001 it is 250 and 500.
    int32_t frameX, frameY, frameWidth;
    int32_t barLength;  // 0: no blue at all
  };
  const Row rows[] = {
      {"before the set-up", 1600, 800, 0, 0, 100, 0, 100, 400, 654, 800, 0},
      {"before the first layer", 1600, 800, 0, 0, 30, 0, 40, 400, 654, 800, 0},
      {"set-up done", 1600, 800, 0, 30, 30, 0, 40, 400, 654, 800, 341},  // 3/7 of 796
      {"50 of 70", 1600, 800, 0, 20, 30, 30, 40, 400, 654, 800, 569},
      {"complete", 1600, 800, 0, 30, 30, 40, 40, 400, 654, 800, 796},
      {"half rounds away from zero", 1600, 800, 0, 1, 8, 0, 0, 400, 654, 800, 100},  // 99.5
      {"just below a half", 1600, 800, 0, 1, 9, 0, 0, 400, 654, 800, 88},            // 88.44
      {"totals of zero", 1600, 800, 0, 5, 0, 0, 0, 400, 654, 800, 0},
      {"negative counts", 1600, 800, 0, -10, 30, 0, 40, 400, 654, 800, 0},
      {"area moved down", 1600, 800, 10, 30, 30, 40, 40, 400, 664, 800, 796},
      {"odd width", 1001, 500, 0, 30, 30, 40, 40, 250, 404, 500, 496},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new picture for each row, so that no bar of an earlier row can be found by the search for
    // the longest run.
    AreaPicture picture(row.width, row.height);
    const ::DrawArea area{0, row.y, static_cast<float>(row.width), static_cast<float>(row.height)};
    EXPECT_EQ(DrawProgressBar(picture.surface, area, row.done, row.total, row.done2, row.total2), 0);
    const platform::Bitmap& b = picture.bitmap;
    // Right and bottom are the last pixels inside the frame, which is 24 px high; hence the - 1
    // and the 23.
    const int32_t left = row.frameX, top = row.frameY, right = row.frameX + row.frameWidth - 1, bottom = top + 23;

    // The frame's outermost pixels, and nothing beyond them.
    EXPECT_EQ(b.Pixel(left, top), kFrame);
    EXPECT_EQ(b.Pixel(right, bottom), kFrame);
    EXPECT_EQ(b.Pixel(left, bottom), kFrame);
    EXPECT_EQ(b.Pixel(left - 1, top), kLoadingColour);
    EXPECT_EQ(b.Pixel(left, top - 1), kLoadingColour);
    EXPECT_EQ(b.Pixel(right + 1, bottom), kLoadingColour);
    EXPECT_EQ(b.Pixel(right, bottom + 1), kLoadingColour);

    // With length 0 the bar's right end would lie left of its start, so the corner checks below
    // make no sense; it is enough that no pixel has the bar's colour.
    if (row.barLength == 0) {
      EXPECT_EQ(LongestRun(b, kBar), 0);
      continue;
    }
    // The bar 2 px inside the frame, 20 px high, of the expected length.
    const int32_t barLeft = left + 2, barTop = top + 2, barRight = barLeft + row.barLength - 1;
    EXPECT_EQ(b.Pixel(barLeft, barTop), kBar);
    EXPECT_EQ(b.Pixel(barRight, barTop + 19), kBar);
    EXPECT_EQ(b.Pixel(barLeft - 1, barTop), kFrame);
    EXPECT_EQ(b.Pixel(barLeft, barTop - 1), kFrame);
    EXPECT_EQ(b.Pixel(barLeft, barTop + 20), kFrame);
    // The rest of the frame's inside has the frame's colour too, so this holds for a short bar as
    // well as for the full one, where the pixel belongs to the 2 px border.
    EXPECT_EQ(b.Pixel(barRight + 1, barTop), kFrame);
    // The corners alone would not show a longer row somewhere between them; the longest run does.
    EXPECT_EQ(LongestRun(b, kBar), row.barLength);
  }
}

// The frame's top would be trunc(533.33 - 12) + 175 = 696, past the last row 639, so drawing must
// leave the bitmap as it was.
TEST(ProgressBarTest, FrameBelowTheBitmapWhenTheAreaSitsLow) {
  // A map area of 1280 x 990 gives a 1280 x 640 area at Y = 175: the bar's
  // place is below the area's own bitmap.
  AreaPicture picture(1280, 640);
  // A deep copy: a QImage that shared the bitmap's pixels could change along with them, and the
  // comparison would prove nothing.
  const QImage before = picture.bitmap.Image().copy();
  DrawProgressBar(picture.surface, {0, 175, 1280, 640}, 30, 30, 20, 40);
  EXPECT_TRUE(picture.bitmap.Image() == before);
}

// ---- Logo ----

class LogoTest : public ::testing::Test {
protected:
  TempFolder dir;
};

TEST_F(LogoTest, DrawnScaledIntoItsRectangle) {
  // Two pixels, red and blue side by side: scaled, each takes half the width.
  const std::string path = dir / "MELVOLogo.png";
  WritePicture(path, 2, 1, {0xFFD02020, 0xFF2020D0});
  // 1800 x 1000: left trunc(900 - 450) - 200 = 250, top trunc(833.33 - 24) - 673 = 136.
  AreaPicture picture(1800, 1000);
  EXPECT_EQ(DrawLogoFile(picture.surface, {0, 0, 1800, 1000}, path), 0);
  const platform::Bitmap& b = picture.bitmap;
  // The logo's rectangle is 1304 x 673 px; right and bottom are its last column and row, hence
  // 1303 and 672.
  constexpr int32_t left = 250, top = 136, right = left + 1303, bottom = top + 672;
  EXPECT_EQ(b.Pixel(left, top), 0xFFD02020u);
  EXPECT_EQ(b.Pixel(left, bottom), 0xFFD02020u);
  // The two colours meet at half of 1304, so 652 px from the left. Offsets 600 and 700 keep clear
  // of that seam, where scaling may mix red and blue.
  EXPECT_EQ(b.Pixel(left + 600, top + 300), 0xFFD02020u);
  EXPECT_EQ(b.Pixel(left + 700, top + 300), 0xFF2020D0u);
  EXPECT_EQ(b.Pixel(right, top), 0xFF2020D0u);
  EXPECT_EQ(b.Pixel(right, bottom), 0xFF2020D0u);
  EXPECT_EQ(b.Pixel(left - 1, top), kLoadingColour);
  EXPECT_EQ(b.Pixel(left, top - 1), kLoadingColour);
  EXPECT_EQ(b.Pixel(right + 1, bottom), kLoadingColour);
  EXPECT_EQ(b.Pixel(right, bottom + 1), kLoadingColour);
}

TEST_F(LogoTest, TopIsCutOffInASmallArea) {
  const std::string path = dir / "logo.png";
  WritePicture(path, 1, 1, {0xFF208020});
  // 1600 x 800: the rectangle is (200, -31, 1304, 673), so its last row is 641.
  AreaPicture picture(1600, 800);
  DrawLogoFile(picture.surface, {0, 0, 1600, 800}, path);
  // Row 0 of the bitmap shows row 31 of the scaled logo; the 31 rows above it are cut off and the
  // rest is not shifted down.
  EXPECT_EQ(picture.bitmap.Pixel(200, 0), 0xFF208020u);
  EXPECT_EQ(picture.bitmap.Pixel(200, 641), 0xFF208020u);
  EXPECT_EQ(picture.bitmap.Pixel(200, 642), kLoadingColour);
  EXPECT_EQ(picture.bitmap.Pixel(199, 100), kLoadingColour);
  // The logo ends above the progress frame (top 654).
  DrawProgressBar(picture.surface, {0, 0, 1600, 800}, 0, 30, 0, 40);
  // Rows 642 to 653 lie between the logo's last row and the frame's top and must keep the loading
  // colour.
  EXPECT_EQ(picture.bitmap.Pixel(400, 653), kLoadingColour);
}

TEST_F(LogoTest, MissingOrUnreadableFileDrawsNothing) {
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before it is read as a picture.
  std::ofstream(dir / "not-a-picture.png") << "this is text, not a picture";
  for (const std::string& path : {dir / "missing.png", dir / "not-a-picture.png", dir.Path(), std::string()}) {
    SCOPED_TRACE(path);
    AreaPicture picture(1800, 1000);
    const QImage before = picture.bitmap.Image().copy();
    // A logo that cannot be loaded is no error: the result is 0, just as after a successful
    // drawing.
    EXPECT_EQ(DrawLogoFile(picture.surface, {0, 0, 1800, 1000}, path), 0);
    EXPECT_TRUE(picture.bitmap.Image() == before);
  }
}

// ---- The loading picture as composed ----

TEST(LoadingPictureTest, FrameSitsInTheDrawingAreaOfTheMapArea) {
  // Whether the program folder holds a logo does not matter here: the logo
  // ends above the frame and never covers it.
  struct Row {
    int32_t mapWidth, mapHeight;
    bool frameSeen;
    // The area's Y counts twice here: once in the bar's place inside the area's bitmap and once in
    // the place of that bitmap in the map area. For height 700 that is 521 + 30 = 551 in the
    // bitmap, and 551 + 30 = 581 in the map area.
    int32_t frameX, frameY, frameWidth;  // in the map area [px]
  };
  const Row rows[] = {
      {1600, 800, true, 400, 654, 800},
      {1280, 700, true, 320, 581, 640},  // area 1280 x 640 at Y = 30
      {1280, 990, false, 0, 0, 0},       // area 1280 x 640 at Y = 175
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mapHeight);
    // No layers are set up and no map is loaded; the loading state alone makes ComposeMap show the
    // loading picture.
    CVUVErir engine;  // loading from construction
    engine.ProgressDone.store(20);
    engine.ProgressTotal.store(30);
    engine.ProgressDone2.store(30);
    engine.ProgressTotal2.store(40);
    platform::Bitmap picture(row.mapWidth, row.mapHeight);
    platform::Surface surface(picture);
    ASSERT_EQ(engine.ComposeMap(surface, {0, 0, row.mapWidth, row.mapHeight}), 0);
    if (!row.frameSeen) {
      // The frame's top row would be a run of 640 px. The limit of 100 instead of 0 leaves room
      // for a logo that has a few pixels of the same grey.
      EXPECT_LT(LongestRun(picture, kFrame), 100);
      EXPECT_EQ(LongestRun(picture, kBar), 0);
      continue;
    }
    EXPECT_EQ(picture.Pixel(row.frameX, row.frameY), kFrame);
    EXPECT_EQ(picture.Pixel(row.frameX + row.frameWidth - 1, row.frameY + 23), kFrame);
    EXPECT_EQ(picture.Pixel(row.frameX, row.frameY - 1), kLoadingColour);
    EXPECT_EQ(picture.Pixel(row.frameX - 1, row.frameY), kLoadingColour);
    // 50 of 70 of the full length.
    const int32_t full = row.frameWidth - 4;
    // For the 640 px frame this is 50 * 636 / 70 = 454.29, so 454. lround takes halves away from
    // zero, the same rule the progress bar rows above expect.
    const auto expected = static_cast<int32_t>(std::lround(50.0 * full / 70.0));
    EXPECT_EQ(picture.Pixel(row.frameX + 2, row.frameY + 2), kBar);
    EXPECT_EQ(LongestRun(picture, kBar), expected);
  }
}

// ---- Tool-tip boxes ----

namespace {

class TipBoxTest : public ::testing::Test {
protected:
  // The whole bitmap gets one known colour, so that the drawing test can tell a box from the
  // untouched picture beside it.
  TipBoxTest() : bitmap(1600, 1000), surface(bitmap) { surface.FillRectangleI(kMarginColour, 0, 0, 1600, 1000); }

  // Lays the boxes out without drawing them and hands back one per text, in the order of the
  // texts. The surface is passed along because box sizes depend on the measured text.
  std::vector<TipBox> LayOut(int32_t right, int32_t bottom, int32_t tipX, int32_t tipY,
                             const std::vector<std::string>& texts) {
    std::vector<TipBox> boxes;
    EXPECT_TRUE(LayOutTipBoxes(surface, right, bottom, tipX, tipY, texts, boxes));
    EXPECT_EQ(boxes.size(), texts.size());
    boxes.resize(texts.size());  // a failure above is reported; keep indexing safe
    return boxes;
  }

  // Where one text's box lies with nothing in its way.
  platform::RectF Measure(const std::string& text) { return LayOut(100000, 100000, 0, 0, {text})[0].Box; }

  platform::Bitmap bitmap;
  platform::Surface surface;
};

// Text i ends in i % 4 letters W ("Punkt 1W", "Punkt 2WW", "Punkt 4"), so the boxes differ in
// width and the widest one is not at the same place in each column.
std::vector<std::string> Numbered(int n) {
  std::vector<std::string> texts;
  for (int i = 1; i <= n; ++i)
    texts.push_back("Punkt " + std::to_string(i) + std::string(static_cast<size_t>(i % 4), 'W'));
  return texts;
}

// The comparisons are strict, so boxes that merely share an edge do not count as overlapping.
bool Overlap(const platform::RectF& a, const platform::RectF& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

}  // namespace

TEST_F(TipBoxTest, BoxesPerColumnByNumberOfTexts) {
  struct Row {
    int n;
    // The expected values fit n / 3 in whole numbers, held between 2 and 5: 5 texts give 2, 9 give
    // 3, 14 give 4, and 40 would give 13 but stay at 5.
    int perColumn;
  };
  for (Row row : {Row{1, 2}, Row{2, 2}, Row{5, 2}, Row{6, 2}, Row{7, 2}, Row{8, 2}, Row{9, 3}, Row{14, 4}, Row{15, 5},
                  Row{16, 5}, Row{40, 5}}) {
    SCOPED_TRACE(row.n);
    const std::vector<TipBox> boxes = LayOut(100000, 100000, 100, 100, Numbered(row.n));
    // Box k stands in column (k - 1) / R; the columns run from left to right.
    std::vector<float> columnX;
    for (int k = 0; k < row.n; ++k) {
      // k counts from 0 here, so it is divided as it is; with 3 per column, boxes 0 to 2 stand in
      // column 0 and box 3 opens column 1.
      const size_t column = static_cast<size_t>(k / row.perColumn);
      // k rises by one, so a new column's index equals the number of columns seen so far. Its X is
      // stored here before the check below reads it.
      if (column == columnX.size()) {
        if (!columnX.empty()) {
          EXPECT_GT(boxes[static_cast<size_t>(k)].Box.X, columnX.back());
        }
        columnX.push_back(boxes[static_cast<size_t>(k)].Box.X);
      }
      EXPECT_EQ(boxes[static_cast<size_t>(k)].Box.X, columnX[column]) << "box " << k + 1;
    }
    // Division rounded up, so that a last column that is not full still counts: 14 texts with 4
    // per column give 17 / 4 = 4.
    EXPECT_EQ(columnX.size(), static_cast<size_t>((row.n + row.perColumn - 1) / row.perColumn));
  }
}

TEST_F(TipBoxTest, ColumnsStandTenPixelsRightOfTheWidestBoxBefore) {
  // Seven texts: columns 1-2, 3-4, 5-6, 7; the widest box is now the first,
  // now the second of its column.
  const std::vector<std::string> texts = {"M", "MMMMMMMMMM", "MMMMMM", "MM", "MMM", "MMMMMMMM", "x"};
  constexpr int32_t tipX = 50, tipY = 60;
  const std::vector<TipBox> boxes = LayOut(100000, 100000, tipX, tipY, texts);
  // Offset of the current column from the first one, kept in whole pixels as the layout is
  // expected to keep it.
  int32_t dx = 0;
  for (size_t column = 0; column < 4; ++column) {
    const TipBox& first = boxes[column * 2];
    EXPECT_EQ(first.Box.X, static_cast<float>(tipX + dx + 10)) << "column " << column + 1;
    EXPECT_EQ(first.Box.Y, static_cast<float>(tipY));
    EXPECT_EQ(first.Text.X, first.Box.X);
    EXPECT_EQ(first.Text.Y, first.Box.Y);
    // Seven texts leave the fourth column with one box; boxes[7] would be past the end.
    if (column == 3) break;
    const TipBox& second = boxes[column * 2 + 1];
    // The step down is cut to whole pixels, so the gap between two boxes can be slightly less than
    // 10 px: a height of 18.4 gives a step of 28 and a gap of 9.6.
    EXPECT_EQ(second.Box.Y, static_cast<float>(tipY + static_cast<int32_t>(first.Box.Height + 10.0f)));
    // The sum is cut to whole pixels after each column, not once at the end, and the test must do
    // the same to get equal values. A widest box of 30.6 gives dx = 40, so the next column starts
    // at 50 + 40 + 10 = 100.
    dx = static_cast<int32_t>(std::max(first.Box.Width, second.Box.Width) + 10.0f + static_cast<float>(dx));
  }
}

TEST_F(TipBoxTest, TextsAreDecodedAndMultiLineTextsMakeOneTallBox) {
  const std::vector<TipBox> boxes = LayOut(100000, 100000, 0, 0,
                                           {"M\xFC"
                                            "ller &amp; S\xF6hne",
                                            "Zeile 1&#13;Zeile 2", "Zeile 1"});
  // The bytes 0xFC and 0xF6 stand before ASCII letters and are therefore read as single German
  // letters, not as the start of UTF-8 sequences.
  EXPECT_EQ(boxes[0].Lines, u"Müller & Söhne");
  EXPECT_EQ(boxes[1].Lines, u"Zeile 1\r\nZeile 2");
  // The carriage return entity becomes one line break, so the box is two lines high, without extra
  // space between the lines.
  EXPECT_NEAR(boxes[1].Box.Height, 2 * boxes[2].Box.Height, 0.01);
}

TEST_F(TipBoxTest, BoxPastTheRightBoundEndsTenPixelsLeftOfTheAnchor) {
  constexpr int32_t tipX = 700, tipY = 300;
  const platform::RectF free = Measure("Punkt 12");
  const float end = static_cast<float>(tipX + 10) + free.Width;  // right edge where it stands
  // The smallest whole bound that still holds the box, and one pixel less. If the box ends at
  // 770.3, bound 771 leaves it in place and 770 moves it; a box that ends exactly on the bound
  // stays.
  for (int32_t right : {static_cast<int32_t>(std::ceil(end)), static_cast<int32_t>(std::ceil(end)) - 1}) {
    SCOPED_TRACE(right);
    const TipBox box = LayOut(right, 1000, tipX, tipY, {"Punkt 12"})[0];
    EXPECT_EQ(box.Box.Y, static_cast<float>(tipY));
    if (static_cast<float>(right) >= end) {
      EXPECT_EQ(box.Box.X, static_cast<float>(tipX + 10));
    } else {
      // The moved box is placed by its right edge, at 700 - 10 = 690, whatever its width. The
      // tolerance covers the rounding of X + Width in float.
      EXPECT_NEAR(box.Box.X + box.Box.Width, tipX - 10, 0.01);
    }
    EXPECT_EQ(box.Text.X, box.Box.X);
  }
}

TEST_F(TipBoxTest, BoxPastTheBottomBoundEndsTenPixelsAboveTheAnchor) {
  constexpr int32_t tipX = 100, tipY = 600;
  const platform::RectF free = Measure("Punkt 12");
  // Unlike to the right, there is no 10 px gap downwards: the box's top is level with the anchor.
  const float end = static_cast<float>(tipY) + free.Height;
  for (int32_t bottom : {static_cast<int32_t>(std::ceil(end)), static_cast<int32_t>(std::ceil(end)) - 1}) {
    SCOPED_TRACE(bottom);
    const TipBox box = LayOut(1600, bottom, tipX, tipY, {"Punkt 12"})[0];
    EXPECT_EQ(box.Box.X, static_cast<float>(tipX + 10));
    if (static_cast<float>(bottom) >= end) {
      EXPECT_EQ(box.Box.Y, static_cast<float>(tipY));
    } else {
      EXPECT_NEAR(box.Box.Y + box.Box.Height, tipY - 10, 0.01);
    }
    // The text must move together with its box, or it would be drawn outside it.
    EXPECT_EQ(box.Text.Y, box.Box.Y);
  }
}

TEST_F(TipBoxTest, ColumnGrowsUpwardsWhenItsRowsDoNotFitBelow) {
  // Down while tipY + 120 R <= bottom - 120.
  struct Row {
    int n;
    // The limits follow from the rule above: 2 texts have R = 2, so 240 + 120 = 360; 16 texts have
    // R = 5, so 600 + 120 = 720. One pixel less turns the column round.
    int32_t bottom;  // relative to the anchor
    bool down;
  };
  constexpr int32_t tipY = 300;
  for (Row row : {Row{2, 360, true}, Row{2, 359, false}, Row{16, 720, true}, Row{16, 719, false}}) {
    // Puts both values into one readable number: 2 texts with bottom 359 show as 20359.
    SCOPED_TRACE(row.n * 10000 + row.bottom);
    const std::vector<TipBox> boxes = LayOut(100000, tipY + row.bottom, 100, tipY, Numbered(row.n));
    const int32_t step = static_cast<int32_t>(boxes[0].Box.Height + 10.0f);
    // The first box stays level with the anchor in both directions; the direction decides where
    // the boxes after it go.
    EXPECT_EQ(boxes[0].Box.Y, static_cast<float>(tipY));
    EXPECT_EQ(boxes[1].Box.Y, static_cast<float>(row.down ? tipY + step : tipY - step));
  }
}

TEST_F(TipBoxTest, BoxesMovedFromTheEdgesDoNotCoverEachOther) {
  struct Row {
    const char* what;
    int32_t tipX, tipY;
    int n;
    // Null stands for the numbered texts; otherwise all n boxes get this same text, here three
    // lines long to make them tall.
    const char* text;
  };
  constexpr int32_t right = 1200, bottom = 800;
  const Row rows[] = {
      {"right edge, three columns", right - 5, 300, 5, nullptr},
      {"right edge, five per column", right - 30, 100, 16, nullptr},
      {"bottom edge, growing up", 300, bottom - 5, 4, "Nr. 7\r\nZeit 08:15\r\nFahrer A"},
      {"bottom right corner", right - 5, bottom - 5, 7, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<std::string> texts = row.text ? std::vector<std::string>(static_cast<size_t>(row.n), row.text)
                                                    : Numbered(row.n);
    const std::vector<TipBox> boxes = LayOut(right, bottom, row.tipX, row.tipY, texts);
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_LE(boxes[i].Box.X + boxes[i].Box.Width, static_cast<float>(right)) << "box " << i + 1;
      EXPECT_LE(boxes[i].Box.Y + boxes[i].Box.Height, static_cast<float>(bottom)) << "box " << i + 1;
      // Starting at i + 1 compares each pair once and no box with itself.
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        EXPECT_FALSE(Overlap(boxes[i].Box, boxes[j].Box)) << "boxes " << i + 1 << " and " << j + 1;
      }
    }
    // The first box keeps its place beside the anchor.
    if (row.tipX > right - 100) {
      // In the rows near the right edge the first box does not fit beside the anchor, so it must
      // end 10 px left of it, even when further columns follow.
      EXPECT_NEAR(boxes[0].Box.X + boxes[0].Box.Width, row.tipX - 10, 0.01);
    }
    if (row.tipY > bottom - 100) {
      EXPECT_NEAR(boxes[0].Box.Y + boxes[0].Box.Height, row.tipY - 10, 0.01);
    }
  }
}

TEST_F(TipBoxTest, DrawsYellowBoxesWithBlackText) {
  constexpr int32_t tipX = 200, tipY = 100;
  ASSERT_TRUE(DrawTipBoxes(surface, 1600, 1000, tipX, tipY, {"Punkt 1", "Punkt 2"}));
  // Laid out again with the same bounds, anchor and texts, which tells where the call above has
  // drawn its boxes.
  const std::vector<TipBox> boxes = LayOut(1600, 1000, tipX, tipY, {"Punkt 1", "Punkt 2"});
  for (const TipBox& box : boxes) {
    const auto left = static_cast<int32_t>(box.Box.X), top = static_cast<int32_t>(box.Box.Y);
    // A box may end within a pixel. Cutting the fraction and taking one off gives the last fully
    // covered pixel: an end at 262.7 gives 261, while 262 is covered in part and may be blended.
    const auto right = static_cast<int32_t>(box.Box.X + box.Box.Width) - 1;
    const auto bottom = static_cast<int32_t>(box.Box.Y + box.Box.Height) - 1;
    // The corners show the box (no glyph reaches them); next to it the picture
    // is unchanged.
    EXPECT_EQ(bitmap.Pixel(left, top), kTipBox);
    EXPECT_EQ(bitmap.Pixel(right, bottom), kTipBox);
    EXPECT_EQ(bitmap.Pixel(left - 1, top), kMarginColour);
    EXPECT_EQ(bitmap.Pixel(left, top - 1), kMarginColour);
    int dark = 0;
    for (int32_t y = top; y <= bottom; ++y) {
      for (int32_t x = left; x <= right; ++x) dark += bitmap.Pixel(x, y) == 0xFF000000u ? 1 : 0;
    }
    // Counts fully black pixels; the blended edges of glyphs do not count, so the limit is kept
    // low.
    EXPECT_GT(dark, 20);
  }
  // Nothing to show: nothing drawn.
  const QImage before = bitmap.Image().copy();
  // An empty list of texts is a success, not a failure.
  EXPECT_TRUE(DrawTipBoxes(surface, 1600, 1000, tipX, tipY, {}));
  EXPECT_TRUE(bitmap.Image() == before);
}
