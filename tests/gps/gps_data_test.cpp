/*
 * Tests how a GPS file becomes the points, locations, drivers and days held in an engine's GPS
 * data. The first tests call the text-to-number parsers directly. The load tests write bytes to a
 * temporary file, point the engine's GpsFile at it, run the reader and compare the resulting
 * lists, including what survives when a file cannot be used. The last fixture goes through the
 * layer set-up instead, where the main engine passes its file name on to a separate engine owned
 * by the GPS layer.
 */
#include "gps/gps_load.h"

#include "render/layer_loaders.h"
#include "tests/gps/gps_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test gets a fresh folder and engine, but repeated Load calls within one test share the
// engine, so a later load acts on the data left by the earlier one. References returned by Load
// are kept across further loads.
struct LoadTest : ::testing::Test {
  // Loads a document written to a temp file into `engine`.
  CGpsEngineData& Load(const std::string& bytes, const std::string& name = "gps.xml") {
    WriteFileBytes(dir / name, bytes);
    engine.GpsFile = dir / name;
    // Zero does not prove that the data was replaced: LoadGpsFile returns 0 for unusable files as
    // well, so callers must check the lists.
    EXPECT_EQ(LoadGpsFile(engine), 0);
    return GpsDataOf(engine);
  }
  TempFolder dir;
  CVUVErir engine;
};

std::vector<std::string> DriverList(const CGpsEngineData& data) {
  std::vector<std::string> out;
  for (const auto& d : data.Drivers) out.push_back(*d);
  return out;
}

struct Day {
  std::string name;
  int32_t first, last;
  bool operator==(const Day&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Day& d) { return os << d.name << " " << d.first << ".." << d.last; }

std::vector<Day> DayList(const CGpsEngineData& data) {
  std::vector<Day> out;
  // In a day entry Lon and Lat are not coordinates but the first and last index into GpsPoints,
  // both inclusive.
  for (const auto& d : data.Days) out.push_back({d->Name.str(), d->Lon, d->Lat});
  return out;
}

TEST(GpsValues, ConvertLikeTheCLibraryWithDefinedLimits) {
  const struct {
    const char* text;
    int32_t world;
  } degrees[] = {
      {"50,5", 505000000},
      {"50.5", 505000000},
      {"-0.00000009", 0},
      {"  12.5xyz", 125000000},
      {"abc", 0},
      {"", 0},
      {"1,5,5", 15000000},
      {"0x10", 160000000},
      {"1e3", INT32_MAX},
      {"-1e300", INT32_MIN},
      {"inf", INT32_MAX},
      {"nan", 0},
      {"-214.7483648", INT32_MIN},
      {"214.7483647", INT32_MAX},
  };
  // Degrees are scaled by ten million and truncated: -0.00000009 becomes -0.9 and then 0, where
  // rounding would give -1. Comma and point both mark decimals, so "1,5,5" stops after 1.5.
  // Out-of-range values clamp: "1e3" would be 10000000000 and ends at INT32_MAX.
  for (const auto& c : degrees) EXPECT_EQ(ParseGpsDegrees(c.text), c.world) << c.text;

  const struct {
    const char* text;
    uint32_t colour;
  } colours[] = {
      {"4278190335", 0xFF0000FFu},
      {"-16776961", 0xFF0000FFu},
      {"-13570000", 0xFF30F030u},
      {"255.9", 255u},
      {"junk", 0u},
      {"nan", 0u},
      {"1e30", 0xFFFFFFFFu},
      {"-1e30", 0u},
      {"4294967296", 0u},
  };
  // Negative colours wrap modulo 2^32: 4294967296 - 16776961 = 4278190335, which is 0xFF0000FF.
  // 2^32 itself wraps to 0, so there is no clamping at the 32-bit limit. The 1e30 results equal
  // the low 32 bits of the largest and smallest 64-bit integers.
  for (const auto& c : colours) EXPECT_EQ(ParseGpsColour(c.text), c.colour) << c.text;

  const struct {
    const char* text;
    int32_t value;
  } ints[] = {{" 42x", 42}, {"-5", -5}, {"", 0}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
  for (const auto& c : ints) EXPECT_EQ(AtoiC(c.text), c.value) << c.text;
  // The fraction is dropped, not rounded up to 2.
  EXPECT_EQ(ParseGpsUser("1,9"), 1);
}

TEST(GpsValues, IgnoreTheProcessLocale) {
  // A process locale with decimal commas must not change how points are read.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(ParseGpsDegrees("50.25"), 502500000);
  // The locale is process-wide, so it is put back for the tests that follow. The skip above needs
  // no restore because a failed setlocale changes nothing.
  std::setlocale(LC_NUMERIC, "C");
}

TEST_F(LoadTest, ReadsPointsLocationsAndDrivers) {
  const CGpsEngineData& data = Load(GpsDocument(
      "<wpt lat=\"50.5\" lon=\"11,25\" user=\"0\"><name>14.03.2024 08:15:00</name><driver>Fahrer 1</driver>"
      "<color>-13570000</color><km>123456</km></wpt>\n"
      "<upt lat=\"50.75\" lon=\"11.5\"><name>Lager</name><driver>Depot</driver></upt>\n"
      "<wpt lat=\"1\" lat=\"2\" user=\"1\"><name>a</name><name>15.03.2024 x</name><color>4278190335</color></wpt>\n"
      "<trk><wpt lat=\"9\"/></trk>\n"));
  // Four records give two points: the upt goes to Locations, and the wpt nested inside trk is not
  // picked up.
  ASSERT_EQ(data.GpsPoints.size(), 2u);
  const COSMGPS& first = *data.GpsPoints[0];
  EXPECT_EQ(first.Lat, 505000000);
  EXPECT_EQ(first.Lon, 112500000);
  EXPECT_EQ(first.Name, "14.03.2024 08:15:00");
  EXPECT_EQ(first.Driver, "Fahrer 1");
  EXPECT_EQ(first.Km, "123456");
  EXPECT_EQ(first.Color, 0xFF30F030u);
  const COSMGPS& second = *data.GpsPoints[1];
  EXPECT_EQ(second.Lat, 20000000);  // the last occurrence wins
  EXPECT_EQ(second.Name, "15.03.2024 x");
  EXPECT_EQ(second.User, 1);
  EXPECT_EQ(second.Color, 0xFF0000FFu);
  EXPECT_EQ(second.Driver, "");

  ASSERT_EQ(data.Locations.size(), 1u);
  EXPECT_EQ(data.Locations[0]->Name, "Lager");
  EXPECT_EQ(data.Locations[0]->Lon, 115000000);
  EXPECT_EQ(data.Locations[0]->Color, 0u);  // locations have no colour by default
  // Location drivers stay out of the list; the blank driver is a driver.
  EXPECT_EQ(DriverList(data), (std::vector<std::string>{"alle Fahrer", "Fahrer 1", ""}));
  // The first entry spans all points; the others are named after the first ten bytes of the point
  // names, so the time of day is cut off.
  EXPECT_EQ(DayList(data), (std::vector<Day>{{"alle Tage", 0, 1}, {"14.03.2024", 0, 0}, {"15.03.2024", 1, 1}}));
}

TEST_F(LoadTest, KeepsDriversApartByTheirExactBytes) {
  const CGpsEngineData& data = Load(GpsDocument(Wpt("1", "1", "d", "Fahrer") + Wpt("1", "1", "d", "Fahrer ") +
                                                Wpt("1", "1", "d", "Fahrer") + Wpt("1", "1", "d", "alle Fahrer")));
  // The trailing space makes a second driver, while the repeated "Fahrer" and a recorded "alle
  // Fahrer" match entries already in the list and add none.
  EXPECT_EQ(DriverList(data), (std::vector<std::string>{"alle Fahrer", "Fahrer", "Fahrer "}));
}

TEST_F(LoadTest, BuildsTheDayListFromRunsOfTheFirstTenBytes) {
  // Only neighbouring points are grouped, so 01.02.2024 appears twice when another day lies
  // between. Names shorter than ten bytes count whole, which keeps "1.2.24 8h" apart from
  // "1.2.24". With no points the overall range is 0..-1, which is empty.
  const struct {
    std::vector<std::string> names;
    std::vector<Day> days;
  } cases[] = {
      {{"01.02.2024 08:00", "01.02.2024 09:00", "02.02.2024 07:00", "01.02.2024 10:00"},
       {{"alle Tage", 0, 3}, {"01.02.2024", 0, 1}, {"02.02.2024", 2, 2}, {"01.02.2024", 3, 3}}},
      {{"1.2.24", "1.2.24", "1.2.24 8h"}, {{"alle Tage", 0, 2}, {"1.2.24", 0, 1}, {"1.2.24 8h", 2, 2}}},
      {{}, {{"alle Tage", 0, -1}}},
  };
  for (const auto& c : cases) {
    std::string body;
    for (const std::string& n : c.names) body += Wpt("1", "1", n, "F");
    // The case without names follows one with three points, so it also shows that a well-formed
    // document without records replaces the old data.
    EXPECT_EQ(DayList(Load(GpsDocument(body))), c.days);
  }
}

TEST_F(LoadTest, UnusableFilesKeepThePreviousData) {
  CGpsEngineData& data = Load(GpsDocument(Wpt("1", "2", "01.01.2024", "A") + Wpt("3", "4", "02.01.2024", "B")));
  ASSERT_EQ(data.GpsPoints.size(), 2u);
  data.GpsPoints.pop_back();  // as a tool would, without rebuilding the days

  std::string garbage;
  // A fixed seed repeats the same bytes on every run with the same C library.
  std::srand(7);
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>(std::rand()));
  const struct {
    const char* what;
    std::string bytes;
  } unusable[] = {
      {"document element only", "<olc>" + Wpt("5", "5", "x", "C") + "</olc>"},
      {"empty file", ""},
      {"binary garbage", garbage},
      {"declaration only", "<?xml version=\"1.0\"?>"},
  };
  for (const auto& u : unusable) {
    SCOPED_TRACE(u.what);
    Load(u.bytes, "bad.xml");
    ASSERT_EQ(data.GpsPoints.size(), 1u);
    EXPECT_EQ(data.GpsPoints[0]->Lat, 10000000);
    // Before the loop the day list still covered two points. Seeing one day with range 0..0 shows
    // that a failed load keeps the points but rebuilds the days from them.
    EXPECT_EQ(DayList(data), (std::vector<Day>{{"alle Tage", 0, 0}, {"01.01.2024", 0, 0}}));
  }
  engine.GpsFile = dir / "missing.xml";
  EXPECT_EQ(LoadGpsFile(engine), 0);
  EXPECT_EQ(data.GpsPoints.size(), 1u);
}

TEST_F(LoadTest, FileCutShortIsIncompleteAndKeepsThePreviousData) {
  CGpsEngineData& data = Load(GpsDocument(Wpt("7", "8", "03.03.2024", "Z")));
  ASSERT_EQ(data.GpsPoints.size(), 1u);
  const std::string whole = GpsDocument(Wpt("1", "1", "01.01.2024", "A") + Wpt("2", "2", "01.01.2024", "B"));
  const size_t end = whole.rfind("</");
  // Without this check, a failed search would make end + 3 wrap round to a small, misleading cut
  // position.
  ASSERT_NE(end, std::string::npos);
  // Cut anywhere before the document element's end is read: inside a record,
  // between records, inside the end tag.
  const size_t cuts[] = {whole.find("<wpt lat=\"2\"") + 10, whole.find("<wpt lat=\"2\""), end, end + 3,
                         whole.find('>', end)};
  // The byte at the cut position is left out, so the last case lacks just the closing bracket of
  // the end tag.
  for (size_t cut : cuts) {
    SCOPED_TRACE(whole.substr(0, cut));
    WriteFileBytes(dir / "cut.xml", whole.substr(0, cut));
    engine.GpsFile = dir / "cut.xml";
    EXPECT_EQ(ReadGpsFile(engine), GpsFileStatus::Incomplete);
    EXPECT_EQ(data.LastRead, GpsFileStatus::Incomplete);
    ASSERT_EQ(data.GpsPoints.size(), 1u);
    EXPECT_EQ(data.GpsPoints[0]->Lat, 70000000);
    EXPECT_EQ(DayList(data), (std::vector<Day>{{"alle Tage", 0, 0}, {"03.03.2024", 0, 0}}));
  }
  // With its last byte the same file is whole.
  WriteFileBytes(dir / "cut.xml", whole);
  EXPECT_EQ(ReadGpsFile(engine), GpsFileStatus::Loaded);
  EXPECT_EQ(data.GpsPoints.size(), 2u);
  EXPECT_EQ(data.LastRead, GpsFileStatus::Loaded);
}

TEST_F(LoadTest, EveryFileProblemHasItsStatusAndNotice) {
  WriteFileBytes(dir / "empty.xml", "");
  WriteFileBytes(dir / "one.xml", "<gpx></gpx>");
  WriteFileBytes(dir / "cut.xml", "<?xml version=\"1.0\"?>\n<gpx><wpt lat=\"1\" lon=\"2\"><name>01.0");
  // Written before the mode is removed, since afterwards an ordinary user could not open it for
  // writing.
  WriteFileBytes(dir / "locked.xml", GpsDocument(""));
  ::chmod((dir / "locked.xml").c_str(), 0);
  const bool rootReads = ::access((dir / "locked.xml").c_str(), R_OK) == 0;  // root ignores the mode
  const struct {
    std::string path;
    GpsFileStatus status;
    const char* notice;
  } cases[] = {
      {"", GpsFileStatus::NoFile, ""},
      {dir / "gone.xml", GpsFileStatus::Missing, "GPS-Datei nicht gefunden: gone.xml"},
      {dir.Path(), GpsFileStatus::Unreadable, nullptr},
      {dir / "empty.xml", GpsFileStatus::Empty, "GPS-Datei leer: empty.xml"},
      {dir / "one.xml", GpsFileStatus::Unusable, "GPS-Datei unbrauchbar: one.xml"},
      {dir / "cut.xml", GpsFileStatus::Incomplete, "GPS-Datei unvollst\xC3\xA4ndig: cut.xml"},
      {dir / "locked.xml", rootReads ? GpsFileStatus::Loaded : GpsFileStatus::Unreadable,
       rootReads ? "" : "GPS-Datei nicht lesbar: locked.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    engine.GpsFile = c.path;
    EXPECT_EQ(ReadGpsFile(engine), c.status);
    // A null notice marks the directory case, where only the status is compared.
    if (c.notice != nullptr) {
      EXPECT_EQ(GpsFileNotice(c.status, c.path), c.notice);
    }
  }
  // Checks the unreadable text with a fixed name, because the locked file yields no such notice
  // when the tests run as root.
  EXPECT_EQ(GpsFileNotice(GpsFileStatus::Unreadable, "fahrten.xml"), "GPS-Datei nicht lesbar: fahrten.xml");
  EXPECT_EQ(GpsFileNotice(GpsFileStatus::Loaded, dir / "one.xml"), "");
}

TEST_F(LoadTest, NewDataResetsSelectionsButKeepsTheSpan) {
  CGpsEngineData& data = GpsDataOf(engine);
  data.SelectedDay = 2;
  data.SelectedDriver = 1;
  data.DaySpan = 6;
  data.PinnedLegend = data.HoverLegend = data.SelectedPoint = data.SelectedLocation = data.SelectedUserPoint =
      data.HoverSegment = 3;
  Load(GpsDocument(Wpt("1", "1", "d", "A")));
  // Day and driver go back to 0, the entry for all of them, whereas the selections below use -1
  // for none.
  EXPECT_EQ(data.SelectedDay, 0);
  EXPECT_EQ(data.SelectedDriver, 0);
  EXPECT_EQ(data.DaySpan, 6);
  for (int32_t v : {data.PinnedLegend, data.HoverLegend, data.SelectedPoint, data.SelectedLocation,
                    data.SelectedUserPoint, data.HoverSegment}) {
    EXPECT_EQ(v, -1);
  }
}

// The layer set-up reads the GPS file into the GPS layer once the reader is
// registered; a hand-off reloads it from another file.
struct SetUpTest : ::testing::Test {
  void SetUp() override {
    WriteFileBytes(dir / "HKLM.ini", "");
    platform::SetDesktopClientRect({0, 0, 64, 48});
    RegisterGpsSubsystem();
  }
  // The loader is registered globally; clearing it stops later tests from loading GPS files
  // through it.
  void TearDown() override { SetGpsFileLoader(nullptr); }
  TempFolder dir;
  // Declared after the folder because its path is needed here. Both variables are set during
  // construction, before SetUp runs.
  ScopedEnvVar machine{"QUORVANE_HKLM", dir / "HKLM.ini"};
  ScopedEnvVar user{"QUORVANE_HKCU", dir / "HKCU.ini"};
};

TEST_F(SetUpTest, LayerSetUpAndHandOffLoadTheGpsLayer) {
  WriteFileBytes(dir / "start.xml", GpsDocument(Wpt("50", "11", "01.01.2024", "A")));
  WriteFileBytes(dir / "next.xml",
                 GpsDocument(Wpt("51", "12", "02.01.2024", "B") + Wpt("52", "13", "02.01.2024", "B")));
  CVUVErir main;
  main.GpsFile = dir / "start.xml";
  ASSERT_EQ(main.SetUpLayers(), 0);
  COSMThread* layer = FindGpsLayer(main);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Kind, 4);
  EXPECT_EQ(layer->Engine->GpsFile, dir / "start.xml");
  // The points are in the layer's own engine, so the lookup goes through layer->Engine and not
  // main.
  EXPECT_EQ(FindGpsData(*layer->Engine)->GpsPoints.size(), 1u);

  EXPECT_EQ(OpenGpsFile(main, dir / "next.xml"), 0);
  EXPECT_EQ(main.GpsFile, dir / "next.xml");
  EXPECT_EQ(FindGpsData(*layer->Engine)->GpsPoints.size(), 2u);
  EXPECT_EQ(layer->Engine->GpsFile, dir / "next.xml");

  // Unlike LoadGpsFile, a hand-off reports a missing file with -1. It also empties the main
  // engine's file name, while the layer keeps the two points from the previous file.
  EXPECT_EQ(OpenGpsFile(main, dir / "gone.xml"), -1);
  EXPECT_EQ(main.GpsFile, "");
  EXPECT_EQ(FindGpsData(*layer->Engine)->GpsPoints.size(), 2u);
}

}  // namespace
