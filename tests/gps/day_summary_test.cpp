/*
 * Checks how recorded positions are condensed into one row per day and driver, with the stops
 * found in each row. Tests write positions as metres north of a fixed point; Data turns them into
 * engine records, SummariseDays builds the rows, and Stops reduces the found stops to clock texts
 * that compare and print easily. The time-stamp parsing, the text formatting and the search for
 * the nearest place are also tested on their own. No state is shared between tests beyond the
 * constants, so they may run in any order.
 */
#include "gps/day_summary.h"

#include "gps/gps_distance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Coordinates are whole numbers of 1e-7 degree, so 500000000 / 1e7 gives 50.
constexpr int32_t kLat0 = 500000000;  // 50° N
// Positions made by Data all lie on this meridian. Their distances therefore depend on latitude
// alone, and no shrinking of longitude with latitude has to be reckoned in.
constexpr int32_t kLon0 = 100000000;  // 10° E
// World units of latitude per metre on the 6378.388 km sphere.
constexpr double kUnitsPerMeter = 1e7 / (6378388.0 * 3.14159265358979323846 / 180.0);

// One metre is about 89.83 units, so North(1000) is kLat0 + 89828. Rounding to a whole unit moves
// a point by at most about 6 mm, which is less than the 1 cm and 2 cm that the radius cases keep
// from 150 m.
int32_t North(double meters) { return kLat0 + static_cast<int32_t>(std::lround(meters * kUnitsPerMeter)); }

// An aggregate filled by position in the braces, so the field order is part of every table below:
// {"14.03.2024 11:00:00", 1500, "", 1} is a user position without a reading. New fields belong at
// the end, with a default.
struct Pos {
  const char* Time;  // full time stamp
  double Meters;     // north of the reference point
  const char* Km = "";
  int32_t User = 0;
  const char* Driver = "Fahrer 1";
  const char* Deleted = "";
};

// Keeps the order of the list, because a stop's Point is checked as an index into it and some
// cases depend on unsorted or newest-first input.
CGpsEngineData Data(const std::vector<Pos>& positions) {
  CGpsEngineData data;
  for (const Pos& p : positions) {
    auto record = std::make_unique<COSMGPS>();
    record->Lon = kLon0;
    record->Lat = North(p.Meters);
    // The time stamp travels in the record's Name; there is no separate time field to fill here.
    record->Name = p.Time;
    record->Km = p.Km;
    record->User = p.User;
    record->Driver = p.Driver;
    record->DeleteFlag = p.Deleted;
    data.GpsPoints.push_back(std::move(record));
  }
  return data;
}

// The part of a stop that the tables compare. Standing is false for a stop that rests only on a
// long silence between two distant positions.
struct StopText {
  std::string Start, End;
  bool Standing;
  bool operator==(const StopText&) const = default;
};

// Lets a failed comparison print, for example, "08:00:00-08:15:00 gap" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const StopText& s) {
  return out << s.Start << "-" << s.End << (s.Standing ? " standing" : " gap");
}

// The date is lost in the clock text, so tests that span two days check Date on the row as well.
std::vector<StopText> Stops(const DaySummaryRow& row) {
  std::vector<StopText> out;
  for (const DayStop& s : row.Stops) out.push_back({ClockText(s.Start), ClockText(s.End), s.Standing});
  return out;
}

// Guards the tables below: if the distance formula or its sphere changed, 149.99 m and 150.02 m
// might no longer fall on either side of the radius, and this test would point to the cause.
TEST(DaySummary, RadiusConstructionIsWhereTheTestsThinkItIs) {
  EXPECT_LT(GroundMeters(kLon0, kLat0, kLon0, North(149.99)), 150.0);
  EXPECT_GT(GroundMeters(kLon0, kLat0, kLon0, North(150.02)), 150.0);
  EXPECT_NEAR(GroundMeters(kLon0, kLat0, kLon0, North(1000.0)), 1000.0, 0.02);
}

// The cases pin the default limits from both sides: 300 s standing counts and 299 s does not, 900
// s of silence counts and 899 s does not. In the case with steps of 100 m, the position at 200 m
// is too far from the first one and starts a new run, leaving two runs of 180 s each. Measuring
// from neighbour to neighbour would wrongly give one stop of nine minutes.
TEST(DaySummary, StopsAtAndAroundTheThresholds) {
  const struct {
    const char* what;
    std::vector<Pos> positions;
    std::vector<StopText> stops;
  } cases[] = {
      {"a run lasting exactly the stop time",
       {{"14.03.2024 08:00:00", 0}, {"14.03.2024 08:05:00", 0}, {"14.03.2024 08:06:00", 1000}},
       {{"08:00:00", "08:05:00", true}}},
      {"a second short of the stop time",
       {{"14.03.2024 08:00:00", 0}, {"14.03.2024 08:04:59", 0}, {"14.03.2024 08:06:00", 1000}},
       {}},
      {"a position just inside the radius",
       {{"14.03.2024 08:00:00", 0},
        {"14.03.2024 08:03:00", 149.99},
        {"14.03.2024 08:05:00", 100},
        {"14.03.2024 08:06:00", 1000}},
       {{"08:00:00", "08:05:00", true}}},
      {"a position just beyond the radius",
       {{"14.03.2024 08:00:00", 0}, {"14.03.2024 08:05:00", 150.02}, {"14.03.2024 08:06:00", 1000}},
       {}},
      {"the radius counts from the run's first position",
       {{"14.03.2024 08:00:00", 0},
        {"14.03.2024 08:03:00", 100},
        {"14.03.2024 08:06:00", 200},
        {"14.03.2024 08:09:00", 300}},
       {}},
      {"a gap of exactly the gap time",
       {{"14.03.2024 08:00:00", 0}, {"14.03.2024 08:15:00", 5000}},
       {{"08:00:00", "08:15:00", false}}},
      {"a gap a second short", {{"14.03.2024 08:00:00", 0}, {"14.03.2024 08:14:59", 5000}}, {}},
      {"a gap after a standing run ends the stop",
       {{"14.03.2024 08:00:00", 0},
        {"14.03.2024 08:06:00", 10},
        {"14.03.2024 08:30:00", 5000},
        {"14.03.2024 08:35:00", 9000}},
       {{"08:00:00", "08:30:00", true}}},
      {"a gap inside a short run",
       {{"14.03.2024 08:00:00", 0}, {"14.03.2024 08:15:00", 0}},
       {{"08:00:00", "08:15:00", true}}},
      {"two stops in a day",
       {{"14.03.2024 07:00:00", 0},
        {"14.03.2024 07:10:00", 0},
        {"14.03.2024 07:15:00", 3000},
        {"14.03.2024 07:20:00", 6000},
        {"14.03.2024 07:45:00", 6050},
        {"14.03.2024 07:50:00", 9000}},
       {{"07:00:00", "07:10:00", true}, {"07:20:00", "07:45:00", true}}},
      {"a user position far off neither breaks nor makes a stop",
       {{"14.03.2024 08:00:00", 0},
        {"14.03.2024 08:00:00", 2000, "", 1},
        {"14.03.2024 08:10:00", 0},
        {"14.03.2024 08:11:00", 1000}},
       {{"08:00:00", "08:10:00", true}}},
      {"newest first",
       {{"14.03.2024 08:06:00", 1000}, {"14.03.2024 08:05:00", 0}, {"14.03.2024 08:00:00", 0}},
       {{"08:00:00", "08:05:00", true}}},
      {"times out of order are sorted",
       {{"14.03.2024 08:00:00", 0},
        {"14.03.2024 08:06:00", 1000},
        {"14.03.2024 08:05:00", 0},
        {"14.03.2024 08:07:00", 2000}},
       {{"08:00:00", "08:05:00", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DaySummary summary = SummariseDays(Data(c.positions), DaySummarySettings{});
    // Must hold before Rows[0] is read. A failure here ends the whole test, so the cases after it
    // are not run.
    ASSERT_EQ(summary.Rows.size(), 1u);
    EXPECT_EQ(Stops(summary.Rows[0]), c.stops);
    // The row's total covers every stop, gaps included: the case with a gap of exactly 15 minutes
    // has to give 900 seconds although nothing was seen standing.
    int64_t standing = 0;
    for (const DayStop& s : summary.Rows[0].Stops) standing += s.Seconds();
    EXPECT_EQ(summary.Rows[0].StandingSeconds, standing);
  }
}

// With the defaults, 250 m is outside the radius and the silences of 2 and 8 minutes are too
// short. Each changed setting then meets its limit exactly, 120 s and 480 s, and yields a
// different stop from the same data.
TEST(DaySummary, ThresholdsComeFromTheSettings) {
  const CGpsEngineData data = Data(
      {{"14.03.2024 08:00:00", 0}, {"14.03.2024 08:02:00", 250}, {"14.03.2024 08:10:00", 5000}});
  EXPECT_TRUE(SummariseDays(data, DaySummarySettings{}).Rows[0].Stops.empty());
  DaySummarySettings wide;
  wide.StopRadiusMeters = 300;
  wide.StopSeconds = 120;
  EXPECT_EQ(Stops(SummariseDays(data, wide).Rows[0]), (std::vector<StopText>{{"08:00:00", "08:02:00", true}}));
  DaySummarySettings shortGaps;
  shortGaps.GapSeconds = 8 * 60;
  EXPECT_EQ(Stops(SummariseDays(data, shortGaps).Rows[0]), (std::vector<StopText>{{"08:02:00", "08:10:00", false}}));
}

TEST(DaySummary, RowValues) {
  // Newest first, as the tachograph viewer writes: readings fall along the list.
  const DaySummary summary = SummariseDays(Data({{"14.03.2024 16:30:00", 3000, "184342"},
                                                 {"14.03.2024 12:00:00", 3000, ""},
                                                 {"14.03.2024 11:00:00", 1500, "", 1},
                                                 {"14.03.2024 11:00:00", 0, "184330"},
                                                 {"14.03.2024 10:00:00", 0, "184312"},
                                                 {"14.03.2024 06:15:00", 0, "184300"}}),
                                           DaySummarySettings{});
  ASSERT_EQ(summary.Rows.size(), 1u);
  const DaySummaryRow& row = summary.Rows[0];
  EXPECT_EQ(row.Date, "14.03.2024");
  EXPECT_EQ(row.Driver, "Fahrer 1");
  EXPECT_EQ(ClockText(row.First), "06:15:00");
  EXPECT_EQ(ClockText(row.Last), "16:30:00");
  EXPECT_EQ(row.Positions, 6);
  EXPECT_TRUE(row.HasOdometer);
  EXPECT_DOUBLE_EQ(row.OdometerKm, 42.0);  // 184342 - 184300; the user position and the empty reading passed over
  // 0 -> 0 -> 0 -> 1500 (user) -> 3000 -> 3000
  EXPECT_NEAR(row.StraightKm, 3.0, 0.001);
  // At the start until 11:00, and the hour until the next position 3 km on
  // belongs to that stop; then 12:00-16:30 at 3 km.
  EXPECT_EQ(Stops(row), (std::vector<StopText>{{"06:15:00", "12:00:00", true}, {"12:00:00", "16:30:00", true}}));
  // 5:45 h and 4:30 h, 36900 seconds together. The two stops meet at 12:00 without overlapping, so
  // no time is counted twice.
  EXPECT_EQ(row.StandingSeconds, (5 * 60 + 45) * 60 + (4 * 60 + 30) * 60);
  // The index refers to the list as given, not to the sorted times: 06:15 is the earliest position
  // but stands last of six.
  EXPECT_EQ(row.Stops[0].Point, 5);  // the run's first position in the file
  EXPECT_EQ(row.Stops[0].Lat, North(0));
}

// The drivers are about 20 km apart and their times overlap, so a single mixed row would show huge
// distances and miss Anna's stop. Bernd moves 2 km every five minutes and never stands. Anna's ten
// minutes to her last position are too short for a gap, so her stop ends at 08:10.
TEST(DaySummary, TwoDriversInterleavedGiveARowEach) {
  const DaySummary summary = SummariseDays(Data({{"14.03.2024 08:00:00", 0, "1000", 0, "Anna"},
                                                 {"14.03.2024 08:00:00", 20000, "5000", 0, "Bernd"},
                                                 {"14.03.2024 08:10:00", 0, "1000", 0, "Anna"},
                                                 {"14.03.2024 08:05:00", 22000, "5002", 0, "Bernd"},
                                                 {"14.03.2024 08:20:00", 8000, "1008", 0, "Anna"},
                                                 {"14.03.2024 08:10:00", 24000, "5004", 0, "Bernd"}}),
                                           DaySummarySettings{});
  ASSERT_EQ(summary.Rows.size(), 2u);
  EXPECT_EQ(summary.Rows[0].Driver, "Anna");
  EXPECT_EQ(summary.Rows[1].Driver, "Bernd");
  EXPECT_DOUBLE_EQ(summary.Rows[0].OdometerKm, 8.0);
  EXPECT_DOUBLE_EQ(summary.Rows[1].OdometerKm, 4.0);
  EXPECT_NEAR(summary.Rows[0].StraightKm, 8.0, 0.001);
  EXPECT_NEAR(summary.Rows[1].StraightKm, 4.0, 0.001);
  EXPECT_EQ(Stops(summary.Rows[0]), (std::vector<StopText>{{"08:00:00", "08:10:00", true}}));
  EXPECT_TRUE(summary.Rows[1].Stops.empty());
}

TEST(DaySummary, DaysEndAtMidnight) {
  // A gap over midnight lies in neither day; standing over midnight is
  // split at the date change.
  const DaySummary gap = SummariseDays(
      Data({{"14.03.2024 23:40:00", 0}, {"15.03.2024 00:10:00", 0}, {"15.03.2024 00:12:00", 5000}}),
      DaySummarySettings{});
  ASSERT_EQ(gap.Rows.size(), 2u);
  EXPECT_EQ(gap.Rows[0].Date, "14.03.2024");
  EXPECT_EQ(gap.Rows[1].Date, "15.03.2024");
  // The half hour at one spot would be a stop within a day. Here the first day has just one
  // position, which still earns it a row.
  EXPECT_TRUE(gap.Rows[0].Stops.empty());
  EXPECT_TRUE(gap.Rows[1].Stops.empty());

  const DaySummary split = SummariseDays(Data({{"14.03.2024 23:50:00", 0},
                                               {"14.03.2024 23:58:00", 0},
                                               {"15.03.2024 00:00:00", 0},
                                               {"15.03.2024 00:06:00", 0},
                                               {"15.03.2024 00:07:00", 5000}}),
                                         DaySummarySettings{});
  ASSERT_EQ(split.Rows.size(), 2u);
  // The two minutes from 23:58 to midnight go to neither day; each side must reach the stop time
  // by itself, here with 8 and 6 minutes.
  EXPECT_EQ(Stops(split.Rows[0]), (std::vector<StopText>{{"23:50:00", "23:58:00", true}}));
  EXPECT_EQ(Stops(split.Rows[1]), (std::vector<StopText>{{"00:00:00", "00:06:00", true}}));
}

TEST(DaySummary, BadTimeStampsAndDeletedPositionsTakeNoPart) {
  const DaySummary summary = SummariseDays(Data({{"14.03.2024 08:00:00", 0},
                                                 {"31.02.2024 08:01:00", 9000},
                                                 {"14.03.2024 8:02:00", 9000},
                                                 {"14.03.2024 24:00:00", 9000},
                                                 {"", 9000},
                                                 {"14.03.2024", 9000},
                                                 {"14.03.2024 08:03:00", 9000, "", 0, "Fahrer 1", "1"},
                                                 {"14.03.2024 08:05:00", 0},
                                                 {"14.03.2024 08:06:00 MEZ", 1000}}),
                                           DaySummarySettings{});
  // The deleted position has a valid time and is not among the five. Text after a complete time
  // stamp, as in "08:06:00 MEZ", is accepted, which makes three positions. Any of the 9000 m
  // positions slipping in would spoil the distance of 1 km.
  EXPECT_EQ(summary.BadTimeStamps, 5);
  ASSERT_EQ(summary.Rows.size(), 1u);
  EXPECT_EQ(summary.Rows[0].Positions, 3);
  EXPECT_EQ(Stops(summary.Rows[0]), (std::vector<StopText>{{"08:00:00", "08:05:00", true}}));
  EXPECT_NEAR(summary.Rows[0].StraightKm, 1.0, 0.001);
}

TEST(DaySummary, NothingToSummarise) {
  EXPECT_TRUE(SummariseDays(CGpsEngineData{}, DaySummarySettings{}).Rows.empty());
  // A lone user position still makes a row, but gives neither a reading nor a stop.
  const DaySummary one = SummariseDays(Data({{"14.03.2024 08:00:00", 0, "", 1}}), DaySummarySettings{});
  ASSERT_EQ(one.Rows.size(), 1u);
  EXPECT_FALSE(one.Rows[0].HasOdometer);
  EXPECT_TRUE(one.Rows[0].Stops.empty());
}

// 29.02.2024 is day 19782 after 01.01.1970: 54 years of 365 days, 13 leap days and 59 days of
// 2024. The last case has a blank at its end that brings it to the full 19 characters, so a check
// of the length alone would let it through.
TEST(DaySummary, TimeStamps) {
  const struct {
    const char* text;
    bool valid;
    int64_t seconds;
  } cases[] = {
      {"01.01.1970 00:00:00", true, 0},  {"29.02.2024 23:59:59", true, 19782 * 86400 + 86399},
      {"29.02.2023 12:00:00", false, 0}, {"01.13.2024 12:00:00", false, 0},
      {"00.01.2024 12:00:00", false, 0}, {"01.01.2024 12:60:00", false, 0},
      {"01.01.2024 12:00:60", false, 0}, {"01-01-2024 12:00:00", false, 0},
      {"01.01.2024 12:00:0", false, 0},  {"1.01.2024 12:00:00 ", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at -1 so that the expected 0 of the first case proves that the function wrote a
    // value.
    int64_t s = -1;
    EXPECT_EQ(TimeStampSeconds(c.text, s), c.valid);
    if (c.valid) {
      EXPECT_EQ(s, c.seconds);
    }
  }
  EXPECT_EQ(ClockText(19782LL * 86400 + 8 * 3600 + 5 * 60 + 7), "08:05:07");
  EXPECT_EQ(DurationText(0), "0:00");
  EXPECT_EQ(DurationText(59), "0:00");
  // Seconds are cut off, not rounded: 3:07:30 stays 3:07. Hours have no leading zero, and a
  // negative duration shows as zero.
  EXPECT_EQ(DurationText(3 * 3600 + 7 * 60 + 30), "3:07");
  EXPECT_EQ(DurationText(-60), "0:00");
}

TEST(DaySummary, NearestPlace) {
  // A finder without places answers with a null pointer, and the distance pointer may be null too.
  EXPECT_EQ(CPlaceFinder().Nearest(kLon0, kLat0, nullptr), nullptr);
  const CPlaceFinder finder({{kLon0, North(3000), "Nordheim"},
                             {kLon0, North(-1000), "Suedheim"},
                             {kLon0 + 500000, kLat0, "Osthausen"},
                             {kLon0, North(20000), "Fernau"}});
  double km = 0;
  // From 900 m it is 1900 m to Suedheim and 2100 m to Nordheim. At 1100 m the two distances change
  // places, so the border between them lies at 1000 m.
  const NamedPlace* place = finder.Nearest(kLon0, North(900), &km);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->Name, "Suedheim");
  EXPECT_NEAR(km, 1.9, 0.001);
  EXPECT_EQ(finder.Nearest(kLon0, North(1100), nullptr)->Name, "Nordheim");
  EXPECT_EQ(finder.Nearest(kLon0 + 450000, North(2000), nullptr)->Name, "Osthausen");
  // Fernau is 70 km away and is still returned: the search has no greatest distance.
  EXPECT_EQ(finder.Nearest(kLon0, North(90000), nullptr)->Name, "Fernau");

  // The finder is an optional last argument; with it, each stop gets a place name and a distance.
  // The stop at 2500 m is 0.5 km from Nordheim at 3000 m.
  const DaySummary summary = SummariseDays(
      Data({{"14.03.2024 08:00:00", 2500}, {"14.03.2024 08:09:00", 2500}, {"14.03.2024 08:10:00", 9000}}),
      DaySummarySettings{}, &finder);
  ASSERT_EQ(summary.Rows[0].Stops.size(), 1u);
  EXPECT_EQ(summary.Rows[0].Stops[0].Place, "Nordheim");
  EXPECT_NEAR(summary.Rows[0].Stops[0].PlaceKm, 0.5, 0.001);
}

}  // namespace
