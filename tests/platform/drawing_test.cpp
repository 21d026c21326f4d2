// Lines, text and world transforms, checked on pixels read back from bitmaps.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using platform::Argb;
using platform::Bitmap;
using platform::DashStyle;
using platform::Font;
using platform::FontStyle;
using platform::Pen;
using platform::PointF;
using platform::RectF;
using platform::SmoothingMode;
using platform::Status;
using platform::StringFormat;
using platform::Surface;
using platform::TextAlign;
using platform::TextRenderingHint;

namespace {

constexpr Argb kKey = 0xFF000000;
constexpr Argb kRoad = 0xFFE98F9F;
constexpr Argb kText = 0xFFFDFDFD;

// The box of the pixels that differ from the background.
struct Ink {
  int minX = std::numeric_limits<int>::max(), minY = std::numeric_limits<int>::max();
  int maxX = -1, maxY = -1;
  int count = 0;  // pixels that differ from the background
  int exact = 0;  // of those, pixels of exactly the drawn colour
  bool Empty() const { return count == 0; }
  double CentreX() const { return (minX + maxX + 1) / 2.0; }
  double CentreY() const { return (minY + maxY + 1) / 2.0; }
};

Ink FindInk(const Bitmap& b, Argb colour, Argb background = kKey) {
  Ink ink;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const Argb p = b.Pixel(x, y);
      if (p == background) continue;
      ++ink.count;
      if (p == colour) ++ink.exact;
      ink.minX = std::min(ink.minX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxX = std::max(ink.maxX, x);
      ink.maxY = std::max(ink.maxY, y);
    }
  }
  return ink;
}

// Rows of column x holding exactly the colour.
std::vector<int> RowsOf(const Bitmap& b, int x, Argb colour) {
  std::vector<int> rows;
  for (int y = 0; y < b.Height(); ++y) {
    if (b.Pixel(x, y) == colour) rows.push_back(y);
  }
  return rows;
}

int Differences(const Bitmap& a, const Bitmap& b) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  }
  return n;
}

void Clear(Surface& s, const Bitmap& b) { s.FillRectangleI(kKey, 0, 0, b.Width(), b.Height()); }

Status Line(Surface& s, float x1, float y1, float x2, float y2, float width, DashStyle dash = DashStyle::Solid,
            Argb colour = kRoad) {
  const PointF pts[] = {{x1, y1}, {x2, y2}};
  return s.DrawLines(Pen{colour, width, dash}, pts, 2);
}

constexpr StringFormat kCentred{TextAlign::Center, TextAlign::Center};

}  // namespace

// ---- Lines ----

TEST(Drawing, AliasedLinesCoverWholeRowsOfTheExactColour) {
  struct Case {
    float width;
    float y;
    bool halfPixel;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {2.0f, 10.0f, false, {10, 11}},  // about 2 rows: the edges at 9 and 11 fall on pixel centres
      {2.0f, 10.0f, true, {9, 10}},
      {1.0f, 10.0f, false, {10}},
      {3.0f, 10.0f, false, {9, 10, 11}},
      {0.4f, 10.0f, false, {10}},  // thinner than a pixel: still one full-colour row
      {0.0f, 10.0f, false, {10}},
      // Without the offset integer coordinates are pixel centres, with it
      // pixel corners: 10.7 is nearest the centre of row 11, but lies in row 10.
      {1.0f, 10.7f, false, {11}},
      {1.0f, 10.7f, true, {10}},
  };
  Bitmap b(40, 24);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " y " << c.y << " half " << c.halfPixel);
    Surface s(b);
    Clear(s, b);
    s.SetHalfPixelOffset(c.halfPixel);
    ASSERT_EQ(Line(s, 4, c.y, 36, c.y, c.width), Status::Ok);
    EXPECT_EQ(RowsOf(b, 20, kRoad), c.rows);
    const Ink ink = FindInk(b, kRoad);
    EXPECT_EQ(ink.count, ink.exact) << "no blended colours without anti-aliasing";
    EXPECT_EQ(ink.count, 32 * static_cast<int>(c.rows.size())) << "flat caps end at the end points";
  }
}

TEST(Drawing, FarAwayEndPointsStillDrawTheVisiblePart) {
  Bitmap b(40, 20);
  Surface s(b);
  Clear(s, b);
  ASSERT_EQ(Line(s, -1.0e7f, 10, 1.0e7f, 10, 2.0f), Status::Ok);
  EXPECT_EQ(b.Pixel(0, 10), kRoad);
  EXPECT_EQ(b.Pixel(39, 10), kRoad);
  EXPECT_EQ(FindInk(b, kRoad).count, 80);
}

TEST(Drawing, AntiAliasingOnlyWhereSwitchedOn) {
  struct Case {
    const char* how;
    SmoothingMode mode;
    bool blended;
  };
  const Case cases[] = {
      {"Default", SmoothingMode::Default, false},        {"HighSpeed", SmoothingMode::HighSpeed, false},
      {"HighQuality", SmoothingMode::HighQuality, true}, {"None", SmoothingMode::None, false},
      {"AntiAlias", SmoothingMode::AntiAlias, true},
  };
  Bitmap b(40, 40);
  {
    Surface fresh(b);
    Clear(fresh, b);
    Line(fresh, 3, 5, 35, 30, 2.0f);
    const Ink ink = FindInk(b, kRoad);
    EXPECT_GT(ink.count, 0);
    EXPECT_EQ(ink.count, ink.exact) << "a new surface draws without anti-aliasing";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Surface s(b);
    Clear(s, b);
    ASSERT_EQ(s.SetSmoothingMode(c.mode), Status::Ok);
    Line(s, 3, 5, 35, 30, 2.0f);
    const Ink ink = FindInk(b, kRoad);
    EXPECT_GT(ink.exact, 0);
    EXPECT_EQ(ink.count > ink.exact, c.blended);
  }
  Surface s(b);
  Clear(s, b);
  s.SetAntiAlias(true);
  Line(s, 3, 5, 35, 30, 2.0f);
  const Ink ink = FindInk(b, kRoad);
  EXPECT_GT(ink.count, ink.exact);
}

TEST(Drawing, HalfPixelOffsetDecidesWhereAntiAliasedLinesFall) {
  // A 1-pixel line on integer y: on a pixel centre it fills one row fully; on
  // a pixel edge (half-pixel mode) it shares two rows.
  Bitmap b(40, 20);
  Surface s(b);
  s.SetAntiAlias(true);
  Clear(s, b);
  Line(s, 4, 10, 36, 10, 1.0f);
  EXPECT_EQ(b.Pixel(20, 10), kRoad);
  EXPECT_EQ(b.Pixel(20, 9), kKey);
  EXPECT_EQ(b.Pixel(20, 11), kKey);

  s.SetHalfPixelOffset(true);
  Clear(s, b);
  Line(s, 4, 10, 36, 10, 1.0f);
  for (int y : {9, 10}) {
    const Argb p = b.Pixel(20, y);
    EXPECT_NE(p, kRoad) << y;
    EXPECT_NE(p, kKey) << y;
  }
  // Fills stay on whole pixels in either mode.
  s.SetAntiAlias(false);
  for (bool half : {false, true}) {
    s.SetHalfPixelOffset(half);
    Clear(s, b);
    s.FillRectangle(kRoad, RectF{2, 3, 4, 5});
    const Ink ink = FindInk(b, kRoad);
    EXPECT_EQ(ink.minX, 2);
    EXPECT_EQ(ink.minY, 3);
    EXPECT_EQ(ink.count, 20);
  }
}

TEST(Drawing, DashedLinesHaveGapsInProportion) {
  struct Case {
    DashStyle dash;
    double onShare;  // of the pattern, in pen widths: dash 3-1, dot 1-1, dash-dot 3-1-1-1
  };
  const Case cases[] = {
      {DashStyle::Solid, 1.0}, {DashStyle::Dash, 0.75}, {DashStyle::Dot, 0.5}, {DashStyle::DashDot, 4.0 / 6.0}};
  Bitmap b(110, 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dash));
    Surface s(b);
    Clear(s, b);
    ASSERT_EQ(Line(s, 4, 6, 100, 6, 2.0f, c.dash), Status::Ok);
    int on = 0, gaps = 0;
    bool wasOn = true;
    for (int x = 6; x < 98; ++x) {
      const bool isOn = b.Pixel(x, 6) == kRoad;
      on += isOn;
      gaps += wasOn && !isOn;
      wasOn = isOn;
    }
    EXPECT_NEAR(on / 92.0, c.onShare, 0.06);
    if (c.dash == DashStyle::Solid) {
      EXPECT_EQ(gaps, 0);
    } else {
      EXPECT_GE(gaps, 8);
    }
  }
}

TEST(Drawing, DashedPolylineCarriesThePatternAroundBends) {
  // Three short legs, each shorter than one dash: restarting the pattern per
  // leg would draw them all solid.
  Bitmap b(40, 40);
  Surface s(b);
  Clear(s, b);
  const PointF pts[] = {{5, 10}, {10, 10}, {15, 10}, {20, 10}, {25, 10}, {30, 10}};
  ASSERT_EQ(s.DrawLines(Pen{kRoad, 2.0f, DashStyle::Dash}, pts, 6), Status::Ok);
  int gaps = 0;
  for (int x = 6; x < 30; ++x) gaps += b.Pixel(x, 10) == kRoad && b.Pixel(x + 1, 10) != kRoad;
  EXPECT_GE(gaps, 2);
}

TEST(Drawing, InvalidLineArgumentsFailQuietlyAndAreRecorded) {
  const PointF two[] = {{1, 1}, {10, 10}};
  const PointF nan[] = {{1, 1}, {std::nanf(""), 10}};
  struct Case {
    const char* what;
    Pen pen;
    const PointF* points;
    int32_t count;
  };
  const Case cases[] = {
      {"one point", Pen{kRoad, 2.0f}, two, 1},
      {"no points", Pen{kRoad, 2.0f}, nullptr, 2},
      {"negative width", Pen{kRoad, -1.0f}, two, 2},
      {"not a number", Pen{kRoad, 2.0f}, nan, 2},
      {"unknown dash", Pen{kRoad, 2.0f, static_cast<DashStyle>(17)}, two, 2},
  };
  Bitmap b(12, 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(b);
    Clear(s, b);
    EXPECT_EQ(s.DrawLines(c.pen, c.points, c.count), Status::InvalidParameter);
    EXPECT_EQ(s.LastStatus(), Status::InvalidParameter);
    EXPECT_TRUE(FindInk(b, kRoad).Empty());
  }
  Bitmap invalid(0, 0);
  Surface none(invalid);
  EXPECT_EQ(none.DrawLines(Pen{}, two, 2), Status::InvalidParameter);
  EXPECT_EQ(none.TranslateTransform(1, 1), Status::InvalidParameter);
}

// ---- World transform ----

TEST(Drawing, TransformsArePrependedAndTurnClockwise) {
  // A 3-pixel marker from (5, 2) to (12, 2), and a 7 x 2 rectangle on the
  // same axis, drawn under each transform. Expected: where the transform
  // takes the marker's middle (8.5, 2).
  struct Step {
    char op;  // 't': translate by (a, b), 'r': rotate by a degrees
    float a, b;
  };
  struct Case {
    const char* how;
    std::vector<Step> steps;
    double x, y;
    bool upright;  // the marker runs along y
  };
  const Case cases[] = {
      {"none", {}, 8.5, 2, false},
      {"translate", {{'t', 20, 20}}, 28.5, 22, false},
      // Translate to (20, 20), then rotate about that point: +x turns to +y.
      {"translate, rotate 90", {{'t', 20, 20}, {'r', 90, 0}}, 18, 28.5, true},
      // A rotation added later acts first: the marker turns on about the point.
      {"translate, rotate 90 twice", {{'t', 20, 20}, {'r', 90, 0}, {'r', 90, 0}}, 11.5, 18, false},
      // Rotating first turns the later translation with it.
      {"rotate -90, translate", {{'r', -90, 0}, {'t', -20, 10}}, 12, 11.5, true},
  };
  Bitmap b(40, 40);
  Surface s(b);
  const auto apply = [&s](const std::vector<Step>& steps) {
    s.ResetTransform();
    for (const Step& st : steps) {
      ASSERT_EQ(st.op == 't' ? s.TranslateTransform(st.a, st.b) : s.RotateTransform(st.a), Status::Ok);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    s.ResetTransform();
    Clear(s, b);
    apply(c.steps);
    Line(s, 5, 2, 12, 2, 3.0f);
    const Ink ink = FindInk(b, kRoad);
    ASSERT_EQ(ink.count, ink.exact);
    // Lines put integer coordinates on pixel centres, half a pixel on; where
    // a flat end falls exactly on a centre it may go either way.
    EXPECT_NEAR(ink.CentreX(), c.x + 0.5, 0.5);
    EXPECT_NEAR(ink.CentreY(), c.y + 0.5, 0.5);
    EXPECT_EQ(c.upright ? ink.maxX - ink.minX + 1 : ink.maxY - ink.minY + 1, 3);
    EXPECT_EQ(c.upright ? ink.maxY - ink.minY + 1 : ink.maxX - ink.minX + 1, 7);

    s.ResetTransform();
    Clear(s, b);
    apply(c.steps);
    ASSERT_EQ(s.FillRectangle(kRoad, RectF{5, 1, 7, 2}), Status::Ok);
    const Ink fill = FindInk(b, kRoad);
    EXPECT_EQ(fill.count, 14);
    EXPECT_EQ(fill.CentreX(), c.x);
    EXPECT_EQ(fill.CentreY(), c.y);
  }
  EXPECT_EQ(s.RotateTransform(std::numeric_limits<float>::infinity()), Status::InvalidParameter);
  EXPECT_EQ(s.TranslateTransform(std::nanf(""), 0), Status::InvalidParameter);
}

// ---- Fonts and text ----

TEST(Drawing, FontsByFamilyNameAreAllUsable) {
  const char* families[] = {"Calibri", "Arial", "Courier New", "Microsoft Sans Serif", "NoSuchFamily 123"};
  Bitmap b(120, 40);
  for (const char* family : families) {
    SCOPED_TRACE(family);
    Font font(family, 12.0f);
    ASSERT_TRUE(font.IsValid());
    EXPECT_EQ(font.Family(), family);
    EXPECT_EQ(font.SizePoints(), 12.0f);
    Surface s(b);
    Clear(s, b);
    ASSERT_EQ(s.DrawString(u"Hamburg", font, RectF{60, 20, 0, 0}, kCentred, kText), Status::Ok);
    EXPECT_GT(FindInk(b, kText).count, 30);
  }
  // A missing family becomes the generic sans-serif one.
  Surface s(b);
  RectF missing, generic;
  s.MeasureString(u"Hamburg", Font("NoSuchFamily 123", 12.0f), RectF{}, StringFormat{}, missing);
  s.MeasureString(u"Hamburg", Font("sans-serif", 12.0f), RectF{}, StringFormat{}, generic);
  EXPECT_EQ(missing.Width, generic.Width);
  EXPECT_EQ(missing.Height, generic.Height);
}

TEST(Drawing, FontsWithoutASizeAreInvalidAndDrawNothing) {
  Bitmap b(40, 20);
  Surface s(b);
  Clear(s, b);
  for (float size : {0.0f, -3.0f, std::nanf("")}) {
    SCOPED_TRACE(size);
    Font font("Arial", size);
    EXPECT_FALSE(font.IsValid());
    RectF box{1, 2, 3, 4};
    EXPECT_EQ(s.MeasureString(u"A", font, RectF{}, StringFormat{}, box), Status::InvalidParameter);
    EXPECT_EQ(box.Width, 3.0f);  // left as it was
    EXPECT_EQ(s.DrawString(u"A", font, RectF{20, 10, 0, 0}, kCentred, kText), Status::InvalidParameter);
  }
  EXPECT_EQ(s.LastStatus(), Status::InvalidParameter);
  EXPECT_TRUE(FindInk(b, kText).Empty());
}

TEST(Drawing, MeasuredBoxGrowsWithSizeAndLengthAtNinetySixDpi) {
  Bitmap b(8, 8);
  Surface s(b);
  RectF prev{};
  for (float size : {8.0f, 12.0f, 20.0f}) {
    RectF box;
    ASSERT_EQ(s.MeasureString(u"Hamburg", Font("Calibri", size), RectF{}, StringFormat{}, box), Status::Ok);
    EXPECT_GT(box.Width, prev.Width) << size;
    EXPECT_GT(box.Height, prev.Height) << size;
    prev = box;
  }
  RectF shortText, longText;
  s.MeasureString(u"Ulm", Font("Arial", 12.0f), RectF{}, StringFormat{}, shortText);
  s.MeasureString(u"Ulm an der Donau", Font("Arial", 12.0f), RectF{}, StringFormat{}, longText);
  EXPECT_GT(longText.Width, 3 * shortText.Width);
  EXPECT_EQ(longText.Height, shortText.Height);

  // 24 pt is 32 px whatever the screen; the line height is the font's line
  // spacing as the original library reports it (Calibri 1.22 em, not the
  // 1.44 em Qt would give Carlito).
  struct Case {
    const char* family;
    double lineEm;     // line spacing of the original face
    double advanceEm;  // advance of "H" in the original face
  };
  const Case cases[] = {{"Arial", 2355.0 / 2048, 1479.0 / 2048},
                        {"Calibri", 2500.0 / 2048, 1276.0 / 2048},
                        {"Courier New", 2320.0 / 2048, 1229.0 / 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    RectF box;
    ASSERT_EQ(s.MeasureString(u"HHHHHHHHHH", Font(c.family, 24.0f), RectF{}, StringFormat{}, box), Status::Ok);
    EXPECT_NEAR(box.Height, 32.0 * c.lineEm, 0.5);
    EXPECT_NEAR(box.Width, 320.0 * c.advanceEm, 320.0 * c.advanceEm * 0.02);
  }
  // Line breaks stack lines; CR LF is one break.
  RectF one, two;
  s.MeasureString(u"Ulm", Font("Arial", 12.0f), RectF{}, StringFormat{}, one);
  s.MeasureString(u"Ulm\r\nan der Donau", Font("Arial", 12.0f), RectF{}, StringFormat{}, two);
  EXPECT_FLOAT_EQ(two.Height, 2 * one.Height);
  EXPECT_GT(two.Width, one.Width);
}

TEST(Drawing, AlignmentPlacesTheTextAroundItsOrigin) {
  // Capitals only, so the ink sits symmetrically in the line box.
  const std::u16string text = u"HAMBURG";
  const PointF at{80, 30};
  struct Case {
    TextAlign align, lineAlign;
    double boxX, boxY;  // box position relative to the point, in box sizes
  };
  const Case cases[] = {
      {TextAlign::Center, TextAlign::Center, -0.5, -0.5},
      {TextAlign::Near, TextAlign::Near, 0.0, 0.0},
      {TextAlign::Far, TextAlign::Far, -1.0, -1.0},
      {TextAlign::Near, TextAlign::Far, 0.0, -1.0},
  };
  Bitmap b(160, 60);
  for (const char* family : {"Arial", "Calibri"}) {
    Font font(family, 12.0f);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << family << " align " << static_cast<int>(c.align) << "/"
                                      << static_cast<int>(c.lineAlign));
      const StringFormat format{c.align, c.lineAlign};
      Surface s(b);
      Clear(s, b);
      RectF box;
      ASSERT_EQ(s.MeasureString(text, font, RectF{at.X, at.Y, 0, 0}, format, box), Status::Ok);
      EXPECT_NEAR(box.X, at.X + c.boxX * box.Width, 0.01);
      EXPECT_NEAR(box.Y, at.Y + c.boxY * box.Height, 0.01);
      ASSERT_EQ(s.DrawString(text, font, RectF{at.X, at.Y, 0, 0}, format, kText), Status::Ok);
      const Ink ink = FindInk(b, kText);
      ASSERT_FALSE(ink.Empty());
      EXPECT_NEAR(ink.CentreX(), box.X + box.Width / 2, 2.0);
      EXPECT_NEAR(ink.CentreY(), box.Y + box.Height / 2, 2.0);
      EXPECT_GE(ink.minX, std::floor(box.X) - 1);
      EXPECT_LE(ink.maxX, box.X + box.Width + 1);
      EXPECT_GE(ink.minY, std::floor(box.Y));
      EXPECT_LE(ink.maxY, box.Y + box.Height);
    }
  }
  // Within a layout rectangle the alignments are relative to the rectangle.
  Surface s(b);
  Clear(s, b);
  Font font("Arial", 12.0f);
  ASSERT_EQ(s.DrawString(text, font, RectF{10, 10, 140, 40}, kCentred, kText), Status::Ok);
  const Ink ink = FindInk(b, kText);
  EXPECT_NEAR(ink.CentreX(), 80, 2.0);
  EXPECT_NEAR(ink.CentreY(), 30, 2.0);
}

TEST(Drawing, RotatedLabelIsCentredOnItsMidpoint) {
  // The street label sequence: translate to the midpoint, rotate, draw centred
  // at the origin, reset.
  Bitmap b(80, 160);
  Surface s(b);
  Clear(s, b);
  Font font("Calibri", 12.0f);
  s.TranslateTransform(40, 80);
  s.RotateTransform(-90);
  ASSERT_EQ(s.DrawString(u"HAMBURG", font, RectF{}, kCentred, kText), Status::Ok);
  s.ResetTransform();
  const Ink ink = FindInk(b, kText);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GT(ink.maxY - ink.minY, 3 * (ink.maxX - ink.minX)) << "reads upwards";
  EXPECT_NEAR(ink.CentreX(), 40, 2.0);
  EXPECT_NEAR(ink.CentreY(), 80, 2.0);
}

TEST(Drawing, TextHintAloneDecidesTextAntiAliasing) {
  struct Case {
    TextRenderingHint hint;
    bool lineSmoothing;
    bool blended;
  };
  const Case cases[] = {
      {TextRenderingHint::SingleBitPerPixelGridFit, true, false}, {TextRenderingHint::SingleBitPerPixel, false, false},
      {TextRenderingHint::AntiAliasGridFit, false, true},         {TextRenderingHint::AntiAlias, true, true},
      {TextRenderingHint::ClearTypeGridFit, false, true},         {TextRenderingHint::SystemDefault, false, true},
  };
  Bitmap b(120, 40);
  Font font("Calibri", 14.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.hint));
    for (float turn : {0.0f, 30.0f}) {  // turned text may be drawn from outlines
      Surface s(b);
      Clear(s, b);
      s.SetAntiAlias(c.lineSmoothing);
      ASSERT_EQ(s.SetTextRenderingHint(c.hint), Status::Ok);
      s.TranslateTransform(60, 20);
      s.RotateTransform(turn);
      ASSERT_EQ(s.DrawString(u"Hamburg", font, RectF{}, kCentred, kText), Status::Ok);
      const Ink ink = FindInk(b, kText);
      EXPECT_GT(ink.exact, 20) << turn;
      EXPECT_EQ(ink.count > ink.exact, c.blended) << turn;
      // The line smoothing is back as it was.
      s.ResetTransform();
      Clear(s, b);
      Line(s, 3, 5, 100, 30, 2.0f);
      const Ink line = FindInk(b, kRoad);
      EXPECT_EQ(line.count > line.exact, c.lineSmoothing) << turn;
    }
  }
}

TEST(Drawing, ModesAndHintsReadBackAsSet) {
  Bitmap b(4, 4);
  Surface s(b);
  for (auto mode : {SmoothingMode::HighQuality, SmoothingMode::HighSpeed, SmoothingMode::None, SmoothingMode::AntiAlias,
                    SmoothingMode::Default}) {
    ASSERT_EQ(s.SetSmoothingMode(mode), Status::Ok);
    EXPECT_EQ(s.GetSmoothingMode(), mode);
  }
  for (auto hint : {TextRenderingHint::AntiAliasGridFit, TextRenderingHint::SingleBitPerPixel,
                    TextRenderingHint::ClearTypeGridFit, TextRenderingHint::SystemDefault}) {
    ASSERT_EQ(s.SetTextRenderingHint(hint), Status::Ok);
    EXPECT_EQ(s.GetTextRenderingHint(), hint);
  }
  s.SetAntiAlias(true);
  EXPECT_EQ(s.GetSmoothingMode(), SmoothingMode::AntiAlias);
  s.SetAntiAlias(false);
  EXPECT_EQ(s.GetSmoothingMode(), SmoothingMode::None);
  // Values outside the enumerations are refused and change nothing.
  EXPECT_EQ(s.SetSmoothingMode(static_cast<SmoothingMode>(7)), Status::InvalidParameter);
  EXPECT_EQ(s.GetSmoothingMode(), SmoothingMode::None);
  EXPECT_EQ(s.SetTextRenderingHint(static_cast<TextRenderingHint>(-1)), Status::InvalidParameter);
  EXPECT_EQ(s.GetTextRenderingHint(), TextRenderingHint::SystemDefault);
}

TEST(Drawing, TextFromWorkerThreadsMatchesTheMainThread) {
  // What one street-label layer does in its thread: its own bitmap, surface
  // and fonts, a face none of the other tests has resolved yet.
  const auto draw = [](Bitmap& b) {
    Surface s(b);
    Clear(s, b);
    s.SetSmoothingMode(SmoothingMode::HighQuality);
    s.SetTextRenderingHint(TextRenderingHint::AntiAliasGridFit);
    for (int i = 0; i < 6; ++i) {
      Font font("Courier New", 9.0f + static_cast<float>(i), FontStyle::BoldItalic);
      s.TranslateTransform(60, 20 + 22.0f * static_cast<float>(i));
      s.RotateTransform(-12.5f * static_cast<float>(i));
      s.DrawString(u"Stra\u00DFe " + std::u16string(1, static_cast<char16_t>(u'A' + i)), font, RectF{}, kCentred,
                   0xFF101010 + 0x00101010u * static_cast<Argb>(i));
      s.ResetTransform();
    }
    return s.LastStatus();
  };
  constexpr int kThreads = 4;
  std::vector<std::unique_ptr<Bitmap>> bitmaps;
  bitmaps.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) bitmaps.push_back(std::make_unique<Bitmap>(120, 150));
  std::atomic<int> ready{0};
  std::vector<Status> results(kThreads, Status::GenericError);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      results[static_cast<size_t>(i)] = draw(*bitmaps[static_cast<size_t>(i)]);
    });
  }
  for (auto& t : threads) t.join();

  Bitmap reference(120, 150);
  ASSERT_EQ(draw(reference), Status::Ok);
  ASSERT_GT(FindInk(reference, 0).count, 200);
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(results[static_cast<size_t>(i)], Status::Ok) << i;
    EXPECT_EQ(Differences(*bitmaps[static_cast<size_t>(i)], reference), 0) << "thread " << i;
  }
}

TEST(Drawing, GlyphBoxesOfATextLieWithinItsOutlineBounds) {
  // Place names as the places layer sets them: centred on fractional points,
  // bold, some underlined, with umlauts, punctuation, spaces at either end
  // and a character the face may lack; the box from the glyphs alone must
  // lie within the outline's bounds and come near them.
  Bitmap b(400, 200);
  Surface s(b);
  const std::u16string texts[] = {
      u"Heidelberg", u"Bad Dürkheim", u"Öhringen-Süd",  u"St. Leon-Rot",  u" Lübeck ",
      u"A",          u"fi fl ffi",    u"W.-Jülich (1)", u"Ægir \u2116 7", u"Alt-Ünterwäld \u4E2D"};
  const float sizes[] = {6.75f, 9.0f, 12.75f, 17.25f};
  const PointF points[] = {{200.0f, 100.0f}, {37.3f, 12.71f}, {333.49f, 180.5f}, {-12.6f, 250.2f}};
  int tried = 0;
  for (const float size : sizes) {
    for (const bool underline : {false, true}) {
      Font font("Arial", size, FontStyle::Bold);
      font.SetUnderline(underline);
      for (const std::u16string& text : texts) {
        for (const PointF& at : points) {
          const RectF layout{at.X, at.Y, 0, 0};
          RectF outline, inner;
          ASSERT_EQ(s.MeasureStringOutline(text, font, layout, kCentred, outline), Status::Ok);
          // Beyond Latin-1 a machine may draw a character from a fallback
          // face (a CJK font, say), and then no box is given.
          const bool mayFallBack = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
          if (!s.InnerStringOutlineBounds(text, font, layout, kCentred, inner)) {
            EXPECT_TRUE(mayFallBack) << size;
            continue;
          }
          ++tried;
          EXPECT_GE(inner.X, outline.X) << size;
          EXPECT_GE(inner.Y, outline.Y) << size;
          EXPECT_LE(inner.X + inner.Width, outline.X + outline.Width) << size;
          EXPECT_LE(inner.Y + inner.Height, outline.Y + outline.Height) << size;
          // Near: within the slack, except where an underline reaches.
          if (!underline) {
            EXPECT_LT(inner.X - outline.X, 0.5f) << size;
            EXPECT_LT(outline.X + outline.Width - inner.X - inner.Width, 0.5f) << size;
            EXPECT_LT(inner.Y - outline.Y, 0.5f);
            EXPECT_LT(outline.Y + outline.Height - inner.Y - inner.Height, 0.5f);
          }
        }
      }
    }
  }
  // Every text of Latin-1 characters gives a box, at every size and place.
  EXPECT_GE(tried, 4 * 2 * 8 * 4);

  // A moved world keeps the box within; turned, several lines or nothing to
  // see give none.
  const Font font("Arial", 12.0f, FontStyle::Bold);
  RectF outline, inner;
  s.TranslateTransform(10.25f, -3.5f);
  ASSERT_EQ(s.MeasureStringOutline(u"Mannheim", font, RectF{20, 30, 0, 0}, kCentred, outline), Status::Ok);
  ASSERT_TRUE(s.InnerStringOutlineBounds(u"Mannheim", font, RectF{20, 30, 0, 0}, kCentred, inner));
  EXPECT_GE(inner.X, outline.X);
  EXPECT_LE(inner.X + inner.Width, outline.X + outline.Width);
  EXPECT_GE(inner.Y, outline.Y);
  EXPECT_LE(inner.Y + inner.Height, outline.Y + outline.Height);
  s.RotateTransform(10.0f);
  EXPECT_FALSE(s.InnerStringOutlineBounds(u"Mannheim", font, RectF{20, 30, 0, 0}, kCentred, inner));
  s.ResetTransform();
  for (const std::u16string text : {u"", u"   ", u"Nord\r\nSee", u"Nord\nSee"}) {
    EXPECT_FALSE(s.InnerStringOutlineBounds(text, font, RectF{20, 30, 0, 0}, kCentred, inner));
  }
  EXPECT_FALSE(s.InnerStringOutlineBounds(u"Mannheim", Font("Arial", 0.0f), RectF{20, 30, 0, 0}, kCentred, inner));

  // A font too small for a face, and glyphs from a fallback face: a box, if
  // any, still lies within.
  for (const float size : {0.2f, 0.9f, 12.0f}) {
    const Font small("Arial", size, FontStyle::Bold);
    for (const std::u16string text : {u"Mannheim", u"Schnee ☃ ☺"}) {
      if (!s.InnerStringOutlineBounds(text, small, RectF{20, 30, 0, 0}, kCentred, inner)) continue;
      ASSERT_EQ(s.MeasureStringOutline(text, small, RectF{20, 30, 0, 0}, kCentred, outline), Status::Ok);
      EXPECT_GE(inner.X, outline.X) << size;
      EXPECT_LE(inner.X + inner.Width, outline.X + outline.Width) << size;
      EXPECT_GE(inner.Y, outline.Y) << size;
      EXPECT_LE(inner.Y + inner.Height, outline.Y + outline.Height) << size;
    }
  }
}
