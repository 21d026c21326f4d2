// The OpenStreetMap import: class table, shields, places, the whole command on
// small extracts written here, bad input, and the real extracts when present.

#include <bzlib.h>
#include <zlib.h>

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>

#include "mapdata/map_folder.h"
#include "mapdata/map_loader.h"
#include "mapdata/object_index.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tools/mapset/check/checker.h"
#include "tools/mapset/import/coordinate_filter.h"
#include "tools/mapset/import/osm_import.h"
#include "tools/mapset/import/place_lists.h"
#include "tools/mapset/import/shape_reader.h"
#include "tools/mapset/import/street_symbols.h"
#include "tools/mapset/import/tag_table.h"
#include "tools/mapset/writer/output_file.h"
#include "tools/mapset/writer/shapefile_writer.h"
#include "xml/xml_parse.h"

namespace fs = std::filesystem;
using namespace mapset;

namespace {

// Root of the shared test data, fixed at compile time. The tests look below it in osm/ for
// extracts and in naturalearth/ for shapefiles; those that need an extract skip themselves when it
// is absent.
const std::string kRealData = QUORVANE_TEST_DATA_DIR;

TEST(ImportTables, WaysGetTheirLayerAndShieldList) {
  // A null pointer stands for a tag the way does not carry. File 0 means the way goes to no layer,
  // and Shields 0 that it gets no shields; otherwise Shields is the one-based number of the shield
  // list.
  struct Case {
    const char *Highway, *Railway, *Waterway;
    int File, Shields;
  } cases[] = {
      {"motorway", nullptr, nullptr, 1, 1},
      {"motorway_link", nullptr, nullptr, 12, 0},
      {"trunk", nullptr, nullptr, 2, 2},
      {"primary", nullptr, nullptr, 3, 2},
      {"secondary", nullptr, nullptr, 4, 3},
      {"tertiary_link", nullptr, nullptr, 56, 0},
      {"residential", nullptr, nullptr, 7, 0},
      {"footway", nullptr, nullptr, 67, 0},
      {"cycleway", nullptr, nullptr, 71, 0},
      {nullptr, "rail", nullptr, 70, 0},
      {nullptr, "tram", nullptr, 72, 0},
      {nullptr, nullptr, "river", 69, 0},
      {nullptr, nullptr, "canal", 73, 0},
      {"service", "rail", nullptr, 65, 0},  // road beats rail
      {"proposed", nullptr, nullptr, 0, 0},
      {nullptr, "abandoned", "stream", 0, 0},
      {"", "", "", 0, 0},
  };
  for (const Case& c : cases) {
    const WayClass got = ClassifyWay(c.Highway, c.Railway, c.Waterway);
    EXPECT_EQ(got.FileNumber, c.File) << (c.Highway ? c.Highway : "-") << (c.Railway ? c.Railway : "-");
    EXPECT_EQ(got.SymbolList, c.Shields) << (c.Highway ? c.Highway : "-");
  }
  // Every file number of the table is one of the viewer's layers.
  const std::set<int> layers(kObjectLayerFileNumbers.begin(), kObjectLayerFileNumbers.end());
  // Comparing whole sets checks both directions: a rule that names an unknown layer fails, and so
  // does a layer that no rule ever fills. A new layer therefore needs a rule in the tag table as
  // well.
  std::set<int> used;
  for (const TagRule& r : WayTagTable()) used.insert(r.FileNumber);
  EXPECT_EQ(used, layers);
}

TEST(ImportTables, ShieldTextsAreFittedToWhatTheViewerDraws) {
  // Text that fits keeps its blanks: "St 2183" has seven characters and stays. "St 21835" has
  // eight, so its blank goes and the flag is set. Capitalising a letter or collapsing a double
  // blank counts as adapting too, while text that is left out altogether does not.
  struct Case {
    const char* Ref;
    const char* Text;  // "" = left out
    bool Adapted;
  } cases[] = {
      {"A 5", "A 5", false}, {"L 600a", "L 600a", false}, {"St 2183", "St 2183", false}, {"St 21835", "St21835", true},
      {"a 5", "A 5", true},  {"B  27", "B 27", true},     {"E 52 E 60", "E52E60", true}, {"Kreisstraße 12", "", false},
      {"(A 5)", "", false},  {"Ü 1", "", false},          {"12", "12", false},
  };
  for (const Case& c : cases) {
    // Starts as true so that the cases expecting false prove that FitShieldText writes the flag
    // itself, even when it changes nothing or refuses the text.
    bool adapted = true;
    EXPECT_EQ(FitShieldText(c.Ref, adapted), c.Text) << c.Ref;
    EXPECT_EQ(adapted, c.Adapted) << c.Ref;
  }
  // The input has a blank before the first number, one before a semicolon and empty pieces at the
  // end. Parts must come back trimmed, with the empty ones dropped, or shields without text would
  // be placed.
  const auto parts = SplitRefs(" A 5 ; A 67;;");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], "A 5");
  EXPECT_EQ(parts[1], "A 67");
}

TEST(ImportTables, PlacesGoToTheirListsWithPopulationAsNumber) {
  EXPECT_EQ(PlaceListOf("city", ""), 1);
  // The second argument is the capital tag. "yes" and "2" both mark a national capital and
  // override the kind of place, so even a town moves to list 0; "4" does not.
  EXPECT_EQ(PlaceListOf("city", "yes"), 0);
  EXPECT_EQ(PlaceListOf("town", "2"), 0);
  EXPECT_EQ(PlaceListOf("city", "4"), 1);  // a state capital stays a city
  EXPECT_EQ(PlaceListOf("town", ""), 2);
  EXPECT_EQ(PlaceListOf("village", ""), 3);
  EXPECT_EQ(PlaceListOf("hamlet", ""), 4);
  EXPECT_EQ(PlaceListOf("isolated_dwelling", ""), 4);
  EXPECT_EQ(PlaceListOf("suburb", ""), kSuburbList);
  // -1 means the place belongs to no list. It has to stay distinct from 0, which is the valid list
  // of national capitals.
  EXPECT_EQ(PlaceListOf("locality", ""), -1);
  // Separators between groups of three digits are read through, so "1.234.567" becomes 1234567,
  // but "12.5" ends at 12. Words in front are passed over, and text without a number or with an
  // implausibly long one counts as 0.
  struct Case {
    const char* Text;
    double Value;
  } cases[] = {{"160355", 160355}, {"160,355", 160355}, {"1.234.567", 1234567},
               {"ca. 1200", 1200}, {"12.5", 12},        {"", 0},
               {"viele", 0},       {"1 200", 1200},     {"99999999999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(PopulationValue(c.Text), c.Value) << c.Text;
}

// A straight road along a latitude from lon0 to lon1 (degrees).
std::vector<GeoPoint> Road(double lat, double lon0, double lon1, int points) {
  std::vector<GeoPoint> road;
  road.reserve(static_cast<size_t>(points));
  // Both ends are included, so the span is divided into points - 1 steps: 5 points from 8.0 to
  // 8.028 lie 0.007 degree apart. Callers must ask for at least two points, since one would divide
  // by zero.
  for (int i = 0; i < points; ++i)
    road.push_back(
        {static_cast<int32_t>(lat * 1e7), static_cast<int32_t>((lon0 + (lon1 - lon0) * i / (points - 1)) * 1e7)});
  return road;
}

TEST(ImportShields, SpacedAlongRoadsAndNotDoubledOnCarriageways) {
  ShieldPlacer placer;
  // About 146 km of motorway in two carriageways 30 m apart, cut into 2-km ways.
  for (int carriageway = 0; carriageway < 2; ++carriageway)
    for (int k = 0; k < 73; ++k) {
      // 0.00027 degree of latitude is about 30 m, and 0.028 degree of longitude at 50 north about
      // 2 km. The ways of one carriageway lie end to end, so the placer has to carry its spacing
      // across way ends instead of starting afresh on each.
      const auto points = Road(50.0 + carriageway * 0.00027, 8.0 + k * 0.028, 8.0 + (k + 1) * 0.028, 5);
      placer.AddRoad({1, 1000 + k, "motorway", 1, "A 5;A 67", "A 5;A 67", points});
    }
  const auto& shields = placer.List(1);
  // A loose range, because the exact number depends on how the two road numbers share the
  // candidates. Placing per way or per carriageway would go far beyond 16: there are 146 ways with
  // two numbers each.
  ASSERT_GE(shields.size(), 6u);
  ASSERT_LE(shields.size(), 16u);
  std::map<std::string, int> texts;
  for (size_t i = 0; i < shields.size(); ++i) {
    ++texts[shields[i].Text];
    for (size_t j = 0; j < i; ++j) {
      const double d = GroundDistance(shields[i].At, shields[j].At);
      // Any two shields keep the minimum gap, whatever their text. Shields of the same number must
      // also keep the full spacing, and that covers a pair on opposite carriageways.
      EXPECT_GE(d, kMinShieldGap);
      if (shields[i].Text == shields[j].Text) {
        // Lists are numbered from 1 but the spacing table from 0, so list 1 uses entry 0. The same
        // shift applies below, where list 3 uses entry 2 of the spacings and of the placed counts.
        EXPECT_GE(d, kShieldSpacing[0]);
      }
    }
  }
  EXPECT_GT(texts["A 5"], 0);
  EXPECT_GT(texts["A 67"], 0);
  // A single long way gets a shield every spacing, starting half a spacing in.
  ShieldPlacer single;
  single.AddRoad({3, 7, "secondary", 4, "K 12", "", Road(50.0, 8.0, 8.7, 50)});  // about 50 km
  // With the first shield at half a spacing, the sixth stands at 5.5 spacings and a seventh would
  // need 6.5. Six shields on 50 km therefore hold only for a spacing of about 7.7 to 9.1 km;
  // changing that constant can change this count.
  ASSERT_EQ(single.List(3).size(), 6u);
  EXPECT_NEAR(static_cast<double>(single.List(3)[0].Along), kShieldSpacing[2] / 2, 1);
  EXPECT_EQ(single.List(3)[0].Id, 7);
  EXPECT_EQ(single.Counts().Placed[2], 6);
}

// A small extract: a motorway with two numbers, a named street, a road cut
// by the extract's edge, a road without any node, a building, a tram, a
// national border and places of every kind.
std::string FixtureXml() {
  std::string xml = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6' generator='test'>\n";
  auto node = [&](int id, double lat, double lon, const std::string& tags = "") {
    // The buffer holds only the opening tag, whose length is bounded by its numbers. The nested
    // tags are appended to the string separately and may be of any length. Seven decimals match
    // the 1e-7 degree unit of GeoPoint, so no precision is lost.
    char text[200];
    std::snprintf(text, sizeof text,
                  " <node id='%d' version='1' timestamp='2024-05-06T07:08:09Z' lat='%.7f' lon='%.7f'", id, lat, lon);
    xml += text;
    xml += tags.empty() ? "/>\n" : ">" + tags + "</node>\n";
  };
  auto way = [&](int id, const std::vector<int>& nodes, const std::string& tags) {
    xml += " <way id='" + std::to_string(id) + "' version='1'>";
    for (int n : nodes) xml += "<nd ref='" + std::to_string(n) + "'/>";
    xml += tags + "</way>\n";
  };
  auto tag = [](const char* k, const char* v) { return std::string("<tag k='") + k + "' v='" + v + "'/>"; };
  // Nodes 1 to 5 run from 8.60 to 9.00 east at 49.40 north, about 29 km. They set the western and
  // eastern bounds that the tests expect later.
  for (int i = 0; i < 5; ++i) node(1 + i, 49.40, 8.60 + 0.1 * i);
  node(10, 49.41, 8.70);
  node(11, 49.412, 8.702);
  node(12, 49.414, 8.701);
  for (int i = 0; i < 4; ++i) node(20 + i, 49.42, 8.60 + 0.01 * i);
  // The border lies at 8.55 east and reaches 49.47 north, outside all roads and places on purpose:
  // if it were counted into the bounds, the bounds check would notice.
  for (int i = 0; i < 3; ++i) node(30 + i, 49.45 + 0.01 * i, 8.55);
  node(40, 49.405, 8.69);
  node(41, 49.406, 8.695);
  // The population carries a thousands separator here, and the place list must show it as 160355.
  node(50, 49.41, 8.69, tag("place", "city") + tag("name", "Heidelberg") + tag("population", "160,355"));
  node(51, 49.43, 8.75, tag("place", "village") + tag("name", "Zieglhause") + tag("name:de", "Ziegelhausen"));
  // A hamlet without a name, which is counted in the summary but not written to a list.
  node(52, 49.44, 8.76, tag("place", "hamlet"));
  // Tagged as a town, yet its capital tag sends it to list 0, which leaves list 2 empty. At 49.39
  // north it is also the southernmost point of the data.
  node(53, 49.39, 8.62, tag("place", "town") + tag("capital", "yes") + tag("name", "Vaduz"));
  node(54, 49.405, 8.68, tag("place", "suburb") + tag("name", "Weststadt"));
  node(55, 49.415, 8.66, tag("place", "locality") + tag("name", "Flur"));
  way(100, {1, 2, 3, 4, 5}, tag("highway", "motorway") + tag("ref", "A 5;A 67"));
  way(101, {10, 11, 12}, tag("highway", "residential") + tag("name", "Müller &amp; Söhne Straße"));
  way(102, {20, 21, 999, 22, 23}, tag("highway", "secondary") + tag("ref", "K 12"));
  // Node 999 does not exist, so the road breaks into the runs 20-21 and 22-23. Each still has two
  // points and is kept as an object of its own.
  way(103, {900, 901}, tag("highway", "tertiary"));
  // Neither node exists, so this way is counted as one without nodes and not as a cut one.
  way(104, {10, 11, 12, 10}, tag("building", "yes"));
  // Its nodes are all present but no tag puts it in a layer, which makes it the one way of no
  // class. The boundary way below is not counted there, because it is used as a border shape.
  way(105, {30, 31, 32}, tag("boundary", "administrative") + tag("admin_level", "2") + tag("name", "Grenze"));
  way(106, {40, 41}, tag("railway", "tram"));
  way(107, {40, 998}, tag("highway", "service"));  // one node left: nothing to draw
  xml += "</osm>\n";
  return xml;
}

// One object of a written layer as the viewer reads it.
struct StoredObject {
  int64_t Id = 0;
  std::vector<GeoPoint> Points;
  std::string Name;
};

// The objects of layer n through the viewer's own index, object and names
// readers.
std::vector<StoredObject> ReadLayer(const MapFileSet& files, int n) {
  MapLayerData layer;
  layer.Kind = kLayerObjects;
  layer.ObjectsFile = files.ObjectsFile(n);
  layer.IndexFile = files.IndexFile(n);
  // One buffer serves every record and is overwritten by each read, so the points have to be
  // copied out before the next record comes.
  std::vector<uint8_t> buffer(static_cast<size_t>(kObjectBufferSize));
  std::vector<StoredObject> objects;
  // The rectangle is the whole world in units of 1e-7 degree, as south, west, north, east, so that
  // no record of the index is passed over.
  ForEachIndexRecord(layer, {-900000000, -1800000000, 900000000, 1800000000}, [&](const ObjectIndexRecord& r) {
    const bool read = ReadObjectRecord(layer, r, buffer.data(), kObjectBufferSize);
    EXPECT_TRUE(read) << "layer " << n << ", object " << r.ObjectId;
    // Without this return the bytes of the previous object would be decoded as if they were this
    // one's.
    if (!read) return;
    StoredObject o;
    o.Id = r.ObjectId;
    for (uint32_t i = 0; i < r.PointCount; ++i) {
      // The points follow the fixed header directly, each as latitude then longitude in
      // little-endian 32-bit integers. Their number comes from the index record.
      const uint8_t* p = buffer.data() + kObjectHeaderSize + kObjectPointSize * i;
      o.Points.push_back({platform::LoadLeI32(p), platform::LoadLeI32(p + 4)});
    }
    o.Name = LookUpObjectName(layer, r.ObjectId);
    objects.push_back(std::move(o));
  });
  return objects;
}

// Writes the fixture in another container format through the reader library.
void Convert(const std::string& from, const std::string& to) {
  osmium::io::Reader reader(from);
  // The library picks the container format from the ending of the target's name. Passing on the
  // header keeps the file-level data of the source.
  osmium::io::Writer writer(to, reader.header(), osmium::io::overwrite::allow);
  while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
  // Closed explicitly because this flushes the last data and throws if that fails; the destructor
  // would swallow the error and leave a broken file to the test.
  writer.close();
  reader.close();
}

// Whatever was left beside a target: staging folders must be gone.
std::vector<std::string> Leftovers(const std::string& parent) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(parent)) {
    const std::string name = e.path().filename().string();
    // The import builds a set in a folder beside its target, with this marker in the name. Finding
    // one after a run means that it was neither moved into place nor removed.
    if (name.find(".import-") != std::string::npos) names.push_back(name);
  }
  return names;
}

// Gives each test a temporary folder of its own with the small extract in it as region.osm, so
// that targets and leftovers of one test cannot disturb another.
class ImportFixture : public ::testing::Test {
protected:
  void SetUp() override {
    input_ = folder_ / "region.osm";
    WriteWholeFile(input_, FixtureXml());
  }
  // The date is fixed so that runs can be compared byte for byte. The name is left unset on
  // purpose: the import then takes it from the input file, here "region".
  ImportOptions Options(const std::string& out) const {
    ImportOptions o;
    o.Input = input_;
    o.Folder = out;
    o.Date = "2024-05-06";
    return o;
  }
  TempFolder folder_;
  std::string input_;
};

TEST_F(ImportFixture, BuildsAConsistentSetTheViewerReads) {
  ImportSummary s;
  std::string error;
  const std::string out = folder_ / "set";
  ASSERT_EQ(RunImport(Options(out), s, error), 0) << error;
  EXPECT_TRUE(Leftovers(folder_.Path()).empty());

  Report report;
  // The checker goes over the finished set as a whole, independently of the summary. Its findings
  // are printed only on failure, to show what was inconsistent.
  CheckMapSet(out, report);
  EXPECT_EQ(report.Errors(), 0);
  if (report.Errors() != 0) report.Print(stdout);

  EXPECT_EQ(s.WaysCut, 2);  // the secondary road and the service road
  EXPECT_EQ(s.WaysWithoutNodes, 1);
  EXPECT_EQ(s.WaysOfNoClass, 1);
  EXPECT_EQ(s.RunsTooShort, 1);  // the service road's one node
  EXPECT_EQ(s.PlacesWithoutName, 1);
  EXPECT_EQ(s.PlacesOtherKinds, 1);
  EXPECT_EQ(s.BorderShapes, 1);
  // No land shapefile was given, so this one shape is the land that the import makes up from the
  // bounds of the data.
  EXPECT_EQ(s.StateShapes, 1);
  EXPECT_EQ(s.Name, "region");

  // Objects through the viewer's own readers.
  const MapFileSet files(out + "/" + kMapMarkerName);
  std::map<int, std::vector<std::vector<GeoPoint>>> objects;
  std::map<int, std::vector<std::string>> names;
  // Points and names are stored at the same position under the same file number, so names[n][i]
  // belongs to objects[n][i] in the checks below.
  for (int n : kObjectLayerFileNumbers)
    for (StoredObject& o : ReadLayer(files, n)) {
      objects[n].push_back(std::move(o.Points));
      names[n].push_back(std::move(o.Name));
    }
  ASSERT_EQ(objects[1].size(), 1u);
  EXPECT_EQ(objects[1][0].size(), 5u);
  EXPECT_EQ(objects[1][0][4], (GeoPoint{494000000, 90000000}));
  EXPECT_EQ(names[1][0], "A 5;A 67");
  ASSERT_EQ(names[7].size(), 1u);
  // The extract's entity is decoded to a plain ampersand on reading. The names are stored escaped,
  // and the lookup returns them in that form.
  EXPECT_EQ(names[7][0], "Müller &amp; Söhne Straße");
  EXPECT_EQ(objects[4].size(), 2u);  // the cut road keeps both runs
  EXPECT_EQ(objects[72].size(), 1u);
  // The service road had a single node left, so no object may appear. Layer 5 got no road at all,
  // and its files must still read as an empty layer.
  EXPECT_TRUE(objects[65].empty());
  EXPECT_TRUE(objects[5].empty());

  // Places: German default name, the name on the spot first among the choices.
  const auto c3 = FileLines(files.SideFile(SideFileKind::C3));
  ASSERT_EQ(c3.size(), 1u);
  const auto village = Fields(c3[0]);
  ASSERT_EQ(village.size(), 9u);
  // Field 4 is the name shown by default, here the German one, and field 5 the name used on the
  // spot. Field 8 keeps the kind of place from the tag.
  EXPECT_EQ(village[4], "Ziegelhausen");
  EXPECT_EQ(village[5], "Zieglhause");
  EXPECT_EQ(village[8], "village");
  const auto city = Fields(FileLines(files.SideFile(SideFileKind::C1)).at(0));
  // Fields 0, 1 and 3 are the node's id, its latitude in units of 1e-7 degree and the population,
  // so 49.41 becomes 494100000.
  EXPECT_EQ(city[0], "50");
  EXPECT_EQ(city[1], "494100000");
  EXPECT_EQ(city[3], "160355");
  EXPECT_EQ(Fields(FileLines(files.SideFile(SideFileKind::C0)).at(0))[4], "Vaduz");
  EXPECT_TRUE(FileLines(files.SideFile(SideFileKind::C2)).empty());
  EXPECT_EQ(FileLines(files.SideFile(SideFileKind::Cs1)).size(), 1u);
  std::vector<std::string> search;
  for (const std::string& line : FileLines(files.SideFile(SideFileKind::Cs))) search.push_back(Fields(line)[5]);
  // The search list is sorted by name and not by position in the extract, where Vaduz comes last
  // of the three. It uses the name on the spot, and suburbs are kept out of it.
  EXPECT_EQ(search, (std::vector<std::string>{"Heidelberg", "Vaduz", "Zieglhause"}));
  // The fixture holds nothing about oceans, so these lines must come from the import itself.
  EXPECT_GT(FileLines(files.SideFile(SideFileKind::Oceans)).size(), 20u);

  // Shields: the motorway is 29 km long, one shield at its first candidate.
  const auto ss1 = FileLines(files.SideFile(SideFileKind::Ss1));
  ASSERT_EQ(ss1.size(), 1u);
  // Field 6 is the shield's text and field 2 the file number of its road's layer. With room for
  // only one shield, the first of the two numbers wins.
  EXPECT_EQ(Fields(ss1[0])[6], "A 5");
  EXPECT_EQ(Fields(ss1[0])[2], "1");
  EXPECT_EQ(FileLines(files.SideFile(SideFileKind::Ss3)).size(), 1u);

  // Bounds over objects and places; info with name and date.
  const std::string bounds = ReadBackFile(files.BoundsFile());
  // Four little-endian 32-bit integers: south, west, north and east, in units of 1e-7 degree.
  ASSERT_EQ(bounds.size(), 16u);
  const auto* b = reinterpret_cast<const uint8_t*>(bounds.data());
  EXPECT_EQ(platform::LoadLeI32(b), 493900000);      // Vaduz, the southernmost
  EXPECT_EQ(platform::LoadLeI32(b + 4), 86000000);   // the motorway's start (the border is no object)
  EXPECT_EQ(platform::LoadLeI32(b + 8), 494300000);  // the village
  EXPECT_EQ(platform::LoadLeI32(b + 12), 90000000);  // the motorway's end
  const std::string info = ReadBackFile(files.InfoFile());
  EXPECT_NE(info.find("region"), std::string::npos);
  EXPECT_NE(info.find("2024-05-06"), std::string::npos);

  // The border line from the extract; the land over the data's bounds.
  ShapeFileData borders, land;
  ASSERT_TRUE(ReadShapeFileSet(files.BordersShapeFile(), borders, error)) << error;
  ASSERT_EQ(borders.Records.size(), 1u);
  EXPECT_EQ(borders.Records[0].Parts.at(0).Points.size(), 3u);
  ASSERT_TRUE(ReadShapeFileSet(files.StatesShapeFile(), land, error)) << error;
  EXPECT_EQ(land.Type, ShapeType::Polygon);
  ASSERT_EQ(land.Records.size(), 1u);
}

TEST_F(ImportFixture, EveryInputFormatGivesTheSameSet) {
  // .osm.pbf through the reader library; .osm.gz and .osm.bz2 compressed here.
  const std::string xml = ReadBackFile(input_);
  Convert(input_, folder_ / "region.osm.pbf");
  gzFile gz = gzopen((folder_ / "region.osm.gz").c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  ASSERT_EQ(gzwrite(gz, xml.data(), static_cast<unsigned>(xml.size())), static_cast<int>(xml.size()));
  gzclose(gz);
  {
    std::FILE* raw = std::fopen((folder_ / "region.osm.bz2").c_str(), "wb");
    ASSERT_NE(raw, nullptr);
    int bzError = BZ_OK;
    BZFILE* bz = BZ2_bzWriteOpen(&bzError, raw, 9, 0, 0);
    BZ2_bzWrite(&bzError, bz, const_cast<char*>(xml.data()), static_cast<int>(xml.size()));
    // Has to come before fclose: it writes the last compressed block to the raw file but does not
    // close that file.
    BZ2_bzWriteClose(&bzError, bz, 0, nullptr, nullptr);
    std::fclose(raw);
  }
  std::map<std::string, std::string> first;
  for (const char* name : {"region.osm", "region.osm.pbf", "region.osm.gz", "region.osm.bz2"}) {
    ImportOptions o = Options(folder_ / (std::string("set-") + name));
    o.Input = folder_ / name;
    // Name and date are both given, so the info file cannot differ just because the inputs are
    // called differently.
    o.Name = "Region";
    ImportSummary s;
    std::string error;
    ASSERT_EQ(RunImport(o, s, error), 0) << name << ": " << error;
    std::map<std::string, std::string> bytes;
    for (const auto& e : fs::directory_iterator(o.Folder))
      bytes[e.path().filename().string()] = ReadBackFile(e.path().string());
    // The plain XML run comes first and becomes the reference that the other three formats are
    // compared with.
    if (first.empty()) {
      first = bytes;
      continue;
    }
    ASSERT_EQ(bytes.size(), first.size()) << name;
    // The equal file count above rules out extra files; a file missing under its name reads as
    // empty here and fails. Comparing inside EXPECT_TRUE keeps binary contents out of the test
    // output.
    for (const auto& [file, content] : first) EXPECT_TRUE(bytes[file] == content) << name << ": " << file;
  }
}

TEST_F(ImportFixture, BadInputFailsClearlyAndLeavesNothingBehind) {
  Convert(input_, folder_ / "good.osm.pbf");
  const std::string pbf = ReadBackFile(folder_ / "good.osm.pbf");
  const std::string xml = ReadBackFile(input_);
  // Both truncated files begin like valid ones, so their damage lies further in and has to be
  // noticed while reading, not from the opening bytes.
  WriteWholeFile(folder_ / "truncated.osm.pbf", pbf.substr(0, pbf.size() * 2 / 3));
  WriteWholeFile(folder_ / "truncated.osm", xml.substr(0, xml.size() / 2));
  WriteWholeFile(folder_ / "picture.osm.pbf", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'));
  WriteWholeFile(folder_ / "notes.osm", "Einkaufsliste: Brot, Milch\n");
  // The content is a valid extract; the file is refused for its ending alone.
  WriteWholeFile(folder_ / "notes.txt", xml);
  WriteWholeFile(folder_ / "empty.osm", "<?xml version='1.0'?>\n<osm version='0.6'></osm>\n");
  // A folder whose name ends like an extract's, so the ending alone must not let it through.
  fs::create_directories(folder_ / "afolder.osm");
  struct Case {
    const char* Input;
    const char* Message;
  } cases[] = {
      {"missing.osm.pbf", "cannot read"},
      {"afolder.osm", "not a file"},
      {"truncated.osm.pbf", "cannot read"},
      {"truncated.osm", "cannot read"},
      {"picture.osm.pbf", "cannot read"},
      {"notes.osm", "cannot read"},
      {"notes.txt", "not an OpenStreetMap extract"},
      {"empty.osm", "holds no roads"},
  };
  for (const Case& c : cases) {
    // All cases share one target. None may create it, not even as an empty folder, or the checks
    // of the following cases would fail too.
    ImportOptions o = Options(folder_ / "set");
    o.Input = folder_ / c.Input;
    ImportSummary s;
    std::string error;
    EXPECT_EQ(RunImport(o, s, error), -1) << c.Input;
    EXPECT_NE(error.find(c.Message), std::string::npos) << c.Input << ": " << error;
    EXPECT_FALSE(fs::exists(folder_ / "set")) << c.Input;
    EXPECT_TRUE(Leftovers(folder_.Path()).empty()) << c.Input;
  }
  // A missing shapefile fails the import as well, without a set.
  ImportOptions o = Options(folder_ / "set");
  o.StatesShp = folder_ / "nowhere.shp";
  ImportSummary s;
  std::string error;
  EXPECT_EQ(RunImport(o, s, error), -1);
  // The message has to name the option, so that the user knows which of several input files was
  // wrong.
  EXPECT_NE(error.find("--states"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(folder_ / "set"));
}

TEST_F(ImportFixture, ReplacesOnlyAnEarlierMapSet) {
  const std::string out = folder_ / "set";
  ImportSummary s;
  std::string error;
  ASSERT_EQ(RunImport(Options(out), s, error), 0) << error;
  // Again over the earlier set: replaced, and stale files of it are gone.
  WriteWholeFile(out + "/MELVOMapData.si7pz", "stale");
  ImportOptions again = Options(out);
  again.Name = "Rhein & Neckar <Süd>";
  ASSERT_EQ(RunImport(again, s, error), 0) << error;
  EXPECT_FALSE(fs::exists(out + "/MELVOMapData.si7pz"));
  // The viewer's reader gets the name as it was given, brackets aside.
  CXMLParse info;
  info.Load(out + "/MELVOMapData.info");
  ASSERT_EQ(info.Root.Children.size(), 2u);
  std::map<std::string, std::string> texts;
  for (const auto& child : info.Root.Children[1]->Children) texts[child->Name] = child->Text;
  // The ampersand survives the round trip, while each angle bracket turns into a blank. That gives
  // two blanks before the last word and one after it.
  EXPECT_EQ(texts["name"], "Rhein & Neckar  Süd ");
  EXPECT_EQ(texts["date"], "2024-05-06");

  // A folder with a user's own file is refused and left as it was.
  const std::string mixed = folder_ / "documents";
  fs::create_directories(mixed);
  WriteWholeFile(mixed + "/Touren.xlsx", "private");
  EXPECT_EQ(RunImport(Options(mixed), s, error), -1);
  EXPECT_NE(error.find("Touren.xlsx"), std::string::npos) << error;
  EXPECT_EQ(ReadBackFile(mixed + "/Touren.xlsx"), "private");
  // Exactly one entry remains, so the refusal came before anything was written into the user's
  // folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(mixed), fs::directory_iterator()), 1);
  // A file in place of the folder, and a folder that cannot be made.
  WriteWholeFile(folder_ / "plain", "x");
  EXPECT_EQ(RunImport(Options(folder_ / "plain"), s, error), -1);
  EXPECT_EQ(RunImport(Options(folder_ / "plain/sub"), s, error), -1);
  EXPECT_EQ(ReadBackFile(folder_ / "plain"), "x");
  EXPECT_TRUE(Leftovers(folder_.Path()).empty());
}

// The tool's exit codes: 0 for success, 2 for a wrong command line (no target, no input, two
// inputs, an unknown option) and 1 when the import itself fails.
TEST_F(ImportFixture, CommandLine) {
  std::string out;
  EXPECT_EQ(RunMapsetTool("import '" + input_ + "' --out '" + (folder_ / "set") + "' --name 'Rhein Neckar'", &out), 0)
      << out;
  EXPECT_NE(out.find("Rhein Neckar"), std::string::npos) << out;
  EXPECT_NE(out.find("ways cut at the extract's edge"), std::string::npos) << out;
  EXPECT_EQ(RunMapsetTool("check '" + (folder_ / "set") + "'"), 0);
  EXPECT_EQ(RunMapsetTool("import '" + input_ + "'", &out), 2);
  EXPECT_EQ(RunMapsetTool("import --out '" + (folder_ / "x") + "'", &out), 2);
  EXPECT_EQ(RunMapsetTool("import a.osm b.osm --out x", &out), 2);
  EXPECT_EQ(RunMapsetTool("import '" + input_ + "' --out '" + (folder_ / "x") + "' --colour red", &out), 2);
  EXPECT_EQ(RunMapsetTool("import '" + (folder_ / "missing.osm") + "' --out '" + (folder_ / "x") + "'", &out), 1);
  EXPECT_NE(out.find("missing.osm"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(folder_ / "x"));
}

// Distance from p to the polyline. [m]
double DistanceToLine(GeoPoint p, const std::vector<GeoPoint>& line) {
  // A line of fewer than two points leaves this huge value in place, so the comparison with one
  // metre fails instead of passing by accident.
  double best = 1e300;
  const double scale = std::cos(p.Lat / 1e7 * 3.14159265358979 / 180);
  for (size_t i = 1; i < line.size(); ++i) {
    // Local plane in world units, longitude shrunk by the latitude.
    const double ax = (line[i - 1].Lon - p.Lon) * scale, ay = line[i - 1].Lat - p.Lat;
    const double bx = (line[i].Lon - p.Lon) * scale, by = line[i].Lat - p.Lat;
    const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
    // With p as the origin, t is the foot of the perpendicular along the section, held between its
    // two ends. From (-100, 50) to (100, 50), t is 20000 / 40000 = 0.5 and the distance 50 units,
    // about 0.56 m. A section of zero length uses its start point.
    const double t = len > 0 ? std::clamp(-(ax * dx + ay * dy) / len, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(ax + t * dx, ay + t * dy));
  }
  return best * 0.011132;  // world units to metres (1e-7 degree ≈ 1.1 cm)
}

// The real extracts, when the shared data folder is at hand: each becomes a
// consistent set whose shields stand on their roads, and the renderer draws
// roads on it.
struct RealCase {
  const char* File;
  std::vector<std::string> Shields;  // numbers that must be among the shields
  std::vector<std::string> Places;   // names that must be in the search list
};

class RealExtract : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealExtract, ImportsChecksAndRenders) {
  const RealCase& c = GetParam();
  const std::string input = kRealData + "/osm/" + c.File;
  // The extracts are not needed for a passing run: without them the test is reported as skipped.
  if (!fs::exists(input)) GTEST_SKIP() << input << " is not at hand";
  TempFolder folder;
  const std::string set = folder / "set";
  std::string args = "import '" + input + "' --out '" + set + "'";
  const std::string ne = kRealData + "/naturalearth/";
  if (fs::exists(ne + "countries_10m_dach_clip.shp"))
    args += " --states '" + ne + "countries_10m_dach_clip.shp' --borders '" + ne +
            "ne_10m_admin_0_boundary_lines_land.shp'";
  std::string out;
  ASSERT_EQ(RunMapsetTool(args, &out), 0) << out;
  ASSERT_EQ(RunMapsetTool("check '" + set + "'", &out), 0) << out;

  // Every shield within a metre of the road section it names.
  const MapFileSet files(set + "/" + kMapMarkerName);
  // Keyed by object id, because a shield line names its road by that id only.
  std::map<int64_t, std::vector<GeoPoint>> roads;
  for (int n : {1, 2, 3, 4, 5, 6})
    for (StoredObject& o : ReadLayer(files, n)) roads[o.Id] = std::move(o.Points);
  std::set<std::string> shields;
  for (SideFileKind kind : {SideFileKind::Ss1, SideFileKind::Ss2, SideFileKind::Ss3})
    for (const std::string& line : FileLines(files.SideFile(kind))) {
      const auto f = Fields(line);
      ASSERT_EQ(f.size(), 9u) << line;
      shields.insert(f[6]);
      // Field 0 is the id of the road the shield stands on, and fields 7 and 8 are the shield's
      // latitude and longitude. A shield whose road is in none of the layers read above stops the
      // test.
      const auto road = roads.find(std::stoll(f[0]));
      ASSERT_NE(road, roads.end()) << line;
      EXPECT_LT(DistanceToLine({std::stoi(f[7]), std::stoi(f[8])}, road->second), 1.0) << line;
    }
  // The listed numbers and names are a minimum; an extract may well yield more of both.
  for (const std::string& number : c.Shields) EXPECT_TRUE(shields.count(number)) << number;
  std::set<std::string> places;
  for (const std::string& line : FileLines(files.SideFile(SideFileKind::Cs))) places.insert(Fields(line)[5]);
  for (const std::string& name : c.Places) EXPECT_TRUE(places.count(name)) << name;

  const std::string picture = folder / "map.png";
  const std::string render = std::string(QUORVANE_TEST_BIN_DIR "/quorvane-render --map-folder '") + set +
                             "' --size 800x500 --out '" + picture + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(render.c_str()), 0);
  QImage image(QString::fromStdString(picture));
  ASSERT_FALSE(image.isNull());
  // Roads over the water-blue background between the margins: pixels of
  // other colours, in more than one road colour.
  constexpr QRgb kBackground = 0xFFAAD3DF, kMargin = 0xFF6A6AF6;
  std::map<QRgb, int> roadColours;
  int64_t drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      // Only pixels that are neither background nor margin count as drawn, so an empty map gives
      // no colours at all.
      if (c == kBackground || c == kMargin) continue;
      ++roadColours[c];
      ++drawn;
    }
  EXPECT_GE(roadColours.size(), 2u);
  // At least a thousandth of the picture must be drawn, which is 400 pixels at 800 by 500. The
  // width is widened first so that the product is calculated in 64 bits.
  EXPECT_GT(drawn, int64_t{image.width()} * image.height() / 1000);
}

INSTANTIATE_TEST_SUITE_P(
    SharedData, RealExtract,
    ::testing::Values(RealCase{"liechtenstein-2013-08-03.osm.pbf", {}, {"Schaan", "Triesen", "Balzers", "Vaduz"}},
                      RealCase{"north-bayreuth.osm.pbf", {"A 70", "A 9", "B 85"}, {}},
                      RealCase{"heidelberg.test.osm.pbf", {"A 5", "B 37"}, {}}),
    [](const auto& info) {
      std::string name = info.param.File;
      // Test names may hold only letters, digits and underscores, so the name ends at the first
      // dot or hyphen, giving "liechtenstein", "north" and "heidelberg". Another extract needs a
      // beginning of its own, as these names must be unique.
      return name.substr(0, name.find_first_of(".-"));
    });

// Coordinates beyond the world are taken out before the reader library sees
// them; a tag value or comment that merely looks like one stays as it is.
TEST(ImportCoordinates, TheFilterRenamesOnlyAbsurdCoordinates) {
  // The filter overwrites the attribute's first letter, so the text keeps its length and the
  // reader meets an unknown attribute instead of a bad number. Rejected counts elements, not
  // attributes: a node with both coordinates outside counts once. The limits themselves, -90 and
  // 180, are still valid.
  struct Case {
    const char* In;
    const char* Out;
    int64_t Rejected;
  } cases[] = {
      {"<node id='1' lat='1e80' lon='8.5'/>", "<node id='1' _at='1e80' lon='8.5'/>", 1},
      {"<node id=\"1\" lat=\"49.4\" lon=\"-1e300\"/>", "<node id=\"1\" lat=\"49.4\" _on=\"-1e300\"/>", 1},
      {"<node id='1' lat = '91' lon='181'/>", "<node id='1' _at = '91' _on='181'/>", 1},
      {"<node id='1' lat='1e999' lon='0.00000001e30'/>", "<node id='1' _at='1e999' _on='0.00000001e30'/>", 1},
      {"<node id='1' lat='-90' lon='180'/>", "<node id='1' lat='-90' lon='180'/>", 0},
      {"<node id='1' lat='abc' lon='1'/>", "<node id='1' lat='abc' lon='1'/>", 0},  // the library refuses it
      // The library reads the number in front before it sees the rest.
      {"<node id='-90' lon='1e91e91e9-90'>", "<node id='-90' _on='1e91e91e9-90'>", 1},
      {"<bounds minlat='-1e80' maxlon='12'/>", "<bounds min_at='-1e80' maxlon='12'/>", 1},
      {"<tag k='note' v=' lat=\"1e80\"'/>", "<tag k='note' v=' lat=\"1e80\"'/>", 0},
      {"<!-- lat='1e80' --><node lat='1e80'/>", "<!-- lat='1e80' --><node _at='1e80'/>", 1},
      {"<node xlat='1e80' latx='1e80'/>", "<node xlat='1e80' latx='1e80'/>", 0},
  };
  for (const Case& c : cases) {
    std::string xml = c.In;
    int64_t rejected = 0;
    // The result is the number of bytes that are finished and may be passed on. Every case here
    // ends with a closed tag, so that is the whole text.
    EXPECT_EQ(FilterCoordinateAttributes(xml, rejected), xml.size()) << c.In;
    EXPECT_EQ(xml, c.Out);
    EXPECT_EQ(rejected, c.Rejected) << c.In;
  }
  // An open tag at the end is held back whole, filtered once it is complete.
  std::string open = "<node lat='1'/><node id='2' lat='1e8";
  int64_t rejected = 0;
  // The first element, <node lat='1'/>, is 15 bytes long. The second has no end yet, so nothing of
  // it is released or counted until more text arrives.
  EXPECT_EQ(FilterCoordinateAttributes(open, rejected), 15u);
  EXPECT_EQ(rejected, 0);
}

TEST_F(ImportFixture, AbsurdCoordinatesAreSkippedAndNeverStretchTheBounds) {
  ImportSummary clean;
  std::string error;
  // A run over the untouched fixture supplies the bounds that the runs with absurd nodes must
  // reproduce exactly.
  ASSERT_EQ(RunImport(Options(folder_ / "clean"), clean, error), 0) << error;

  // Nodes beyond the world, one of them a place and one on the motorway.
  std::string xml = FixtureXml();
  const size_t ways = xml.find(" <way");
  ASSERT_NE(ways, std::string::npos);
  // The nodes go in before the first way because an extract lists nodes ahead of the ways that use
  // them. Nodes 900 and 901 are also those of way 103, which must still end up without usable
  // nodes. Way 990 has good nodes at both ends and absurd ones between.
  xml.insert(
      ways,
      " <node id='900' lat='1e80' lon='8.6'/>\n"
      " <node id='901' lat='49.4' lon='-1e80'/>\n"
      " <node id='902' lat='0.00000001e30' lon='1e30'><tag k='place' v='city'/><tag k='name' v='Nirgendwo'/></node>\n"
      " <node id='903' lat='-95' lon='8.6'/>\n"
      " <way id='990' version='1'><nd ref='1'/><nd ref='900'/><nd ref='901'/><nd ref='2'/>"
      "<tag k='highway' v='primary'/></way>\n");
  const std::string bad = folder_ / "absurd.osm";
  WriteWholeFile(bad, xml);
  gzFile gz = gzopen((folder_ / "absurd.osm.gz").c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  ASSERT_EQ(gzwrite(gz, xml.data(), static_cast<unsigned>(xml.size())), static_cast<int>(xml.size()));
  gzclose(gz);

  for (const char* name : {"absurd.osm", "absurd.osm.gz"}) {
    ImportOptions o = Options(folder_ / (std::string("set-") + name));
    o.Input = folder_ / name;
    ImportSummary s;
    ASSERT_EQ(RunImport(o, s, error), 0) << name << ": " << error;
    EXPECT_EQ(s.NodesOutsideWorld, 4) << name;
    // A single absurd coordinate that got through, even clamped to the edge of the world, would
    // widen these bounds.
    EXPECT_EQ(s.Bounds, clean.Bounds) << name;
    Report report;
    CheckMapSet(o.Folder, report);
    EXPECT_EQ(report.Errors(), 0) << name;
    // The summary is printed to a C stream, so a temporary file catches it. It must be rewound
    // before reading, and the string is then cut to the number of bytes read.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    PrintImportSummary(out, s);
    std::rewind(out);
    std::string printed(4096, '\0');
    printed.resize(std::fread(printed.data(), 1, printed.size(), out));
    std::fclose(out);
    EXPECT_NE(printed.find("4 nodes with a coordinate outside the world"), std::string::npos) << printed;
  }
  // The same from memory, as the fuzz target feeds it.
  ImportOptions o = Options(folder_ / "set-bytes");
  ImportSummary s;
  // There is no file name to tell the format from, so it is passed as an argument.
  ASSERT_EQ(RunImportFromBytes(xml, "osm", o, s, error), 0) << error;
  EXPECT_EQ(s.NodesOutsideWorld, 4);
  EXPECT_EQ(s.Bounds, clean.Bounds);
}

// A shapefile that gives the map nothing (states of another continent) is no
// error, but the user hears which file it was.
TEST_F(ImportFixture, AShapefileThatContributesNothingIsNamedInAWarning) {
  ShapeRecord far;
  ShapePart ring;
  // Longitude comes before latitude here, in degrees. The first point is repeated at the end,
  // since a polygon's ring has to be closed.
  ring.Points = {{-100, 40}, {-100, 41}, {-99, 41}, {-99, 40}, {-100, 40}};
  far.Parts.push_back(ring);
  far.Values = {"Kansas"};
  const std::string states = folder_ / "us_states.shp";
  const std::string borders = folder_ / "us_border.shp";
  WriteShapefileSet(states, ShapeType::Polygon, {{"name", 'C', 40, 0}}, {far}, {});
  ShapeRecord line = far;
  // Dropping the repeated point turns the ring into an open line of four points for the border
  // file.
  line.Parts[0].Points.pop_back();
  WriteShapefileSet(borders, ShapeType::PolyLine, {{"name", 'C', 40, 0}}, {line}, {});

  ImportOptions o = Options(folder_ / "set");
  o.StatesShp = states;
  o.BordersShp = borders;
  ImportSummary s;
  std::string error;
  ASSERT_EQ(RunImport(o, s, error), 0) << error;
  // A file that was given replaces the land made from the data's bounds, even if nothing in it
  // falls on the map. Without the option this count would be 1.
  EXPECT_EQ(s.StateShapes, 0);
  // The order is fixed: the states file is reported before the borders file.
  ASSERT_EQ(s.Warnings.size(), 2u);
  EXPECT_NE(s.Warnings[0].find("--states '" + states + "' contributes nothing"), std::string::npos) << s.Warnings[0];
  EXPECT_NE(s.Warnings[1].find("--borders '" + borders + "' contributes nothing"), std::string::npos) << s.Warnings[1];

  // The command says so on standard error too, and still succeeds.
  std::string out;
  EXPECT_EQ(RunMapsetTool("import '" + input_ + "' --out '" + (folder_ / "set2") + "' --states '" + states + "'", &out),
            0);
  EXPECT_NE(out.find("quorvane-mapset: warning: --states '" + states + "' contributes nothing"), std::string::npos)
      << out;
}

// Without border shapefiles the national border comes from the extract.
TEST(RealExtractBorders, FromTheExtractsOwnBoundaryWays) {
  const std::string input = kRealData + "/osm/liechtenstein-2013-08-03.osm.pbf";
  if (!fs::exists(input)) GTEST_SKIP() << input << " is not at hand";
  TempFolder folder;
  // Neither name nor date is set, so the import has to find both itself. The name is the input's
  // file name without its endings.
  ImportOptions o;
  o.Input = input;
  o.Folder = folder / "set";
  ImportSummary s;
  std::string error;
  ASSERT_EQ(RunImport(o, s, error), 0) << error;
  // The exact number depends on how the extract cuts its boundary into ways, so only its presence
  // is checked. The land is again the single shape made from the bounds.
  EXPECT_GT(s.BorderShapes, 0);
  EXPECT_EQ(s.StateShapes, 1);
  EXPECT_EQ(s.Date, "2013-08-03");
  EXPECT_EQ(s.Name, "liechtenstein-2013-08-03");
  Report report;
  CheckMapSet(o.Folder, report);
  EXPECT_EQ(report.Errors(), 0);
}

}  // namespace
