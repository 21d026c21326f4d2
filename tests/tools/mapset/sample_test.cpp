// The sample set: same seed, same bytes; every layer and list filled; the
// viewer's own readers find what the writer wrote; GPS positions on the
// roads, newest first; GIS tools open the shapefiles; the command line.
#include "mapdata/map_folder.h"
#include "mapdata/map_loader.h"
#include "mapdata/object_index.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tools/mapset/sample/gps_tours.h"
#include "tools/mapset/sample/sample.h"
#include "tools/mapset/writer/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace mapset {
namespace {

namespace fs = std::filesystem;

// Writes sample sets into temporary folders, reads the files back and compares them with the
// summary WriteSample returned, with each other or with their own geometry. Most tests share the
// one small set that SampleTest writes before its first test. Those that need another seed, scale
// or density write their own through Options, which fixes the scale at 0.01 until the caller
// overwrites it. Files are read in two ways: through the viewer's loader and index scan, and as
// raw bytes or split lines. The last tests run the command line tool and, where installed, ogrinfo
// on the same folder.
SampleOptions Options(const std::string& folder, uint64_t seed) {
  SampleOptions o;
  o.Folder = folder;
  o.Seed = seed;
  o.Scale = 0.01;
  return o;
}

// The set is written once for the whole suite, so tests must only read folder_ and summary_. A
// test that has to damage or rewrite files makes a folder of its own, as CommandLine does.
class SampleTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempFolder>();
    // The CommandLine test repeats this seed and the 0.01 scale as text arguments and compares
    // bytes, so a change here has to be made there too.
    summary_ = WriteSample(Options(folder_->Path(), 5));
  }
  static void TearDownTestSuite() { folder_.reset(); }

  static std::string File(const std::string& suffix) { return folder_->Path() + "/MELVOMapData." + suffix; }

  // The layers as the viewer's loader sets them up, with their files in memory.
  static std::vector<std::unique_ptr<MapLayerData>> LoadedLayers() {
    // MapFileSet is given the path of the marker file inside the folder, not the folder itself.
    const MapFileSet files(folder_->Path() + "/" + kMapMarkerName);
    std::vector<std::unique_ptr<MapLayerData>> layers;
    // LoadMapObjects takes plain pointers while the vector above keeps ownership. Moving a
    // unique_ptr does not move the layer it owns, so these addresses stay valid as the vector
    // grows.
    std::vector<MapLayerData*> pointers;
    // The result has the order of kObjectLayerFileNumbers, and callers rely on that when they pick
    // a layer by its position.
    for (int n : kObjectLayerFileNumbers) {
      auto layer = std::make_unique<MapLayerData>();
      layer->Kind = kLayerObjects;
      layer->ObjectsFile = files.ObjectsFile(n);
      layer->IndexFile = files.IndexFile(n);
      // The pointer has to be taken before the move in the next step, which leaves the local
      // unique_ptr null.
      pointers.push_back(layer.get());
      layers.push_back(std::move(layer));
    }
    std::atomic<int32_t> done{0}, total{0};
    LoadMapObjects(pointers, 30, done, total);
    return layers;
  }

  static std::unique_ptr<TempFolder> folder_;
  static SampleSummary summary_;
};

std::unique_ptr<TempFolder> SampleTest::folder_;
SampleSummary SampleTest::summary_;

// Keys are bare file names, so the contents of two different folders can be compared directly.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    out[e.path().filename().string()] = ReadBackFile(e.path().string());
  return out;
}

// Returns what stands between the first opening text at or after the start position and the
// closing text that follows it, or an empty string if there is no opening text. For "<km>12</km>"
// the opening is at 0 and the close at 6, so 6 - 0 - 4 = 2 characters are taken from position 4:
// "12".
std::string Between(const std::string& text, const std::string& open, const std::string& close, size_t from = 0) {
  const size_t a = text.find(open, from);
  if (a == std::string::npos) return {};
  const size_t b = text.find(close, a + open.size());
  return text.substr(a + open.size(), b - a - open.size());
}

TEST(SampleDeterminism, SameSeedSameBytesOtherSeedOtherMap) {
  TempFolder a, b, c;
  WriteSample(Options(a.Path(), 9));
  WriteSample(Options(b.Path(), 9));
  WriteSample(Options(c.Path(), 10));
  const auto bytesA = FolderBytes(a.Path()), bytesB = FolderBytes(b.Path()), bytesC = FolderBytes(c.Path());
  // Without a lower bound on the number of files, the comparisons below would also succeed on
  // empty folders.
  ASSERT_GT(bytesA.size(), 80u);
  // Comparing the maps covers the file names as well as the contents, so a file present in one
  // folder only is noticed. The loop after it tells which file differs.
  EXPECT_TRUE(bytesA == bytesB);
  for (const auto& [name, content] : bytesA) EXPECT_EQ(content, bytesB.at(name)) << name;
  for (const char* name : {"MELVOMapData.s7", "MELVOMapData.c3", "ne_10m_admin_1_states_provinces.shp", kSampleGpsName})
    EXPECT_NE(bytesA.at(name), bytesC.at(name)) << name;
}

TEST_F(SampleTest, EveryLayerAndListHasContent) {
  ASSERT_EQ(summary_.Layers.size(), kObjectLayerFileNumbers.size());
  for (const LayerSummary& l : summary_.Layers) EXPECT_GT(l.Objects, 0) << "layer " << l.FileNumber;
  for (size_t k = 0; k < 8; ++k) EXPECT_GT(summary_.Places[k], 0u) << "place list " << k;
  for (size_t k = 0; k < 3; ++k) EXPECT_GT(summary_.Symbols[k], 0u) << "symbol list " << k;
  EXPECT_GE(summary_.States, 6u);
  EXPECT_GE(summary_.BorderPieces, 2u);
  // Central European latitudes and longitudes.
  EXPECT_GT(summary_.Bounds.MinLat, 480000000);
  // Coordinates are whole numbers of 10^-7 degree: 520000000 is 52 degrees north, and the box
  // checked here runs from 48 to 52 north and from 8 to 13 east.
  EXPECT_LT(summary_.Bounds.MaxLat, 520000000);
  EXPECT_GT(summary_.Bounds.MinLon, 80000000);
  EXPECT_LT(summary_.Bounds.MaxLon, 130000000);
}

// The names of all layers are joined first, so each form has to turn up only once somewhere in the
// set, not in every layer.
TEST_F(SampleTest, NamesComeInAllThreeStoredForms) {
  std::string names;
  for (int n : kObjectLayerFileNumbers) names += ReadBackFile(File("wn" + std::to_string(n)));
  bool latin1 = false, utf8 = false;
  // Writing the bound as i + 1 < size leaves a next byte to look at and also holds for an empty
  // string, where size - 1 would wrap around.
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    const auto b = static_cast<unsigned char>(names[i]), next = static_cast<unsigned char>(names[i + 1]);
    // These four bytes are ä, ö, ü and ß in Latin-1. In UTF-8 none of them can be followed by a
    // byte below 0x80, so the pair proves a single-byte letter: E4 72 is "är" in Latin-1 only.
    latin1 = latin1 || ((b == 0xE4 || b == 0xF6 || b == 0xFC || b == 0xDF) && next < 0x80);
    // C3 followed by a byte from 80 to BF is a two-byte UTF-8 letter, such as C3 A4 for ä.
    utf8 = utf8 || (b == 0xC3 && next >= 0x80 && next < 0xC0);
  }
  EXPECT_TRUE(latin1);
  EXPECT_TRUE(utf8);
  EXPECT_TRUE(names.find("&amp;") != std::string::npos || names.find("&apos;") != std::string::npos ||
              names.find("&quot;") != std::string::npos);
  // Every names line carries its display name in field 7, followed by a TAB.
  for (const std::string& line : Lines(ReadBackFile(File("wn7")))) {
    // Index 6 is field 7 counted from 1. The TAB that ends it opens one more, empty piece, hence
    // eight pieces and not seven.
    const std::vector<std::string> f = Fields(line);
    ASSERT_EQ(f.size(), 8u) << line;
    EXPECT_FALSE(f[6].empty()) << line;
  }
}

TEST_F(SampleTest, TheViewersReadersFindEveryObjectAndName) {
  const auto layers = LoadedLayers();
  for (size_t i = 0; i < layers.size(); ++i) {
    const MapLayerData& layer = *layers[i];
    // Loaded layers and summary entries are paired by position, so both have to follow the order
    // of kObjectLayerFileNumbers.
    const LayerSummary& written = summary_.Layers[i];
    std::vector<uint8_t> buffer(static_cast<size_t>(kObjectBufferSize));
    int64_t readable = 0, named = 0;
    // The box spans the whole world, 90 degrees south to 90 north and 180 west to 180 east. No
    // record may be filtered out, which is why Examined and Accepted must both equal the number of
    // objects written.
    const IndexScanCounts counts = ForEachIndexRecord(
        layer, {-900000000, -1800000000, 900000000, 1800000000}, [&](const ObjectIndexRecord& r) {
          if (ReadObjectRecord(layer, r, buffer.data(), kObjectBufferSize)) ++readable;
          // The count is tested first, so name lookups stop once 20 names have been found in a
          // layer.
          if (named < 20 && !LookUpObjectName(layer, r.ObjectId).empty()) ++named;
        });
    EXPECT_EQ(counts.Examined, written.Objects) << "layer " << written.FileNumber;
    EXPECT_EQ(counts.Accepted, written.Objects) << "layer " << written.FileNumber;
    EXPECT_EQ(readable, written.Objects) << "layer " << written.FileNumber;
    EXPECT_EQ(layer.IndexParts.size(), static_cast<size_t>(written.Parts)) << "layer " << written.FileNumber;
    // Only a layer whose objects are all named has a predictable count: 7 objects must give 7
    // names, 500 objects give 20 because counting stops there.
    if (written.Named == written.Objects) {
      EXPECT_EQ(named, std::min<int64_t>(20, written.Objects));
    }
  }
  PlainRect64 bounds;
  ASSERT_TRUE(ReadBoundsFile(folder_->Path() + "/" + kMapMarkerName, bounds));
  EXPECT_EQ(bounds.MinLat, summary_.Bounds.MinLat);
  EXPECT_EQ(bounds.MaxLon, summary_.Bounds.MaxLon);
}

TEST_F(SampleTest, PlaceListsCarryNamesClassWordsAndTheSearchOrder) {
  const std::vector<std::string> capitals = Lines(ReadBackFile(File("c0")));
  ASSERT_EQ(capitals.size(), 2u);  // Musterland's and Ranovien's
  EXPECT_EQ(Fields(capitals[0])[8], "city");
  EXPECT_FALSE(Fields(capitals[1])[5].empty()) << "Ranovien's capital has its official name in field 6";
  const std::pair<const char*, const char*> words[] = {{"c2", "town"}, {"c3", "village"}, {"cs1", "suburb"}};
  for (auto [list, word] : words)
    for (const std::string& line : Lines(ReadBackFile(File(list)))) EXPECT_EQ(Fields(line)[8], word) << list;
  // Comparing sets demands that both words occur and that no third one does.
  std::set<std::string> oceanWords;
  for (const std::string& line : Lines(ReadBackFile(File("oceans")))) oceanWords.insert(Fields(line)[8]);
  EXPECT_EQ(oceanWords, (std::set<std::string>{"continent", "ocean"}));
  // The viewer's letter index goes by the search name: the first non-empty
  // of fields 6 to 8, else field 5.
  int previous = 0;
  for (const std::string& line : Lines(ReadBackFile(File("cs")))) {
    const auto fields = Fields(line);
    // The loop runs from field 8 down to field 6 and lets later finds overwrite earlier ones, so
    // the lowest-numbered filled field wins. With field 6 empty, field 7 "Neustadt" and field 8
    // "Altstadt", the name becomes "Altstadt" and then "Neustadt".
    std::string name = fields[4];
    for (size_t f : {7u, 6u, 5u})
      if (!fields[f].empty()) name = fields[f];
    // As an unsigned value, a first byte from 0x80 up sorts after the ASCII letters instead of
    // turning negative.
    const auto first = static_cast<unsigned char>(name[0]);
    // Only a to z are folded to capitals: 'b' (98) becomes 66, the same key as 'B'. Names that
    // share a first letter may stand in any order.
    const int key = first >= 'a' && first <= 'z' ? first - 32 : first;
    EXPECT_GE(key, previous) << line;
    previous = key;
  }
}

// Field 1 of a symbol line is the id of the road object it belongs to. The test looks that object
// up, reads its points and measures how far the symbol's position is from the line they form.
TEST_F(SampleTest, RoadNumbersStandOnTheirRoads) {
  const auto layers = LoadedLayers();
  const char* prefixes[3] = {"AD", "BS", "LR"};  // Musterland's and Ranovien's letters per list
  for (int list = 0; list < 3; ++list) {
    // Counted from the end of the layer order in steps of two: list 0 takes the last layer, list 1
    // the third from the end, list 2 the fifth. Reordering kObjectLayerFileNumbers would make this
    // pick other files.
    const MapLayerData& road =
        *layers[kObjectLayerFileNumbers.size() - 1 - 2 * static_cast<size_t>(list)];  // files 1, 2, 3
    std::map<int64_t, ObjectIndexRecord> records;
    ForEachIndexRecord(road, {-900000000, -1800000000, 900000000, 1800000000},
                       [&](const ObjectIndexRecord& r) { records[r.ObjectId] = r; });
    std::vector<uint8_t> buffer(static_cast<size_t>(kObjectBufferSize));
    for (const std::string& line : Lines(ReadBackFile(File("ss" + std::to_string(list + 1))))) {
      const std::vector<std::string> f = Fields(line);
      ASSERT_EQ(f.size(), 9u);
      // An empty road number fails here too: its element 0 is a NUL character, which is not among
      // the two letters.
      EXPECT_NE(std::string(prefixes[list]).find(f[6][0]), std::string::npos) << line;
      EXPECT_LE(f[6].size(), 7u);
      const auto found = records.find(std::stoll(f[0]));
      ASSERT_NE(found, records.end()) << line;
      ASSERT_TRUE(ReadObjectRecord(road, found->second, buffer.data(), kObjectBufferSize));
      const double lat = std::stod(f[7]), lon = std::stod(f[8]);
      // The start value is larger than any real distance, so a road without a single segment fails
      // the check below.
      double nearest = 1e300;
      for (uint32_t i = 1; i < found->second.PointCount; ++i) {
        const double y0 = ObjectPointLat(buffer.data(), i - 1), x0 = ObjectPointLon(buffer.data(), i - 1);
        const double y1 = ObjectPointLat(buffer.data(), i), x1 = ObjectPointLon(buffer.data(), i);
        const double len2 = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
        // t is the foot of the perpendicular as a share of the segment, held between 0 and 1 so
        // that the nearest point never leaves it. On a segment from (0, 0) to (100, 0), lon 40 and
        // lat 2 give t = 0.4 and distance 2; lon 130 gives 1.3, held at 1, and distance about 30.
        // Two equal points have length 0 and count as one point.
        const double t = len2 > 0 ? std::clamp(((lon - x0) * (x1 - x0) + (lat - y0) * (y1 - y0)) / len2, 0.0, 1.0) : 0;
        nearest = std::min(nearest, std::hypot(lon - x0 - t * (x1 - x0), lat - y0 - t * (y1 - y0)));
      }
      EXPECT_LT(nearest, 3.0) << line;  // [10^-7 degree]
    }
  }
}

// One position of the GPS file. The texts keep their bytes as stored, so a Latin-1 driver name
// stays Latin-1.
struct Wpt {
  int64_t Lat = 0, Lon = 0;  // degrees × 10^7, as the viewer reads them
  std::string Time, Driver, Colour, Km;
};

// Finds the elements by plain text search and keeps the order of the file, which the newest-first
// check needs. Each value is the first match after the start of its element, so every position has
// to carry all the tags read here.
std::vector<Wpt> ReadPositions(const std::string& xml) {
  std::vector<Wpt> out;
  for (size_t at = xml.find("<wpt "); at != std::string::npos; at = xml.find("<wpt ", at + 1)) {
    Wpt w;
    // The cast cuts off the fraction, so a product just below a whole number comes out one unit
    // low. The tolerance of 3 units in GpsPositionsLieOnTheRoads leaves room for that.
    w.Lat = static_cast<int64_t>(std::strtod(Between(xml, "lat=\"", "\"", at).c_str(), nullptr) * 10000000.0);
    w.Lon = static_cast<int64_t>(std::strtod(Between(xml, "lon=\"", "\"", at).c_str(), nullptr) * 10000000.0);
    w.Time = Between(xml, "<name>", "</name>", at);
    w.Driver = Between(xml, "<driver>", "</driver>", at);
    w.Colour = Between(xml, "<color>", "</color>", at);
    w.Km = Between(xml, "<km>", "</km>", at);
    out.push_back(w);
  }
  return out;
}

// "dd.mm.yyyy hh:mm:ss" as "yyyymmddhhmmss", which sorts by time.
std::string Sortable(const std::string& t) { return t.substr(6, 4) + t.substr(3, 2) + t.substr(0, 2) + t.substr(11); }

TEST_F(SampleTest, GpsFileLooksLikeTheTachographExport) {
  const std::string xml = ReadBackFile(summary_.GpsFile);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"", 0), 0u);
  const std::vector<Wpt> positions = ReadPositions(xml);
  ASSERT_EQ(positions.size(), summary_.GpsPositions);
  ASSERT_GT(positions.size(), 100u);
  std::set<std::string> days, drivers;
  for (size_t i = 0; i < positions.size(); ++i) {
    const Wpt& p = positions[i];
    // Sortable cuts the text at fixed positions, so the length has to be right before it is used.
    // Asserting stops the test before a short text can make substr throw.
    ASSERT_EQ(p.Time.size(), 19u) << p.Time;
    days.insert(p.Time.substr(0, 10));
    drivers.insert(p.Driver);
    // For example, opaque red, 0xFFFF0000, is -65536 as a signed 32-bit number.
    EXPECT_EQ(p.Colour[0], '-') << "ARGB colours with the top bit set are negative decimals";
    if (i == 0) continue;
    // Dates as stored do not sort as text: "01.04.2025" comes before "31.03.2025". Sortable puts
    // the year first, and equal times are allowed.
    EXPECT_LE(Sortable(p.Time), Sortable(positions[i - 1].Time)) << "newest first, at " << i;
    EXPECT_LE(std::stoll(p.Km), std::stoll(positions[i - 1].Km)) << "odometer falls along the list, at " << i;
  }
  EXPECT_EQ(days.size(), 12u);  // two weeks without Sundays
  EXPECT_TRUE(drivers.count("J\xFCrgen M\xFCller")) << "a driver stored with single Latin-1 bytes";
  EXPECT_TRUE(drivers.count("")) << "a day without a recorded driver";
  // The empty name counts as one of the five, so four drivers are named.
  EXPECT_EQ(drivers.size(), 5u);
  EXPECT_NE(xml.find("<upt "), std::string::npos);
  EXPECT_NE(xml.find("&amp;"), std::string::npos);
}

// Every position is compared only with the road segments in its own grid cell, which avoids
// measuring each one against the whole network.
TEST_F(SampleTest, GpsPositionsLieOnTheRoads) {
  const auto layers = LoadedLayers();
  // Segments of the road layers 1 to 6, bucketed in cells of 0.01 degree.
  constexpr int64_t kCell = 100000;
  // The key is the longitude cell, then the latitude cell. A segment is stored as lon, lat of its
  // start and lon, lat of its end.
  std::map<std::pair<int64_t, int64_t>, std::vector<std::array<double, 4>>> cells;
  std::vector<uint8_t> buffer(static_cast<size_t>(kObjectBufferSize));
  for (const auto& layer : layers) {
    // The file number is what follows the last ".s" of the path. Searching from the end keeps a
    // folder name containing ".s" from being mistaken for it.
    const int file = std::stoi(layer->ObjectsFile.substr(layer->ObjectsFile.rfind(".s") + 2));
    if (file < 1 || file > 6) continue;
    ForEachIndexRecord(*layer, {-900000000, -1800000000, 900000000, 1800000000}, [&](const ObjectIndexRecord& r) {
      // A failed ASSERT leaves only this lambda: the record is skipped and the failure noted,
      // while the scan goes on.
      ASSERT_TRUE(ReadObjectRecord(*layer, r, buffer.data(), kObjectBufferSize));
      for (uint32_t i = 1; i < r.PointCount; ++i) {
        const std::array<double, 4> s = {
            double(ObjectPointLon(buffer.data(), i - 1)), double(ObjectPointLat(buffer.data(), i - 1)),
            double(ObjectPointLon(buffer.data(), i)), double(ObjectPointLat(buffer.data(), i))};
        // The segment goes into every cell its bounding box touches, because a position looks in
        // one cell only. Longitudes 113190000 to 113210000 fall in cells 1131 and 1132, so the
        // segment is entered in both.
        for (int64_t cx = int64_t(std::min(s[0], s[2])) / kCell; cx <= int64_t(std::max(s[0], s[2])) / kCell; ++cx)
          for (int64_t cy = int64_t(std::min(s[1], s[3])) / kCell; cy <= int64_t(std::max(s[1], s[3])) / kCell; ++cy)
            cells[{cx, cy}].push_back(s);
      }
    });
  }
  for (const Wpt& p : ReadPositions(ReadBackFile(summary_.GpsFile))) {
    double nearest = 1e300;
    // Looking up a cell without roads creates an empty list. The distance then stays at 1e300 and
    // the position fails the check.
    for (const auto& s : cells[{p.Lon / kCell, p.Lat / kCell}]) {
      const double dx = s[2] - s[0], dy = s[3] - s[1], len2 = dx * dx + dy * dy;
      const double t = len2 > 0 ? std::clamp(((p.Lon - s[0]) * dx + (p.Lat - s[1]) * dy) / len2, 0.0, 1.0) : 0;
      nearest = std::min(nearest, std::hypot(p.Lon - s[0] - t * dx, p.Lat - s[1] - t * dy));
    }
    EXPECT_LT(nearest, 3.0) << p.Time;  // [10^-7 degree], about a centimetre
  }
}

// Roads that reach a city from about the same direction share one street
// into its centre: a city is not crossed by a bundle of nearly straight
// roads that all meet in its middle.
TEST(SampleRoads, FewRoadsMeetInTheMiddleOfACity) {
  TempFolder folder;
  SampleOptions options = Options(folder.Path(), 1);
  // Replaces the 0.01 set by Options; the test needs at least three capitals and cities to say
  // anything.
  options.Scale = 2;
  WriteSample(options);
  // Centres of the capitals and cities: fields 2 and 3 of their lists.
  std::map<std::pair<int32_t, int32_t>, int> ends;
  for (const char* list : {"c0", "c1"}) {
    for (const std::string& line : Lines(ReadBackFile(folder / (std::string("MELVOMapData.") + list)))) {
      const std::vector<std::string> f = Fields(line);
      ASSERT_GE(f.size(), 3u) << line;
      // The key is latitude, then longitude, the order in which the object records store a point.
      // The lookup further down needs exact equality of both.
      ends[{std::stoi(f[1]), std::stoi(f[2])}] = 0;
    }
  }
  ASSERT_GE(ends.size(), 3u);
  // Object records: id (8 bytes), point count (4), class (4), then latitude
  // and longitude (4 bytes each) per point.
  for (int file = 1; file <= 6; ++file) {
    const std::string bytes = ReadBackFile(folder / ("MELVOMapData.s" + std::to_string(file)));
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at + 16 <= bytes.size();) {
      const uint32_t count = platform::LoadLeU32(p + at + 8);
      // With at least two points, count - 1 cannot wrap around and the first and last point are
      // different entries.
      ASSERT_GE(count, 2u);
      // Widening count to size_t before multiplying keeps a large value from overflowing 32 bits,
      // and the check comes before any point is read.
      ASSERT_LE(at + 16 + 8 * size_t{count}, bytes.size());
      // Only the two end points count. With 3 points these are entries 0 and 2, at bytes 16 and 32
      // of the record. A road that merely passes through a centre is not counted, and one that
      // starts and ends there counts twice.
      for (uint32_t i : {0u, count - 1}) {
        const auto it = ends.find({platform::LoadLeI32(p + at + 16 + 8 * i), platform::LoadLeI32(p + at + 20 + 8 * i)});
        if (it != ends.end()) ++it->second;
      }
      // The next record follows directly: a road of 3 points takes 16 + 24 = 40 bytes.
      at += 16 + 8 * size_t{count};
    }
  }
  for (const auto& [centre, roads] : ends) {
    EXPECT_LE(roads, 8) << centre.first << " " << centre.second;
  }
}

// Past the densest land a larger scale makes more land, not denser land: at
// density 1 a scale-4 set is the scale-1 land's character over four times
// the area, while by default it is the same land four times as dense.
TEST(SampleDensity, BeyondTheDensestLandTheLandGrowsWider) {
  struct Made {
    SampleSummary summary;
    int64_t objects = 0;
    double height = 0, width = 0;  // [degrees] of the bounds
  };
  // Seed 1 is the same for all three sets, so only scale and density can account for the
  // differences measured below.
  const auto make = [](const std::string& folder, double scale, double maxDensity) {
    SampleOptions options = Options(folder, 1);
    options.Scale = scale;
    options.MaxDensity = maxDensity;
    Made m;
    m.summary = WriteSample(options);
    for (const LayerSummary& l : m.summary.Layers) m.objects += l.Objects;
    m.height = static_cast<double>(m.summary.Bounds.MaxLat - m.summary.Bounds.MinLat) / 1e7;
    m.width = static_cast<double>(m.summary.Bounds.MaxLon - m.summary.Bounds.MinLon) / 1e7;
    return m;
  };
  TempFolder one, dense, wide;
  const Made base = make(one.Path(), 1, kDefaultMaxDensity);
  const Made denser = make(dense.Path(), 4, kDefaultMaxDensity);
  const Made wider = make(wide.Path(), 4, 1);
  EXPECT_NEAR(denser.height / base.height, 1.0, 0.05);
  EXPECT_NEAR(denser.width / base.width, 1.0, 0.05);
  // Four times the area at the same character means twice the height and twice the width.
  EXPECT_NEAR(wider.height / base.height, 2.0, 0.2);
  EXPECT_NEAR(wider.width / base.width, 2.0, 0.2);
  // About as many objects per square degree as at scale 1, a quarter of the dense set's.
  const double perArea = static_cast<double>(base.objects) / (base.height * base.width);
  const double widePerArea = static_cast<double>(wider.objects) / (wider.height * wider.width);
  const double densePerArea = static_cast<double>(denser.objects) / (denser.height * denser.width);
  EXPECT_NEAR(widePerArea / perArea, 1.0, 0.3);
  // The ideal ratio is 4, as the same land holds four times the objects; the bound of 2.5 leaves
  // room for counts that do not grow in step.
  EXPECT_GT(densePerArea / widePerArea, 2.5);
  EXPECT_GT(wider.summary.Settlements, 3 * base.summary.Settlements);
  EXPECT_EQ(RunMapsetTool("check '" + wide.Path() + "'"), 0);
  // The option on the command line writes what the library writes.
  TempFolder again;
  // No seed is given, so the command has to fall back to seed 1, the one used for the wide set,
  // for the bytes to match.
  EXPECT_EQ(RunMapsetTool("sample --out '" + again.Path() + "' --scale 4 --density 1"), 0);
  EXPECT_EQ(ReadBackFile(again / "MELVOMapData.s7"), ReadBackFile(wide / "MELVOMapData.s7"));
}

// Day 0 is 3 March 2025 and the second argument counts seconds from midnight: 86399 is the last
// second of a day. Day 28 is still in March, day 29 is the first of April, and day 304 crosses
// into the next year.
TEST(SampleTime, DaysRunOverMonthEnds) {
  EXPECT_EQ(TourTimeText(0, 6 * 3600 + 5 * 60 + 7), "03.03.2025 06:05:07");
  EXPECT_EQ(TourTimeText(28, 0), "31.03.2025 00:00:00");
  EXPECT_EQ(TourTimeText(29, 86399), "01.04.2025 23:59:59");
  EXPECT_EQ(TourTimeText(304, 0), "01.01.2026 00:00:00");
}

// Checks the exit codes along with the output: 0 for success, 1 when the check finds no consistent
// set, 2 for arguments the tool does not accept.
TEST_F(SampleTest, CommandLine) {
  std::string out;
  EXPECT_EQ(RunMapsetTool("", &out), 2);
  EXPECT_NE(out.find("usage: quorvane-mapset"), std::string::npos);
  const char* bad[] = {"frobnicate",
                       "sample",
                       "sample --out",
                       "sample --out x --scale 0",
                       "sample --out x --scale 1001",
                       "sample --out x --scale abc",
                       "sample --out x --seed -1",
                       "sample --out x --density 0",
                       "sample --out x --density many",
                       "sample --out x --colour red",
                       "check",
                       "check a b"};
  for (const char* args : bad) EXPECT_EQ(RunMapsetTool(args), 2) << args;
  EXPECT_EQ(RunMapsetTool("--help", &out), 0);

  EXPECT_EQ(RunMapsetTool("check '" + folder_->Path() + "'", &out), 0);
  EXPECT_NE(out.find("the map set is consistent"), std::string::npos);
  // The arguments are well formed here, so a folder that does not exist gives 1 like a failed
  // check, not 2.
  EXPECT_EQ(RunMapsetTool("check '" + folder_->Path() + "/nowhere'", &out), 1);

  // The command writes what the library writes.
  TempFolder other;
  EXPECT_EQ(RunMapsetTool("sample --out '" + other.Path() + "' --seed 5 --scale 0.01", &out), 0) << out;
  EXPECT_EQ(ReadBackFile(other / "MELVOMapData.s7"), ReadBackFile(File("s7")));
  EXPECT_EQ(ReadBackFile(other / kSampleGpsName), ReadBackFile(summary_.GpsFile));
  // A damaged copy fails the check.
  WriteWholeFile(other / "MELVOMapData.bounds", "short");
  EXPECT_EQ(RunMapsetTool("check '" + other.Path() + "'", &out), 1);
  EXPECT_NE(out.find("NOT consistent"), std::string::npos);
}

// GDAL's shapefile reader, when the machine has it (Debian package gdal-bin).
TEST_F(SampleTest, OgrinfoOpensTheShapefiles) {
  // Without the tool the test is skipped and does not fail, so the suite also runs on machines
  // that lack GDAL.
  if (std::system("command -v ogrinfo > /dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo is not installed";
  const std::pair<std::string, std::string> files[] = {
      {"ne_10m_admin_1_states_provinces.shp", "Geometry: Polygon"},
      {"ne_10m_admin_0_boundary_lines_land.shp", "Geometry: Line String"}};
  // Runs parallel to the list of files: states for the polygons, border pieces for the lines.
  const size_t counts[] = {summary_.States, summary_.BorderPieces};
  for (int k = 0; k < 2; ++k) {
    std::string out;
    // The options open the file read-only and print a summary of all layers without the single
    // features. The quotes keep a folder name with spaces in one piece for the shell.
    ASSERT_EQ(RunCommand("ogrinfo -ro -al -so '" + folder_->Path() + "/" + files[k].first + "'", &out), 0) << out;
    EXPECT_NE(out.find(files[k].second), std::string::npos) << out;
    EXPECT_NE(out.find("Feature Count: " + std::to_string(counts[k])), std::string::npos) << out;
    // An exit code of 0 does not rule out complaints about the file, so the output is searched for
    // them as well.
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace mapset
