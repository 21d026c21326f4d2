/*
 * Exercises the choices that narrow down the shown GPS points: day and span, driver list, and the
 * legend's hovered and pinned entries. Days select a range of point indices, the legend decides
 * which points in it pass, and the driver list changes only the track colour. The window handlers
 * write these choices into the layer's data, which the queries then read through the main engine.
 * The day list has to be rebuilt after points are added and before a day is selected.
 */
#include "gps/gps_filters.h"

#include "gps/gps_load.h"
#include "tests/gps/gps_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Days "alle Tage", A (points 0..4), B (5..9), C (10..12).
struct ThreeDays : GpsFixture {
  // Even points belong to Fahrer 1 and odd ones to Fahrer 2, so both drivers occur on each day.
  // Position i lies at longitude i * 1000 and latitude i * 100, which lets a bounding box reveal
  // the points it was made from.
  ThreeDays() {
    for (int i = 0; i < 13; ++i) {
      Add(i * 1000, i * 100, i < 5 ? "A" : i < 10 ? "B" : "C", i % 2 == 0 ? "Fahrer 1" : "Fahrer 2");
    }
    Drivers({"alle Fahrer", "Fahrer 1", "Fahrer 2"});
    RebuildDayList(*gps);
  }
};

// Ranges are half open. Day 1 with span 1 joins A and B to points 0 to 9, giving 0 and 10; a span
// past the last day stops at 13. A negative span runs to the last day here, so day 2 with -3 gives
// 5 to 13.
TEST(GpsSelection, DaySelectionGivesPointRanges) {
  const struct {
    int32_t day, span;
    bool ok;
    int32_t first, end;
  } cases[] = {
      {1, 1, true, 0, 10}, {1, 13, true, 0, 13}, {0, 6, true, 0, 13},  {3, 1, true, 10, 13},
      {2, 0, true, 5, 10}, {4, 0, false, 0, 0},  {-1, 0, false, 0, 0}, {2, -3, true, 5, 13},
  };
  ThreeDays f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "day " << c.day << " span " << c.span);
    f.gps->SelectedDay = c.day;
    f.gps->DaySpan = c.span;
    // No row expects -7, so an output that was never written shows up as a mismatch.
    int32_t first = -7, end = -7;
    ASSERT_EQ(SelectedPointRange(*f.gps, first, end), c.ok);
    if (c.ok) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(end, c.end);
    }
  }
  f.gps->SelectedDay = 3;
  f.gps->DaySpan = 1;
  EXPECT_TRUE(IsPointInSelectedDays(f.main, 10));
  EXPECT_FALSE(IsPointInSelectedDays(f.main, 9));
  EXPECT_FALSE(IsPointInSelectedDays(f.main, 13));
  f.gps->SelectedDay = 0;
  // On "alle Tage" the index is not compared with the number of points: 99 passes although there
  // are 13.
  EXPECT_TRUE(IsPointInSelectedDays(f.main, 99));
  f.gps->GpsPoints.clear();  // no GPS layer any more
  EXPECT_FALSE(IsPointInSelectedDays(f.main, 0));
}

TEST(GpsSelection, DriverListGreysOutAndLegendFilters) {
  ThreeDays f;
  f.gps->GpsPoints[1]->Color = 0x0011AA33;
  EXPECT_EQ(TrackColour(*f.gps, 1), 0xFF11AA33u);  // alpha forced
  f.gps->SelectedDriver = 2;                       // Fahrer 2: the others grey, not hidden
  EXPECT_EQ(TrackColour(*f.gps, 1), 0xFF11AA33u);
  EXPECT_EQ(TrackColour(*f.gps, 0), 0xFFC0C0C0u);

  // This becomes point 13, whose driver is only spaces; it matches the legend entry "Unbekannter
  // Fahrer".
  f.Add(0, 0, "C", "  ");
  f.gps->Legend.resize(3);
  f.gps->Legend[0].Name = "Fahrer 1";
  f.gps->Legend[1].Name = "Fahrer 2";
  f.gps->Legend[2].Name = "Unbekannter Fahrer";
  const struct {
    int32_t hover, pinned;
    bool f1, f2, blank;
  } cases[] = {
      {-1, -1, true, true, true},  {1, 0, true, true, false},    {1, -1, false, true, false},
      {-1, 2, false, false, true}, {7, -1, false, false, false}, {7, 0, true, false, false},
  };
  // Hovered and pinned entries add up: hover 1 with pin 0 lets both drivers through. Only -1 means
  // no choice. An index past the legend, such as 7, still filters and matches nobody, but a valid
  // pin beside it keeps its driver visible.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "hover " << c.hover << " pinned " << c.pinned);
    f.gps->HoverLegend = c.hover;
    f.gps->PinnedLegend = c.pinned;
    EXPECT_EQ(PointPassesLegendFilter(*f.gps, 0), c.f1);
    EXPECT_EQ(PointPassesLegendFilter(*f.gps, 1), c.f2);
    EXPECT_EQ(PointPassesLegendFilter(*f.gps, 13), c.blank);
  }
}

TEST(GpsSelection, BoundsFollowDaysAndLegendButNotTheDriverList) {
  TempFolder dir;
  ThreeDays f;
  int64_t minLon, minLat, maxLon, maxLat;
  EXPECT_EQ(GpsBounds(f.main, &minLon, &minLat, &maxLon, &maxLat), -1);  // no file at GpsFile
  // An empty file is enough here: the bounds come from the points in memory.
  WriteFileBytes(dir / "g.xml", "");
  f.main.GpsFile = dir / "g.xml";
  EXPECT_EQ(GpsBounds(f.main, &minLon, &minLat, &maxLon, nullptr), -1);

  f.gps->SelectedDay = 2;
  f.gps->SelectedDriver = 1;
  // Day B holds points 5 to 9. If the driver list filtered too, only points 6 and 8 would remain
  // and the box would run from 6000 to 8000.
  ASSERT_EQ(GpsBounds(f.main, &minLon, &minLat, &maxLon, &maxLat), 0);
  EXPECT_EQ(std::vector<int64_t>({minLon, minLat, maxLon, maxLat}), std::vector<int64_t>({5000, 500, 9000, 900}));

  f.gps->Legend.resize(1);
  f.gps->Legend[0].Name = "Nobody";
  f.gps->PinnedLegend = 0;
  EXPECT_EQ(GpsBounds(f.main, &minLon, &minLat, &maxLon, &maxLat), -1);
  // Without the pin, the failure that follows can only come from the day.
  f.gps->PinnedLegend = -1;
  f.gps->SelectedDay = 4;  // beyond the day list
  EXPECT_EQ(GpsBounds(f.main, &minLon, &minLat, &maxLon, &maxLat), -1);
}

TEST(GpsSelection, NamesAndBlanks) {
  const struct {
    std::string text;
    bool blank;
    std::string display;
  } cases[] = {
      {"", true, "Unbekannter Fahrer"},
      {" \t\r\n", true, "Unbekannter Fahrer"},
      {" x ", false, " x "},
      {"Fahrer 1", false, "Fahrer 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsBlank(c.text), c.blank) << c.text;
    EXPECT_EQ(DisplayDriverName(c.text), c.display) << c.text;
  }
}

TEST(GpsSelection, ComboTextsPutTheUnknownDriverSecond) {
  GpsFixture f;
  GpsComboTexts none = FillFilterCombos(f.main);  // no data loaded yet
  EXPECT_TRUE(none.Days.empty());
  EXPECT_TRUE(none.Drivers.empty());

  f.Add(0, 0, "01.02.2024 8");
  f.Drivers({"alle Fahrer", "Fahrer 1", "", "J\xFCrgen", "J\xC3\xBCrgen \xC3\x84&amp;\xDF", "Fahrer 2"});
  RebuildDayList(*f.gps);
  // The blank driver moves from index 2 to index 1 in the stored list as well as in the texts, so
  // that a position in the combo box stays a valid SelectedDriver. The stored names keep their
  // bytes; umlauts and entities are converted for display alone.
  const GpsComboTexts texts = FillFilterCombos(f.main);
  EXPECT_EQ(texts.Days, (std::vector<std::u16string>{u"alle Tage", u"01.02.2024"}));
  EXPECT_EQ(texts.Drivers, (std::vector<std::u16string>{u"alle Fahrer", u"Unbekannter Fahrer", u"Fahrer 1", u"Juergen",
                                                        u"Juergen Ae&\u00DF", u"Fahrer 2"}));
  std::vector<std::string> order;
  for (const auto& d : f.gps->Drivers) order.push_back(*d);
  EXPECT_EQ(order, (std::vector<std::string>{"alle Fahrer", "", "Fahrer 1", "J\xFCrgen",
                                             "J\xC3\xBCrgen \xC3\x84&amp;\xDF", "Fahrer 2"}));
}

TEST(GpsSelection, ListHandlersSayWhatTheWindowMustDo) {
  ThreeDays f;
  // Holds the last chosen indices, by which a handler recognises a selection that changes nothing.
  GpsComboState state;
  f.main.Dirty = 0;
  EXPECT_EQ(OnDaySelected(f.main, state, 0), GpsViewAction::None);  // unchanged
  EXPECT_EQ(OnDaySelected(f.main, state, 2), GpsViewAction::RefitAndRepaint);
  EXPECT_EQ(f.gps->SelectedDay, 2);
  EXPECT_EQ(f.main.Dirty, 1);
  EXPECT_EQ(OnDaySelected(f.main, state, 2), GpsViewAction::None);

  f.gps->PinnedLegend = 1;
  EXPECT_EQ(OnDriverSelected(f.main, state, 1), GpsViewAction::Repaint);
  EXPECT_EQ(f.gps->SelectedDriver, 1);
  EXPECT_EQ(f.gps->PinnedLegend, -1);
  EXPECT_EQ(f.main.Dirty, 0);

  const struct {
    int32_t index;
    int32_t span;
  } spans[] = {{0, 0}, {1, 1}, {2, 6}, {3, 13}, {-1, 1}};
  // The list index is not the span itself: 0, 1, 2 and 3 stand for 0, 1, 6 and 13 further days,
  // and -1 falls back to 1. The span is stored in the layer's data and in the main engine's, since
  // different functions read different copies.
  for (const auto& s : spans) {
    EXPECT_EQ(OnSpanSelected(f.main, s.index), GpsViewAction::RefitAndRepaint);
    EXPECT_EQ(f.gps->DaySpan, s.span);
    EXPECT_EQ(GpsDataOf(f.main).DaySpan, s.span);
  }
  f.gps->SelectedDay = 0;  // "alle Tage": the span is stored, the view stays
  EXPECT_EQ(OnSpanSelected(f.main, 2), GpsViewAction::None);
  EXPECT_EQ(f.gps->DaySpan, 6);

  f.gps->GpsPoints.clear();  // no GPS layer: the index is remembered, nothing else
  EXPECT_EQ(OnDaySelected(f.main, state, 3), GpsViewAction::None);
  EXPECT_EQ(state.LastDaySel, 3);
  EXPECT_EQ(OnSpanSelected(f.main, 3), GpsViewAction::None);
  EXPECT_EQ(GpsDataOf(f.main).DaySpan, 13);
}

TEST(GpsSelection, LegendHoverAndPin) {
  ThreeDays f;
  f.main.AreaWidth = 400;
  f.main.AreaHeight = 200;
  // Area and client rectangle have the same size, so the mouse points can be given in the legend's
  // own coordinates.
  const ClientRect map{0, 0, 400, 200};
  f.gps->Legend.resize(2);
  f.gps->Legend[0] = {300.0f, 150.0f, 50, 20, "Fahrer 1", nullptr};
  f.gps->Legend[1] = {300.0f, 170.0f, 40, 20, "Fahrer 2", nullptr};
  const struct {
    float x, y;
    int32_t hit;
  } points[] = {{300, 150, 0}, {349.5f, 169.9f, 0}, {350, 150, -1}, {310, 170, 1}, {340, 175, -1}, {299, 160, -1}};
  // Right and bottom edges are outside: x = 349.5 still hits the 50 px wide entry at 300 and 350
  // misses. At y = 170 the second entry is hit, not the first.
  for (const auto& p : points) EXPECT_EQ(LegendHitTest(f.main, map, {p.x, p.y}), p.hit) << p.x << "," << p.y;

  bool over = false;
  EXPECT_TRUE(LegendMouseMove(f.main, over, 1));
  EXPECT_TRUE(over);
  EXPECT_EQ(f.gps->HoverLegend, 1);
  EXPECT_FALSE(LegendMouseMove(f.main, over, 1));  // same entry: no repaint
  EXPECT_TRUE(LegendButtonDown(f.main, over));
  EXPECT_EQ(f.gps->PinnedLegend, 1);
  EXPECT_TRUE(LegendButtonDown(f.main, over));  // a second click unpins
  EXPECT_EQ(f.gps->PinnedLegend, -1);
  // Pinned again, to show that leaving the legend clears the hover but keeps the pin.
  EXPECT_TRUE(LegendButtonDown(f.main, over));
  EXPECT_TRUE(LegendMouseMove(f.main, over, -1));
  EXPECT_FALSE(over);
  EXPECT_EQ(f.gps->HoverLegend, -1);
  EXPECT_EQ(f.gps->PinnedLegend, 1);
  EXPECT_FALSE(LegendMouseMove(f.main, over, -1));
  EXPECT_FALSE(LegendButtonDown(f.main, over));  // off the legend: a map drag may start
  LegendButtonUpWithoutDrag(f.main);
  EXPECT_EQ(f.gps->PinnedLegend, -1);
}

}  // namespace
