// GPX files of other programs into GPS files of ours, and what is refused.
#include "gps/gps_filters.h"
#include "gps/gpx_import.h"
#include "tests/gps/gps_exchange_support.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

namespace {

// Converts and reads the result back as the viewer does; null on refusal.
std::unique_ptr<CVUVErir> Import(const std::string& gpx, const std::string& driver = "") {
  std::string xml, error;
  // A refusal is recorded as a test failure with the converter's message. The callers still have
  // to assert on the pointer, since ADD_FAILURE does not stop them.
  if (ConvertGpxToGpsXml(gpx, driver, &xml, &error) != 0) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  // The folder object ends with this call, so the returned engine must already hold whatever the
  // callers look at.
  TempFolder dir;
  WriteFileBytes(dir / "gps.xml", xml);
  return LoadGps(dir / "gps.xml");
}

// The declaration is optional: several rows further down start directly with the gpx element and
// must convert too.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The stamps carry no zone, so the converter has to apply the rules valid at each instant. 07:15
// UTC on 14.03. becomes 08:15 with one hour added, while 01:00 UTC on 31.03. becomes 03:00 with
// two.
TEST(GpxImport, TimesBecomeLocalStamps) {
  ScopedBerlinTime zone;
  struct Row {
    const char* time;
    const char* stamp;
  } rows[] = {
      {"2024-03-14T07:15:00Z", "14.03.2024 08:15:00"},
      {"2024-03-14T07:15:00.789Z", "14.03.2024 08:15:00"},  // fractions are cut off
      {"2024-03-14T08:15:00+01:00", "14.03.2024 08:15:00"},
      {"2024-03-14T02:15:00-0500", "14.03.2024 08:15:00"},
      {"2024-03-14T07:15:00", "14.03.2024 08:15:00"},  // no zone: UTC, as the format has it
      {" 2024-03-14T07:15:00Z\n", "14.03.2024 08:15:00"},
      {"2024-03-31T00:59:59Z", "31.03.2024 01:59:59"},  // last second of winter time
      {"2024-03-31T01:00:00Z", "31.03.2024 03:00:00"},  // summer time begins
      {"2024-10-27T00:30:00Z", "27.10.2024 02:30:00"},  // the hour that comes twice ...
      {"2024-10-27T01:30:00Z", "27.10.2024 02:30:00"},  // ... once in each time
      {"2023-12-31T23:30:00Z", "01.01.2024 00:30:00"},
      {"2024-02-29T12:00:00Z", "29.02.2024 13:00:00"},
  };
  std::string body;
  // One track point per row, all in a single segment, so that point i of the result belongs to row
  // i. This relies on the converter keeping the document order.
  for (const Row& r : rows) body += "<trkpt lat=\"1\" lon=\"2\"><time>" + std::string(r.time) + "</time></trkpt>";
  const auto engine = Import(kHead + "<gpx version=\"1.1\"><trk><trkseg>" + body + "</trkseg></trk></gpx>");
  ASSERT_NE(engine, nullptr);
  const CGpsEngineData& data = *FindGpsData(*engine);
  // Must be an ASSERT: the loop below indexes the points by row number and would run past their
  // end if one had been dropped.
  ASSERT_EQ(data.GpsPoints.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(Str(data.GpsPoints[i]->Name), rows[i].stamp) << rows[i].time;
}

// The time elements in the metadata, in the extensions and in a foreign namespace are traps: the
// stamp has to come from the point's own time. In the phone row that is 05:00 UTC in June, shown
// as 07:00, and neither the 2020 nor the 1999 date.
TEST(GpxImport, RealWorldShapes) {
  ScopedBerlinTime zone;
  struct Row {
    const char* what;
    std::string gpx;
    // Track and route points count as points, waypoints as locations. The phone row has two points
    // in its first segment and one in the second, hence 3 and 0; the route row has two of each
    // kind.
    size_t points, locations;
    // Empty when neither the point nor a neighbour has a time; a date without a clock time when it
    // was taken from a neighbour. Null marks the row that has no points to look at.
    const char* firstName;    // of the first point
    // The track or route name serves as driver when the caller gives none. A nameless track shows
    // the display text for an unknown driver.
    const char* firstDriver;  // as shown
  } rows[] = {
      {"phone: default namespace, extensions with their own time",
       kHead + "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
               "xmlns:gpxtpx=\"http://example.com/xmlschemas/TrackPointExtension/v1\" version=\"1.1\" creator=\"x\">"
               "<metadata><name>Ausflug</name><time>2020-01-01T00:00:00Z</time></metadata>"
               "<trk><name>Morgenrunde</name><trkseg>"
               "<trkpt lat=\"47.1\" lon=\"9.5\"><ele>455.2</ele><time>2024-06-01T05:00:00Z</time>"
               "<extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>120</gpxtpx:hr><time>1999-01-01T00:00:00Z</time>"
               "</gpxtpx:TrackPointExtension></extensions></trkpt>"
               "<trkpt lat='47.2' lon='9.6'\n   ><time>2024-06-01T05:00:05Z</time></trkpt>"
               "</trkseg><trkseg><trkpt lat=\"47.3\" lon=\"9.7\"/></trkseg></trk></gpx>",
       3, 0, "01.06.2024 07:00:00", "Morgenrunde"},
      {"prefixed GPX 1.0 with foreign elements among the points",
       "\xEF\xBB\xBF<?xml version='1.0'?><!-- exported --><g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/0\" "
       "xmlns:x=\"urn:other\" version=\"1.0\"><g:trk><g:trkseg><g:trkpt lat=\"-33.9\" lon=\"18.4\">"
       "<x:time>bogus</x:time><g:time>2024-01-10T10:00:00Z</g:time><x:speed>3</x:speed></g:trkpt>"
       "</g:trkseg></g:trk></g:gpx>",
       1, 0, "10.01.2024 11:00:00", "Unbekannter Fahrer"},
      {"no times at all",
       "<gpx><trk><name>Ohne Uhr</name><trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/></trkseg></trk>"
       "</gpx>",
       2, 0, "", "Ohne Uhr"},
      {"a point without time takes its neighbour's date",
       "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"><time>2024-05-05T12:00:00Z</time>"
       "</trkpt></trkseg></trk></gpx>",
       2, 0, "05.05.2024", "Unbekannter Fahrer"},
      {"route and waypoints, CDATA and entities in names",
       "<gpx><wpt lat=\"50\" lon=\"8\"><name><![CDATA[Depot <West>]]></name></wpt>"
       "<wpt lat=\"50.1\" lon=\"8.1\"><time>2024-05-05T12:00:00Z</time></wpt>"
       "<rte><name>Tour &amp; R&#252;ckweg</name><rtept lat=\"50\" lon=\"8\"/><rtept lat=\"51\" "
       "lon=\"9\"/></rte></gpx>",
       2, 2, "", "Tour & R\u00fcckweg"},
      {"Latin-1 file, with a character reference beside its own bytes",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><trk><name>Stra\xDF"
       "e &#252;</name><trkseg>"
       "<trkpt lat=\"1\" lon=\"1\"/></trkseg></trk></gpx>",
       1, 0, "", "Stra\u00dfe \u00fc"},
      {"waypoints only", "<gpx><wpt lat=\"50\" lon=\"8\"><name>A</name></wpt></gpx>", 0, 1, nullptr, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string xml, error;
    // ASSERT leaves the whole test at the first refused shape, so the rows after it are not tried.
    ASSERT_EQ(ConvertGpxToGpsXml(r.gpx, "", &xml, &error), 0) << error;
    TempFolder dir;
    WriteFileBytes(dir / "gps.xml", xml);
    const auto engine = LoadGps(dir / "gps.xml");
    ASSERT_NE(engine, nullptr);
    const CGpsEngineData& data = *FindGpsData(*engine);
    EXPECT_EQ(data.GpsPoints.size(), r.points);
    EXPECT_EQ(data.Locations.size(), r.locations);
    // The count check above is an EXPECT and lets the test go on, so emptiness is tested again
    // before the first point is touched.
    if (r.firstName != nullptr && !data.GpsPoints.empty()) {
      EXPECT_EQ(Str(data.GpsPoints[0]->Name), r.firstName);
      const std::string shown = DisplayDriverName(Str(data.GpsPoints[0]->Driver));
      // Both sides are decoded before they are compared, so the test is about the characters of
      // the name and not about the bytes in which it is stored.
      EXPECT_EQ(DecodeNameText(shown), DecodeNameText(r.firstDriver)) << shown;
    }
  }
}

// A driver passed in takes the place of the track names A and B. Its angle brackets have to
// survive being written into XML and read back.
TEST(GpxImport, TracksGetTheirOwnColoursAndTheGivenDriver) {
  const auto engine = Import(
      "<gpx><trk><name>A</name><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>"
      "<trk><name>B</name><trkseg><trkpt lat=\"2\" lon=\"2\"/></trkseg></trk>"
      "<wpt lat=\"3\" lon=\"3\"><name>Lager</name></wpt></gpx>",
      "Fahrer <7>");
  ASSERT_NE(engine, nullptr);
  const CGpsEngineData& data = *FindGpsData(*engine);
  ASSERT_EQ(data.GpsPoints.size(), 2u);
  // The colour goes by track and not by driver: both tracks have the same driver here and must
  // still differ.
  EXPECT_NE(data.GpsPoints[0]->Color, data.GpsPoints[1]->Color);
  EXPECT_EQ(Shown(data.GpsPoints[0]->Driver), u"Fahrer <7>");
  EXPECT_EQ(Shown(data.GpsPoints[1]->Driver), u"Fahrer <7>");
  // The input has no odometer reading, and the converter must leave the member empty instead of
  // filling in a number.
  EXPECT_TRUE(data.GpsPoints[0]->Km.empty());
  ASSERT_EQ(data.Locations.size(), 1u);
  // A location needs a colour: without one it would be the layer's transparent key.
  EXPECT_EQ(data.Locations[0]->Color, 0xFFF03030u);
  EXPECT_EQ(data.Drivers.size(), 2u);  // "alle Fahrer" and the one given
}

TEST(GpxImport, PositionsSurviveTheGpsFileReader) {
  // Each position must come back from the text the reader truncates.
  std::mt19937 random(7);
  // The unit is 1e-7 degrees, so 900000000 is the pole. The longitudes stop one unit short of +180
  // degrees.
  std::uniform_int_distribution<int32_t> lat(-900000000, 900000000), lon(-1800000000, 1799999999);
  // Fixed edge cases: zero, one unit to either side of it, an ordinary place, and the corner at
  // the pole and -180 degrees.
  std::vector<std::pair<int32_t, int32_t>> expected = {
      {0, 0}, {-1, 1}, {509271000, 115892000}, {900000000, -1800000000}};
  // The drawn pair is itself the expectation, so the test does not depend on which numbers the
  // generator yields. The fixed seed makes a failing index reproducible with the same build.
  for (int i = 0; i < 3000; ++i) expected.emplace_back(lat(random), lon(random));
  std::string body;
  // The longest element, with -90.0000000 and -180.0000000, takes 45 characters, so nothing is cut
  // off.
  char text[96];
  for (const auto& [la, lo] : expected) {
    // Built from integers so that no floating-point rounding enters the input. The sign is printed
    // separately because -1 / 10000000 is 0 and would lose it: -1 becomes -0.0000001. The width of
    // 7 keeps the leading zeros of the fraction.
    std::snprintf(text, sizeof text, "<trkpt lat=\"%s%d.%07d\" lon=\"%s%d.%07d\"/>", la < 0 ? "-" : "",
                  std::abs(la) / 10000000, std::abs(la) % 10000000, lo < 0 ? "-" : "", std::abs(lo) / 10000000,
                  std::abs(lo) % 10000000);
    body += text;
  }
  const auto engine = Import("<gpx><trk><trkseg>" + body + "</trkseg></trk></gpx>");
  ASSERT_NE(engine, nullptr);
  const CGpsEngineData& data = *FindGpsData(*engine);
  ASSERT_EQ(data.GpsPoints.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Compared exactly, without a tolerance: a reader that cuts off digits would turn a text
    // slightly below the true value into a position one unit off.
    EXPECT_EQ(data.GpsPoints[i]->Lat, expected[i].first) << i;
    EXPECT_EQ(data.GpsPoints[i]->Lon, expected[i].second) << i;
  }
}

// A refusal has three parts: the result -1, a message containing the row's reason, and an output
// string that was not written to. A converter that filled the output as it went along would fail
// the second check.
TEST(GpxImport, RefusesBadInputAndKeepsTheOutputUntouched) {
  // Expanded, b would be 8 times 10 characters and c 8 times 80, so 640. The expected message
  // shows that the declaration itself is refused, before any entity is expanded.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><gpx><trk><name>&c;</name><trkseg><trkpt lat=\"1\" lon=\"1\"/>"
      "</trkseg></trk></gpx>";
  // 300 open elements inside gpx pass the limit of 256. None of them is closed, so the expected
  // message also shows that the depth is checked before the end of the file is reached.
  std::string deep = "<gpx>";
  for (int i = 0; i < 300; ++i) deep += "<a>";
  struct Row {
    const char* what;
    // A std::string and not a pointer, because the UTF-16 row contains zero bytes and needs its
    // explicit length of 6.
    std::string gpx;
    const char* reason;  // part of the message
  } rows[] = {
      {"empty", "", "no document element"},
      {"no points", "<gpx version=\"1.1\"/>", "no track points"},
      {"empty segments", "<gpx><trk><trkseg></trkseg></trk><rte/></gpx>", "no track points"},
      {"not GPX", "<kml><Placemark/></kml>", "not a GPX file"},
      {"wrong end tag", "<gpx><trk><trkseg></trk></trkseg></gpx>", "line 1: end tag </trk>"},
      {"cut short", "<gpx>\n<trk>\n<trkseg><trkpt lat=\"1\" lon=\"1\">", "line 3: the file ends inside <trkpt>"},
      {"unquoted attribute", "<gpx><wpt lat=1 lon=2/></gpx>", "without quotes"},
      {"attribute twice", "<gpx><wpt lat=\"1\" lat=\"2\" lon=\"2\"/></gpx>", "given twice"},
      {"entity expansion", laughs, "document type declarations are not accepted"},
      {"external entity", "<!DOCTYPE gpx SYSTEM \"file:///etc/passwd\"><gpx/>", "document type"},
      {"unknown entity", "<gpx><wpt lat=\"1\" lon=\"1\"><name>&c;</name></wpt></gpx>", "unknown entity '&c;'"},
      {"bad character reference", "<gpx><wpt lat=\"1\" lon=\"1\"><name>&#0;</name></wpt></gpx>", "character reference"},
      {"text outside", "<gpx/>trailing", "text outside"},
      {"two roots", "<gpx/><gpx/>", "second document element"},
      {"bad latitude", "<gpx><wpt lat=\"abc\" lon=\"1\"/></gpx>", "bad lat 'abc'"},
      {"latitude past the pole", "<gpx><wpt lat=\"90.0000001\" lon=\"1\"/></gpx>", "bad lat"},
      {"no longitude", "<gpx><trk><trkseg><trkpt lat=\"1\"/></trkseg></trk></gpx>", "without lat and lon"},
      {"UTF-16", std::string("\xFF\xFE<\0g\0", 6), "UTF-16"},
      {"other encoding", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><gpx/>", "unsupported encoding"},
      {"deep nesting", deep, "nested deeper than 256"},
      {"declaration later", "<gpx/><?xml version=\"1.0\"?>", "XML declaration not at the start"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A marker instead of an empty string: with an empty one, a converter that cleared the output
    // on failure would go unnoticed.
    std::string xml = "untouched", error;
    EXPECT_EQ(ConvertGpxToGpsXml(r.gpx, "", &xml, &error), -1);
    EXPECT_EQ(xml, "untouched");
    EXPECT_NE(error.find(r.reason), std::string::npos) << error;
  }
}

TEST(GpxImport, HugeFileIsRefusedBeforeReadingAndTheViewerKeepsItsData) {
  TempFolder dir;
  const std::string huge = dir / "huge.gpx";
  // Sparse: a size past the limit without the disk space.
  const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // One byte past the limit is the smallest size that must be refused. The bytes would read as
  // zeros, so the size message below shows that the refusal did not come from parsing them.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kGpxMaxBytes + 1)), 0);
  ::close(fd);
  std::string xml = "untouched", error;
  EXPECT_EQ(ConvertGpxFileToGpsXml(huge, "", &xml, &error), -1);
  EXPECT_NE(error.find("larger than 1 GiB"), std::string::npos) << error;
  EXPECT_EQ(xml, "untouched");

  // The viewer keeps the positions it had.
  WriteFileBytes(dir / "good.gpx", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk></gpx>");
  // The same track as in the good file but without the closing gpx tag, so the error shows up
  // after a valid point has gone by.
  WriteFileBytes(dir / "broken.gpx", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>");
  CVUVErir engine;
  engine.GpsFile = dir / "good.gpx";
  // The good file has to be loaded first; without its one point there would be nothing for the
  // failed reads to keep.
  ASSERT_EQ(ReadGpsFile(engine), GpsFileStatus::Loaded);
  for (const std::string& bad : {huge, dir / "broken.gpx"}) {
    engine.GpsFile = bad;
    EXPECT_EQ(ReadGpsFile(engine), GpsFileStatus::Unusable) << bad;
    // Checked after each bad file, since a read that cleared the data before converting would
    // leave 0 points here.
    EXPECT_EQ(FindGpsData(engine)->GpsPoints.size(), 1u);
  }
}

// Files shaped like those of a phone app, a bike computer (GPX 1.0 in
// Latin-1) and a fleet tracker, converted to the bytes kept beside them.
// Any change to the converter must leave these bytes as they are.
TEST(GpxImport, SamplesConvertToTheKnownBytes) {
  // The converted stamps are local time, so the zone has to be set before the output can match the
  // stored bytes.
  ScopedBerlinTime zone;
  // The samples lie beside the schema.
  const std::string folder = std::filesystem::path(QUORVANE_GPX_SCHEMA).parent_path() / "gpx_import";
  struct Row {
    const char* sample;
    const char* driver;
    const char* expected;
  } rows[] = {
      {"phone.gpx", "", "phone.xml"},
      {"phone.gpx", "Fahrer <1> & Söhne", "phone_driver.xml"},
      {"bike_gpx10.gpx", "", "bike_gpx10.xml"},
      {"tracker.gpx", "", "tracker.xml"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.sample) + " / " + r.driver);
    const std::string expected = ReadFileBytes(folder + "/" + r.expected);
    ASSERT_FALSE(expected.empty());
    std::string fromFile, fromMemory, error;
    // The file and the memory entry point are both run on the same sample and must agree, so that
    // neither gains a treatment of its own.
    ASSERT_EQ(ConvertGpxFileToGpsXml(folder + "/" + r.sample, r.driver, &fromFile, &error), 0) << error;
    ASSERT_EQ(ConvertGpxToGpsXml(ReadFileBytes(folder + "/" + r.sample), r.driver, &fromMemory, &error), 0) << error;
    EXPECT_EQ(fromMemory, fromFile);
    // Line by line first, so a difference names its line.
    const auto got = Lines(fromFile), want = Lines(expected);
    // The shorter of the two sets the end, which keeps both indexes in range. Extra lines at the
    // end are caught by the comparison of the whole text that follows.
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(fromFile, expected);
  }
}

// The last extension decides, in upper or lower case. A bare gpx without a dot is a file name, and
// tour.gpx.xml counts as XML.
TEST(GpxImport, RecognisesGpxPaths) {
  EXPECT_TRUE(IsGpxPath("/a/b.gpx"));
  EXPECT_TRUE(IsGpxPath("TOUR.GPX"));
  EXPECT_FALSE(IsGpxPath("tour.xml"));
  EXPECT_FALSE(IsGpxPath("gpx"));
  EXPECT_FALSE(IsGpxPath("tour.gpx.xml"));
}

}  // namespace
