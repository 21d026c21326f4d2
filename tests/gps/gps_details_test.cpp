#include "gps/gps_details.h"

#include "gps/gps_load.h"
#include "platform/graphics.h"
#include "tests/gps/gps_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Newest first, as the tachograph viewer writes them: one day of Fahrer A,
// then a day with no driver recorded.
struct TwoDays : GpsFixture {
  TwoDays() {
    Add(105000000, -332500000, "02.02.2024 12:00:00", "Fahrer A", "123456");
    Add(1, -1, "02.02.2024 11:00:00", "Fahrer A", "123441");
    Add(1799999999, 899999999, "02.02.2024 10:00:00", "Fahrer A", "123400");
    Add(-1234567, 520000000, "01.02.2024 18:00:00", "", "123300");
    Add(0, 0, "01.02.2024 17:00:00", "", "123290");
    Drivers({"alle Fahrer", "Fahrer A", ""});
    RebuildDayList(*gps);
  }
};

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

TEST(GpsDetails, PointTexts) {
  const struct {
    int32_t day;
    int32_t index;
    std::string text;
  } cases[] = {
      {0, 0,
       Lines({"Punkt 5 ( 4 - 5 -  )", "02.02.2024 12:00:00", "Fahrer A", "Lon: 10.500000", "Lat: -33.250000",
              "Km-Stand: 123456 km", "Km-Differenz: 15 km ( 4 - 5 )"})},
      // The next point belongs to another driver: its number stays empty.
      {0, 2,
       Lines({"Punkt 3 (  - 3 - 4 )", "02.02.2024 10:00:00", "Fahrer A", "Lon: 180.000000", "Lat: 90.000000",
              "Km-Stand: 123400 km", "Km-Differenz: 100 km ( 2 - 3 )"})},
      // Last of the range and of GpsPoints: the difference to itself.
      {0, 4,
       Lines({"Punkt 1 (  - 1 - 2 )", "01.02.2024 17:00:00", "Unbekannter Fahrer", "Lon: 0.000000", "Lat: 0.000000",
              "Km-Stand: 123290 km", "Km-Differenz: 0 km ( 0 - 1 )"})},
      // The middle one of three points of one driver in the range.
      {1, 1,
       Lines({"Punkt 2 ( 1 - 2 - 3 )", "02.02.2024 11:00:00", "Fahrer A", "Lon: 0.000000", "Lat: -0.000000",
              "Km-Stand: 123441 km", "Km-Differenz: 41 km ( 1 - 2 )"})},
      // Last of the range, not of the list: the next point is outside.
      {1, 2,
       Lines({"Punkt 1 (  - 1 - 2 )", "02.02.2024 10:00:00", "Fahrer A", "Lon: 180.000000", "Lat: 90.000000",
              "Km-Stand: 123400 km", "Km-Differenz: 100 km ( 0 - 1 )"})},
      // First of the range: the point before it is outside.
      {2, 3,
       Lines({"Punkt 2 ( 1 - 2 -  )", "01.02.2024 18:00:00", "Unbekannter Fahrer", "Lon: -0.123457", "Lat: 52.000000",
              "Km-Stand: 123300 km", "Km-Differenz: 10 km ( 1 - 2 )"})},
      // Past the end of the range the number stays at 1.
      {1, 4,
       Lines({"Punkt 1 (  - 1 -  )", "01.02.2024 17:00:00", "Unbekannter Fahrer", "Lon: 0.000000", "Lat: 0.000000",
              "Km-Stand: 123290 km", "Km-Differenz: 0 km ( 0 - 1 )"})},
      {3, 0, "Error getting GPS-Timespan"},
      {-1, 0, "Error getting GPS-Timespan"},
      {0, 5, ""},
      {0, -1, ""},
  };
  TwoDays f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "day " << c.day << " point " << c.index);
    f.gps->SelectedDay = c.day;
    EXPECT_EQ(PointTipText(*f.gps, c.index), c.text);
  }
}

TEST(GpsDetails, OdometerTextsAsStoredAndDifferencesByAtoi) {
  TwoDays f;
  f.gps->GpsPoints[0]->Km = " 0123456 km";
  f.gps->GpsPoints[1]->Km = "123441.9";
  const std::string text = PointTipText(*f.gps, 0);
  EXPECT_NE(text.find("\r\nKm-Stand:  0123456 km km\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nKm-Differenz: 15 km ( 4 - 5 )"), std::string::npos) << text;
  // Readings at the ends of the integer range do not wrap.
  f.gps->GpsPoints[0]->Km = "2147483647";
  f.gps->GpsPoints[1]->Km = "-2147483648";
  EXPECT_NE(PointTipText(*f.gps, 0).find("Km-Differenz: 4294967295 km"), std::string::npos);
}

TEST(GpsDetails, SegmentTexts) {
  const struct {
    int32_t day;
    int32_t segment;
    std::string text;
  } cases[] = {
      {0, 0, "4 - 5\r\nFahrer A\r\nKm-Differenz: 15 km "},
      {0, 2, " - 3\r\nFahrer A\r\nKm-Differenz: 100 km "},
      {0, 3, "1 - 2\r\nUnbekannter Fahrer\r\nKm-Differenz: 10 km "},
      {0, 4, " - 1\r\nUnbekannter Fahrer\r\nKm-Differenz: 0 km "},
      {1, 1, "1 - 2\r\nFahrer A\r\nKm-Differenz: 41 km "},
      {1, 2, " - 1\r\nFahrer A\r\nKm-Differenz: 100 km "},
      {7, 0, "Error getting GPS-Timespan"},
      {0, 5, ""},
      {0, -3, ""},
  };
  TwoDays f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "day " << c.day << " segment " << c.segment);
    f.gps->SelectedDay = c.day;
    EXPECT_EQ(SegmentTipText(*f.gps, c.segment), c.text);
  }
}

// A small view around 0/0 on a 400 × 200 drawing area, in a map area 30 px
// taller, so the area sits 15 px below the map area's top.
struct SmallView : GpsFixture {
  SmallView() {
    main.AreaWidth = 400;
    main.AreaHeight = 200;
    main.ViewRect = COSMRect64(-1000000, -2000000, 2000000, 1000000);
  }
  PixelPointF Screen(int32_t i) const {
    const COSMGPS& p = *gps->GpsPoints[static_cast<size_t>(i)];
    return WorldToScreen(DrawArea{0, 0, 400, 200}, main.ViewRect, p.Lon, p.Lat);
  }
  // The map-area pixel of point i, offset by (dx, dy).
  PixelPoint At(int32_t i, int32_t dx = 0, int32_t dy = 0) const {
    const PixelPointF p = Screen(i);
    return PixelPoint{static_cast<int32_t>(p.X) + dx, static_cast<int32_t>(p.Y) + kTop + dy};
  }
  static constexpr int32_t kTop = 15;
  const ClientRect map{0, 40, 400, 270};
};

TEST(GpsDetails, HitTestSquareIsOpenAtItsEdges) {
  SmallView f;
  f.Add(0, 0, "01.01.2024 10:00:00", "A", "10");
  f.Drivers({"alle Fahrer", "A"});
  RebuildDayList(*f.gps);
  const PixelPointF p = f.Screen(0);
  ASSERT_EQ(p.X, std::round(p.X));
  ASSERT_EQ(p.Y, std::round(p.Y));
  const struct {
    int32_t dx, dy;
    bool hit;
  } cases[] = {{0, 0, true},    {9, 9, true},   {-9, -9, true},  {9, -9, true},  {10, 0, false},
               {-10, 0, false}, {0, 10, false}, {0, -10, false}, {10, 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    std::vector<std::string> texts;
    PixelPoint position{-7, -7}, previous{-7, -7};
    const int32_t hit = GpsPointHitTest(f.main, f.map, f.At(0, c.dx, c.dy), texts, position, previous);
    EXPECT_EQ(hit, c.hit ? 0 : -1);
    EXPECT_EQ(texts.size(), c.hit ? 1u : 0u);
    if (c.hit) {
      // The first point is its own predecessor.
      EXPECT_EQ(position.X, f.At(0).X);
      EXPECT_EQ(position.Y, f.At(0).Y);
      EXPECT_EQ(previous.X, position.X);
      EXPECT_EQ(previous.Y, position.Y);
    }
  }
}

TEST(GpsDetails, HitTestCollectsEveryPointUnderThePointer) {
  SmallView f;
  f.Add(-300000, 100000, "02.01.2024 12:00:00", "A", "30");  // 30 px left, 10 px up
  f.Add(0, 0, "01.01.2024 11:00:00", "A", "20");
  f.Add(50000, 0, "01.01.2024 10:00:00", "B", "10");  // 5 px right of the one before
  f.Drivers({"alle Fahrer", "A", "B"});
  RebuildDayList(*f.gps);

  std::vector<std::string> texts{"kept"};
  PixelPoint position, previous;
  const PixelPoint between = f.At(1, 2, 1);
  EXPECT_EQ(GpsPointHitTest(f.main, f.map, between, texts, position, previous), 2);
  ASSERT_EQ(texts.size(), 3u);  // appended to what the caller had
  EXPECT_EQ(texts[1], PointTipText(*f.gps, 1));
  EXPECT_EQ(texts[2], PointTipText(*f.gps, 2));
  // Anchor on the later point, marker on the point before it in the list.
  EXPECT_EQ(position.X, f.At(2).X);
  EXPECT_EQ(position.Y, f.At(2).Y);
  EXPECT_EQ(previous.X, f.At(1).X);
  EXPECT_EQ(previous.Y, f.At(1).Y);

  // Points outside the selected days or the legend filter are not hit.
  f.gps->SelectedDay = 1;  // 02.01.2024: only the first point
  texts.clear();
  EXPECT_EQ(GpsPointHitTest(f.main, f.map, between, texts, position, previous), -1);
  EXPECT_TRUE(texts.empty());
  f.gps->SelectedDay = 0;
  f.gps->Legend.resize(1);
  f.gps->Legend[0].Name = "B";
  f.gps->HoverLegend = 0;
  EXPECT_EQ(GpsPointHitTest(f.main, f.map, between, texts, position, previous), 2);
  EXPECT_EQ(texts, std::vector<std::string>{PointTipText(*f.gps, 2)});
  // The predecessor counts whatever the filters say.
  EXPECT_EQ(previous.X, f.At(1).X);

  // No GPS layer, or one without points.
  CVUVErir bare;
  bare.AreaWidth = 400;
  bare.AreaHeight = 200;
  texts.clear();
  EXPECT_EQ(GpsPointHitTest(bare, f.map, between, texts, position, previous), -1);
  f.gps->GpsPoints.clear();
  EXPECT_EQ(GpsPointHitTest(f.main, f.map, between, texts, position, previous), -1);
  EXPECT_TRUE(texts.empty());
}

struct HoverTrack : SmallView {
  HoverTrack() {
    Add(-300000, 100000, "01.01.2024 12:00:00", "A", "130");
    Add(0, 0, "01.01.2024 11:00:00", "A", "120");
    Add(600000, 0, "01.01.2024 10:00:00", "A", "100");  // 60 px to the right
    Drivers({"alle Fahrer", "A"});
    RebuildDayList(*gps);
  }
  static constexpr int32_t kToolbar = 25;
  CGpsTipState tips;
};

bool Nothing(const GpsTipAction& a) { return !a.StartBlink && !a.StopBlink && !a.Invalidate && !a.RepaintNow; }

TEST(GpsDetails, PointHoverShowsABoxAndStartsTheBlinkOnce) {
  HoverTrack f;
  f.gps->HoverSegment = 0;
  GpsTipAction a = f.tips.HoverPoints(f.main, f.map, f.At(1, 3, -2), HoverTrack::kToolbar);
  EXPECT_TRUE(a.StartBlink);
  EXPECT_TRUE(a.Invalidate);
  EXPECT_FALSE(a.StopBlink);
  EXPECT_EQ(f.tips.TipIndex, 1);
  EXPECT_EQ(f.tips.TipVisible, 1);
  EXPECT_EQ(f.tips.MarkerBlink, 1);
  EXPECT_EQ(f.tips.TipLines, std::vector<std::string>{PointTipText(*f.gps, 1)});
  EXPECT_EQ(f.tips.TipX, f.At(1).X);
  EXPECT_EQ(f.tips.TipY, f.At(1).Y + HoverTrack::kToolbar);
  // The marker sits on the point before, two pixels lower.
  EXPECT_EQ(f.tips.MarkerX, f.At(0).X);
  EXPECT_EQ(f.tips.MarkerY, f.At(0).Y + HoverTrack::kToolbar + 2);
  EXPECT_EQ(f.gps->HoverSegment, -1);

  // Still on the same point: nothing is recomputed, nothing to do.
  f.tips.TipX = 12345;
  f.tips.MarkerBlink = 0;  // as the timer may have left it
  a = f.tips.HoverPoints(f.main, f.map, f.At(1, -4, 4), HoverTrack::kToolbar);
  EXPECT_TRUE(Nothing(a));
  EXPECT_EQ(f.tips.TipX, 12345);
  EXPECT_EQ(f.tips.MarkerBlink, 0);

  // Another point: a new box, the blink starts again.
  a = f.tips.HoverPoints(f.main, f.map, f.At(2), HoverTrack::kToolbar);
  EXPECT_TRUE(a.StartBlink);
  EXPECT_EQ(f.tips.TipIndex, 2);
  EXPECT_EQ(f.tips.TipLines, std::vector<std::string>{PointTipText(*f.gps, 2)});
  EXPECT_EQ(f.tips.MarkerX, f.At(1).X);
  EXPECT_EQ(f.tips.MarkerBlink, 1);

  // Off every point: the timer stops, the marker goes.
  a = f.tips.HoverPoints(f.main, f.map, f.At(2, 0, 50), HoverTrack::kToolbar);
  EXPECT_TRUE(a.StopBlink);
  EXPECT_TRUE(a.Invalidate);
  EXPECT_FALSE(a.StartBlink);
  EXPECT_EQ(f.tips.TipIndex, -1);
  EXPECT_EQ(f.tips.TipVisible, 0);
  EXPECT_EQ(f.tips.MarkerBlink, 0);
  EXPECT_TRUE(Nothing(f.tips.HoverPoints(f.main, f.map, f.At(2, 0, 60), HoverTrack::kToolbar)));
}

TEST(GpsDetails, SegmentHoverShowsABoxWithoutTimer) {
  HoverTrack f;
  const PixelPoint middle = f.At(1, 30, 0);  // halfway to point 2
  EXPECT_TRUE(Nothing(f.tips.HoverPoints(f.main, f.map, middle, HoverTrack::kToolbar)));
  GpsTipAction a = f.tips.HoverSegments(f.main, f.map, middle);
  EXPECT_TRUE(a.RepaintNow);
  EXPECT_FALSE(a.StartBlink);
  EXPECT_EQ(f.gps->HoverSegment, 1);
  EXPECT_EQ(f.tips.TipVisible, 1);
  EXPECT_EQ(f.tips.TipIndex, -1);
  EXPECT_EQ(f.tips.MarkerBlink, 0);
  // At the pointer, in map-area pixels: no toolbar height added.
  EXPECT_EQ(f.tips.TipX, middle.X);
  EXPECT_EQ(f.tips.TipY, middle.Y);
  EXPECT_EQ(f.tips.TipLines, std::vector<std::string>{"1 - 2\r\nA\r\nKm-Differenz: 20 km "});

  // Along the same segment: the box follows; the point hover takes the old
  // box away first, and no immediate repaint is needed for the same segment.
  const PixelPoint further = f.At(1, 33, 2);
  a = f.tips.HoverPoints(f.main, f.map, further, HoverTrack::kToolbar);
  EXPECT_TRUE(a.Invalidate);
  a = f.tips.HoverSegments(f.main, f.map, further);
  EXPECT_FALSE(a.RepaintNow);
  EXPECT_EQ(f.tips.TipVisible, 1);
  EXPECT_EQ(f.tips.TipX, further.X);

  // Off the track: the wide segment goes at once; a second time nothing.
  const PixelPoint away = f.At(1, 30, 40);
  a = f.tips.HoverSegments(f.main, f.map, away);
  EXPECT_TRUE(a.RepaintNow);
  EXPECT_EQ(f.gps->HoverSegment, -1);
  EXPECT_TRUE(Nothing(f.tips.HoverSegments(f.main, f.map, away)));

  // A point hover takes over from a segment and clears the wide segment.
  f.tips.HoverSegments(f.main, f.map, middle);
  a = f.tips.HoverPoints(f.main, f.map, f.At(2), HoverTrack::kToolbar);
  EXPECT_TRUE(a.StartBlink);
  EXPECT_EQ(f.gps->HoverSegment, -1);
}

TEST(GpsDetails, HoverWithoutGpsDataDoesNothing) {
  CVUVErir bare;
  CGpsTipState tips;
  const ClientRect map{0, 40, 400, 270};
  EXPECT_TRUE(Nothing(tips.HoverPoints(bare, map, {200, 100}, 25)));
  EXPECT_TRUE(Nothing(tips.HoverSegments(bare, map, {200, 100})));
  EXPECT_EQ(tips.TipVisible, 0);
  EXPECT_TRUE(tips.TipLines.empty());
}

TEST(GpsDetails, BlinkAndHide) {
  HoverTrack f;
  f.tips.HoverPoints(f.main, f.map, f.At(1), HoverTrack::kToolbar);
  GpsTipAction a = f.tips.FlipBlink();
  EXPECT_TRUE(a.RepaintNow);
  EXPECT_EQ(f.tips.MarkerBlink, 0);
  f.tips.FlipBlink();
  EXPECT_EQ(f.tips.MarkerBlink, 1);
  a = f.tips.Hide();
  EXPECT_TRUE(a.StopBlink);
  EXPECT_TRUE(a.Invalidate);
  EXPECT_EQ(f.tips.TipIndex, -1);
  EXPECT_EQ(f.tips.TipVisible, 0);
  EXPECT_EQ(f.tips.MarkerBlink, 0);
  EXPECT_TRUE(f.tips.TipLines.empty());
  // Back on the same point after hiding: a fresh box.
  EXPECT_TRUE(f.tips.HoverPoints(f.main, f.map, f.At(1), HoverTrack::kToolbar).StartBlink);
}

TEST(GpsDetails, BlinkMarkerRings) {
  constexpr platform::Argb kPaper = 0xFFFFFFFF;
  const struct {
    int32_t dx, dy;
    platform::Argb colour;
  } cases[] = {
      {0, 0, 0xFFFFFF00}, {4, 0, 0xFFFFFF00},   {0, -4, 0xFFFFFF00},  // centre, 9 px
      {5, 0, 0xFF101010}, {-5, 0, 0xFF101010},                        // inner ring, 11 px
      {6, 0, 0xFFFFA21D}, {0, 6, 0xFFFFA21D},   {4, -4, 0xFFFFA21D},  // orange ring, 14 px
      {5, 5, 0xFF101010}, {-5, -5, 0xFF101010},                       // outer ring, 16 px
      {8, 0, kPaper},     {0, -9, kPaper},      {6, 6, kPaper},
  };
  for (const bool translated : {false, true}) {
    SCOPED_TRACE(translated ? "through a transform" : "plain");
    platform::Bitmap bitmap(40, 40);
    platform::Surface surface(bitmap);
    surface.FillRectangleI(kPaper, 0, 0, 40, 40);
    CGpsTipState tips;
    tips.MarkerX = 20;
    tips.MarkerY = 20;
    // The window draws in client pixels onto a picture that starts lower.
    if (translated) {
      surface.TranslateTransform(0.0f, -30.0f);
      tips.MarkerY = 50;
    }
    tips.DrawBlinkMarker(surface);
    EXPECT_EQ(bitmap.Pixel(20, 20), kPaper) << "dark phase";
    tips.MarkerBlink = 1;
    tips.DrawBlinkMarker(surface);
    for (const auto& c : cases) {
      EXPECT_EQ(bitmap.Pixel(20 + c.dx, 20 + c.dy), c.colour) << c.dx << "," << c.dy;
    }
  }
}

}  // namespace
