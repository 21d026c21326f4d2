// Export of the shown positions as GPX and KML, and the round trip through
// the GPX import.
#include "gps/gps_export.h"
#include "gps/gpx_import.h"
#include "tests/gps/gps_exchange_support.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(GpsExport, GpxRoundTripKeepsPositionsTimesDriversAndOdometer) {
  ScopedBerlinTime zone;
  GpsFixture f;
  FillTwoDrivers(f);
  TempFolder dir;
  std::string error;
  ASSERT_EQ(WriteGpxFile(*f.gps, 0, 0, 0, dir / "tour.gpx", &error), 0) << error;

  // Through the command-line conversion into a GPS file ...
  std::string xml;
  ASSERT_EQ(ConvertGpxFileToGpsXml(dir / "tour.gpx", "", &xml, &error), 0) << error;
  WriteFileBytes(dir / "tour.xml", xml);
  // ... and through the viewer, which opens the GPX file itself.
  for (const std::string& path : {dir / "tour.xml", dir / "tour.gpx"}) {
    SCOPED_TRACE(path);
    const auto engine = LoadGps(path);
    ASSERT_NE(engine, nullptr);
    const CGpsEngineData& back = *FindGpsData(*engine);
    ASSERT_EQ(back.GpsPoints.size(), f.gps->GpsPoints.size());
    // Tracks are per driver and day: Fahrer 1 on the 14th, the other driver,
    // then Fahrer 1 on the 15th, which is file order here.
    for (size_t i = 0; i < back.GpsPoints.size(); ++i) {
      const COSMGPS& a = *f.gps->GpsPoints[i];
      const COSMGPS& b = *back.GpsPoints[i];
      EXPECT_EQ(b.Lat, a.Lat) << i;
      EXPECT_EQ(b.Lon, a.Lon) << i;
      EXPECT_EQ(Str(b.Name), Str(a.Name)) << i;
      EXPECT_EQ(Shown(b.Driver), Shown(a.Driver)) << i;
      EXPECT_EQ(Str(b.Km), Str(a.Km)) << i;
      EXPECT_EQ(b.Color, a.Color) << i;
    }
    ASSERT_EQ(back.Locations.size(), 1u);  // the deleted one is not shown, so not exported
    EXPECT_EQ(Shown(back.Locations[0]->Name), u"Lager <Nord>");
    EXPECT_EQ(back.Locations[0]->Lat, 509300000);
    EXPECT_EQ(back.Locations[0]->Lon, 116000000);
    EXPECT_EQ(back.Days.size(), 3u);  // alle Tage, 14th, 15th
  }
}

TEST(GpsExport, TimesAreWrittenInUtcWithTheMachinesZone) {
  ScopedBerlinTime zone;
  GpsFixture f;
  f.Add(0, 0, "14.03.2024 08:15:00", "A");  // winter time, UTC+1
  f.Add(0, 0, "14.07.2024 08:15:00", "A");  // summer time, UTC+2
  f.Add(0, 0, "01.01.2024 00:30:00", "A");  // the day before in UTC
  f.Add(0, 0, "Pause", "A");                // no time stamp: no time
  f.Drivers({"alle Fahrer", "A"});
  RebuildDayList(*f.gps);
  const std::string gpx = GpxDocument(*f.gps, 0, 0, 0);
  EXPECT_NE(gpx.find("<time>2024-03-14T07:15:00Z</time>"), std::string::npos);
  EXPECT_NE(gpx.find("<time>2024-07-14T06:15:00Z</time>"), std::string::npos);
  EXPECT_NE(gpx.find("<time>2023-12-31T23:30:00Z</time>"), std::string::npos);
  EXPECT_NE(gpx.find("<name>Pause</name>"), std::string::npos);
  EXPECT_EQ(Count(gpx, "<time>"), 3u);
}

TEST(GpsExport, ChoosesWhatTheViewShows) {
  GpsFixture f;
  FillTwoDrivers(f);
  f.gps->GpsPoints[1]->DeleteFlag = "1";
  struct Row {
    int32_t day, span, driver;
    size_t tracks, points;
  } rows[] = {
      {0, 0, 0, 3, 4},  // all days, all drivers, without the deleted point
      {0, 5, 0, 3, 4},  // the span counts for nothing on "alle Tage"
      {1, 0, 0, 2, 2},  // 14th: both drivers
      {1, 1, 0, 3, 4},  // 14th and 15th
      {2, 0, 0, 1, 2},  // 15th
      {2, 9, 0, 1, 2},  // a span past the last day stops there
      {0, 0, 1, 2, 3},  // Fahrer 1 on both days
      {1, 0, 2, 1, 1},  // the other driver on the 14th
      {2, 0, 2, 0, 0},  // ... who did not drive on the 15th
      {0, 0, 7, 3, 4},  // no such driver: all, as the view shows them
      {5, 0, 0, 0, 0},  // no such day
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.day) + "/" + std::to_string(r.span) + "/" + std::to_string(r.driver));
    const std::string gpx = GpxDocument(*f.gps, r.day, r.span, r.driver);
    EXPECT_EQ(Count(gpx, "<trk>"), r.tracks);
    EXPECT_EQ(Count(gpx, "<trkpt "), r.points);
    EXPECT_EQ(Count(gpx, "<wpt "), 1u);
    const std::string kml = KmlDocument(*f.gps, r.day, r.span, r.driver);
    EXPECT_EQ(Count(kml, "<Placemark>"), r.tracks + 1);
  }
}

TEST(GpsExport, KmlDrawsEachDriverAndDayInItsColour) {
  GpsFixture f;
  FillTwoDrivers(f);
  const std::string kml = KmlDocument(*f.gps, 0, 0, 0);
  // ARGB 0xFF102030 is aabbggrr ff302010.
  EXPECT_EQ(Count(kml, "<color>ff302010</color>"), 2u);
  EXPECT_EQ(Count(kml, "<color>ff3030f0</color>"), 1u);
  EXPECT_EQ(Count(kml, "<LineString>"), 2u);  // the other driver's single point is a Point
  EXPECT_NE(kml.find("<name>Fahrer 1 14.03.2024</name>"), std::string::npos);
  EXPECT_NE(kml.find("<name>M\xC3\xBCller &amp; S\xC3\xB6hne 14.03.2024</name>"), std::string::npos);
  EXPECT_NE(kml.find("<name>Lager &lt;Nord&gt;</name>"), std::string::npos);
  // Every coordinate comes back exactly: lon,lat with seven places.
  EXPECT_NE(kml.find("11.5892000,50.9271000\n   11.5900000,50.9280000\n"), std::string::npos);
  EXPECT_NE(kml.find("-3.6000001,-33.5000009"), std::string::npos);
  EXPECT_NE(kml.find("<TimeSpan><begin>2024-03-14T"), std::string::npos);
}

TEST(GpsExport, TextsAreEscapedAndPositionsKeptInRange) {
  GpsFixture f;
  f.Add(1800000000, 950000000, "14.03.2024 08:15:00", "a<b>&\"'\x01");
  f.Drivers({"alle Fahrer", "a<b>&\"'\x01"});
  RebuildDayList(*f.gps);
  const std::string gpx = GpxDocument(*f.gps, 0, 0, 0);
  EXPECT_NE(gpx.find("a&lt;b&gt;&amp;&quot;&apos;\xEF\xBF\xBD"), std::string::npos) << gpx;
  EXPECT_NE(gpx.find("lat=\"90.0000000\" lon=\"-180.0000000\""), std::string::npos);
}

TEST(GpsExport, GpxPassesTheSchema) {
  if (RunCommand("command -v xmllint") != 0) GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
  ScopedBerlinTime zone;
  GpsFixture f;
  FillTwoDrivers(f);
  f.Add(1800000000, -900000000, "Pause", "");
  f.Drivers({"alle Fahrer", "Fahrer 1",
             "M\xFC"
             "ller & S\xF6hne",
             ""});
  RebuildDayList(*f.gps);
  TempFolder dir;
  std::string error;
  ASSERT_EQ(WriteGpxFile(*f.gps, 0, 0, 0, dir / "tour.gpx", &error), 0) << error;
  std::string output;
  EXPECT_EQ(RunCommand("xmllint --noout --schema '" QUORVANE_GPX_SCHEMA "' '" + (dir / "tour.gpx") + "'", &output), 0)
      << output;
  // The check itself works: a file against the order of the format fails.
  WriteFileBytes(dir / "bad.gpx",
                 "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"x\">"
                 "<trk><trkseg/><name>late</name></trk></gpx>");
  EXPECT_NE(RunCommand("xmllint --noout --schema '" QUORVANE_GPX_SCHEMA "' '" + (dir / "bad.gpx") + "'"), 0);
}

TEST(GpsExport, FailedWriteLeavesTheOldFileAndNoStray) {
  GpsFixture f;
  FillTwoDrivers(f);
  TempFolder dir;
  const std::string folder = dir / "ro";
  std::filesystem::create_directory(folder);
  WriteFileBytes(folder + "/tour.gpx", "old");
  ::chmod(folder.c_str(), 0500);
  std::string error;
  const bool privileged = ::geteuid() == 0;  // permissions do not stop root
  if (!privileged) {
    EXPECT_EQ(WriteGpxFile(*f.gps, 0, 0, 0, folder + "/tour.gpx", &error), -1);
    EXPECT_NE(error.find("tour.gpx"), std::string::npos) << error;
    EXPECT_EQ(WriteKmlFile(*f.gps, 0, 0, 0, folder + "/tour.kml", &error), -1);
    EXPECT_EQ(ReadFileBytes(folder + "/tour.gpx"), "old");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1u);
  }
  ::chmod(folder.c_str(), 0700);
  // A folder that does not exist, and nothing to export.
  error.clear();
  EXPECT_EQ(WriteGpxFile(*f.gps, 0, 0, 0, dir / "no/such/tour.gpx", &error), -1);
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_EQ(WriteGpxFile(*f.gps, 5, 0, 0, dir / "empty.gpx", &error), 0) << "locations alone are shown";
  GpsFixture none;
  RebuildDayList(*none.gps);
  EXPECT_EQ(WriteGpxFile(*none.gps, 0, 0, 0, dir / "none.gpx", &error), -1);
  EXPECT_EQ(error, "no positions to export");
  EXPECT_FALSE(std::filesystem::exists(dir / "none.gpx"));
}

}  // namespace
