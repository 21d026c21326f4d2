// The writers' bytes against layouts worked out by hand: an index record and
// its object record, a names line and its index entry, a shapefile header
// with one polyline record, a GPS position, place and symbol lines.
#include "mapdata/object_index.h"
#include "platform/byte_order.h"
#include "tests/support/temp_folder.h"
#include "tools/mapset/writer/gps_file_writer.h"
#include "tools/mapset/writer/name_encoding.h"
#include "tools/mapset/writer/object_layer_writer.h"
#include "tools/mapset/writer/output_file.h"
#include "tools/mapset/writer/shapefile_writer.h"
#include "tools/mapset/writer/side_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace mapset {
namespace {

// Nested groups let an expected layout be written one field per group; they are joined in order
// with nothing between them, so a group has no meaning of its own. Each value is cast to one byte,
// so 0xE0 becomes the byte E0 even where char is signed, and zero bytes are kept because they are
// pushed one by one rather than read from a C string.
std::string Bytes(std::initializer_list<std::initializer_list<int>> groups) {
  std::string out;
  for (const auto& group : groups)
    for (int b : group) out.push_back(static_cast<char>(b));
  return out;
}

// Little-endian doubles, worked out from sign, exponent and mantissa.
const std::initializer_list<int> k10_5 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x25, 0x40};   // 1.3125 × 2^3
// Worked through for 50.25: the exponent 5 is stored as 5 + 1023 = 0x404 and the fraction
// 0.5703125 as hex 92 followed by zeros, which gives 40 49 20 00 and so on, turned round for
// little-endian.
const std::initializer_list<int> k50_25 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x49, 0x40};  // 1.5703125 × 2^5
const std::initializer_list<int> k11_0 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x26, 0x40};   // 1.375 × 2^3
const std::initializer_list<int> k50_75 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x49, 0x40};  // 1.5859375 × 2^5
// Serves as a zero 64-bit offset and as the Z and M ranges of a shapefile header, which are zero
// for shapes without those values.
const std::initializer_list<int> kZero8 = {0, 0, 0, 0, 0, 0, 0, 0};

TEST(WriterLayout, IndexRecordObjectRecordNamesLineAndEntry) {
  TempFolder dir;
  // The base ends in a dot; each file name is this base, a suffix such as si, s, wn or wni, and
  // the class number.
  const std::string base = dir.Path() + "/MELVOMapData.";
  ObjectIdSource ids(0);
  ObjectLayerWriter layer(base, 7, ids);
  // Latitude falls while longitude rises, so the box takes its minimum latitude from the second
  // point and its minimum longitude from the first. A writer that copied the first and last point
  // as the box would fail here.
  const GeoPoint points[] = {{501234567, 101234567}, {501234000, 101240000}};
  ObjectName name;
  name.Kind = "residential";
  // The literal is split because e is a hex digit: written in one piece, the escape would read on
  // as 9Fe.
  name.Name =
      "Lindenstra\xC3\x9F"
      "e";
  name.Display = name.Name;
  // The id is above 32 bits, with 1 in its upper half and 2 in its lower half, so a writer that
  // shortened it would show in every file below.
  EXPECT_EQ(layer.AddWithId(0x100000002, points, name), 0x100000002);
  const LayerSummary summary = layer.Finish();
  EXPECT_EQ(summary.Objects, 1);
  EXPECT_EQ(summary.Parts, 0);

  // One index record takes 40 bytes: id at 0, point count at 8, class at 12, the box at 16 to 31
  // and the data offset at 32. The later tests read fields at these same offsets.
  EXPECT_EQ(ReadBackFile(base + "si7"),
            Bytes({{0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},  // ObjectId 4,294,967,298
                   {0x02, 0x00, 0x00, 0x00},                          // PointCount
                   {0x07, 0x00, 0x00, 0x00},                          // reserved: the class
                   {0x50, 0x39, 0xE0, 0x1D},                          // MinLat 501,234,000
                   {0x87, 0xB7, 0x08, 0x06},                          // MinLon 101,234,567
                   {0x87, 0x3B, 0xE0, 0x1D},                          // MaxLat 501,234,567
                   {0xC0, 0xCC, 0x08, 0x06},                          // MaxLon 101,240,000
                   {0, 0, 0, 0, 0, 0, 0, 0}}));                       // DataOffset 0
  // A 16-byte header is followed by 8 bytes a point, 32 bytes here. The points keep the order in
  // which they were given.
  EXPECT_EQ(ReadBackFile(base + "s7"), Bytes({{0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},  // header: id,
                                              {0x02, 0x00, 0x00, 0x00},                          // point count,
                                              {0x07, 0x00, 0x00, 0x00},                          // class
                                              {0x87, 0x3B, 0xE0, 0x1D, 0x87, 0xB7, 0x08, 0x06},  // latitude, longitude
                                              {0x50, 0x39, 0xE0, 0x1D, 0xC0, 0xCC, 0x08, 0x06}}));
  // Eight tab-separated fields. Those left unset stay as empty fields, so the ones after them keep
  // their position.
  EXPECT_EQ(ReadBackFile(base + "wn7"),
            "4294967298\t7\tresidential\t\tLindenstra\xC3\x9F"
            "e\t\tLindenstra\xC3\x9F"
            "e\t\n");
  // An entry is 16 bytes: the id, then the byte offset of its line in the names file, which is 0
  // for the first line.
  EXPECT_EQ(ReadBackFile(base + "wni7"), Bytes({{0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, kZero8}));
}

// Five file numbers, 12 to 56 in steps of 11, take the style classes 33 to 37, so file 23 is
// styled as class 34. The last three rows show that other files keep their own number.
TEST(WriterLayout, LinkRoadFilesHoldTheirOwnClass) {
  const std::pair<int, int> rows[] = {{12, 33}, {23, 34}, {34, 35}, {45, 36}, {56, 37}, {1, 1}, {7, 7}, {73, 73}};
  for (auto [file, styleClass] : rows) EXPECT_EQ(StyleClassOfFile(file), styleClass) << "file " << file;
}

TEST(WriterLayout, NamesIndexIsSortedWhenIdsComeOutOfOrder) {
  TempFolder dir;
  const std::string base = dir.Path() + "/MELVOMapData.";
  ObjectIdSource ids(100);
  ObjectLayerWriter layer(base, 5, ids);
  const GeoPoint line[] = {{1, 1}, {2, 2}};
  // The order 30, 10, 20 is neither rising nor falling, so reversing the entries would not be
  // enough to pass.
  for (int64_t id : {30, 10, 20}) layer.AddWithId(id, line, {"", "", "", "", "Weg " + std::to_string(id)});
  layer.Finish();
  const std::string index = ReadBackFile(base + "wni5");
  const std::string names = ReadBackFile(base + "wn5");
  // Three entries of 16 bytes. The check has to stop the test on failure, because the loop reads
  // through raw pointers and would run past a shorter file.
  ASSERT_EQ(index.size(), 48u);
  for (int k = 0; k < 3; ++k) {
    const auto* e = reinterpret_cast<const unsigned char*>(index.data()) + 16 * k;
    const int64_t id = platform::LoadLeI64(e), offset = platform::LoadLeI64(e + 8);
    EXPECT_EQ(id, 10 * (k + 1));
    // The tab is compared along with the digits: for id 10 the three bytes "10" and tab must stand
    // at the offset, so a line of id 100 would not pass. The order of the lines in the names file
    // itself is left open.
    EXPECT_EQ(names.compare(static_cast<size_t>(offset), std::to_string(id).size() + 1, std::to_string(id) + "\t"), 0)
        << "entry " << k << " points at the line of id " << id;
  }
}

TEST(WriterLayout, ObjectsBeyondTheReadLimitAreCutIntoPiecesThatMeet) {
  TempFolder dir;
  const std::string base = dir.Path() + "/MELVOMapData.";
  ObjectIdSource ids(1);
  ObjectLayerWriter layer(base, 69, ids);
  std::vector<GeoPoint> river;
  river.reserve(70000);
  // Latitude grows by one a point, so a piece's minimum latitude tells at which point it begins.
  for (int i = 0; i < 70000; ++i) river.push_back({500000000 + i, 100000000 + 2 * i});
  // For an object that gets cut, Add returns the id of the first piece.
  EXPECT_EQ(layer.Add(river, {}), 1);
  const LayerSummary summary = layer.Finish();
  // Stops the test when there is no second record, since the reads at offset 40 below depend on
  // it.
  ASSERT_EQ(summary.Objects, 2);
  EXPECT_EQ(summary.Points, 70001);  // the cut point belongs to both pieces
  const std::string index = ReadBackFile(base + "si69");
  const auto* r = reinterpret_cast<const unsigned char*>(index.data());
  // The first piece is filled to the limit. With a limit of L it holds points 0 to L - 1; the
  // second begins again at L - 1 and holds the remaining 70,000 - L + 1.
  EXPECT_EQ(platform::LoadLeU32(r + 8), kMaxPointsPerObject);
  EXPECT_EQ(platform::LoadLeU32(r + 40 + 8), 70000u - kMaxPointsPerObject + 1);
  EXPECT_EQ(platform::LoadLeI64(r + 40), 2);  // the second piece drew the next id
  // Offset 16 is the minimum latitude, here that of the second piece's first point. It has to be
  // point L - 1, the last of the first piece; starting at point L would leave a gap in the drawn
  // line.
  EXPECT_EQ(platform::LoadLeI32(r + 40 + 16), 500000000 + static_cast<int32_t>(kMaxPointsPerObject) - 1);
}

TEST(WriterLayout, ObjectsOfFewerThanTwoPointsAreDropped) {
  TempFolder dir;
  ObjectIdSource ids(1);
  ObjectLayerWriter layer(dir.Path() + "/MELVOMapData.", 7, ids);
  const GeoPoint one[] = {{5, 5}};
  EXPECT_EQ(layer.Add(one, {}), -1);
  EXPECT_EQ(layer.Finish().Dropped, 1);
  // A dropped object is counted but uses up no id, so the next object still gets 1.
  EXPECT_EQ(ids.Peek(), 1);
}

TEST(WriterLayout, SplitIndexKeepsEveryRecordInsideItsPartsBand) {
  TempFolder dir;
  const std::string base = dir.Path() + "/MELVOMapData.";
  ObjectIdSource ids(1);
  // The second number is the size of a part: ten records at three a part round up to four parts.
  ObjectLayerWriter layer(base, 7, ids, SplitPolicy{4, 3});
  // Ten short streets from west to east, the fifth one long enough to reach into its neighbours' bands.
  for (int i = 0; i < 10; ++i) {
    const int32_t west = 100000000 + i * 100000;
    // The fifth street runs from 100,400,000 to 100,750,000, past the western ends of the next
    // three streets. A band made from the western ends alone would be too narrow for it.
    const int32_t east = i == 4 ? west + 350000 : west + 50000;
    const GeoPoint street[] = {{500000000, west}, {500001000, east}};
    layer.Add(street, {});
  }
  const LayerSummary summary = layer.Finish();
  ASSERT_EQ(summary.Parts, 4);  // ten records, three a part
  EXPECT_FALSE(std::filesystem::exists(base + "si7")) << "the whole index is not kept beside its parts";
  const std::string list = ReadBackFile(base + "si7p");
  // The list holds 8 bytes a part: the smallest and the largest longitude as 32-bit numbers.
  ASSERT_EQ(list.size(), 32u);
  int records = 0;
  for (int p = 0; p < 4; ++p) {
    const auto* entry = reinterpret_cast<const unsigned char*>(list.data()) + 8 * p;
    const int32_t minLon = platform::LoadLeI32(entry), maxLon = platform::LoadLeI32(entry + 4);
    // Part files carry a letter after the list's name, beginning with si7pa.
    const std::string part = ReadBackFile(base + "si7p" + static_cast<char>('a' + p));
    ASSERT_EQ(part.size() % 40, 0u);
    // The record count runs on across the parts, while the position starts again in each file.
    for (size_t at = 0; at < part.size(); at += 40, ++records) {
      const auto* r = reinterpret_cast<const unsigned char*>(part.data()) + at;
      // Offsets 20 and 28 are the record's minimum and maximum longitude. Both ends must lie in
      // the band, so that a reader may skip a part by its band without missing a street that
      // reaches into the view.
      EXPECT_GE(platform::LoadLeI32(r + 20), minLon) << "part " << p;
      EXPECT_LE(platform::LoadLeI32(r + 28), maxLon) << "part " << p;
    }
  }
  // A street belongs to one part even when it crosses several bands; a copy in each would raise
  // this total.
  EXPECT_EQ(records, 10);
}

TEST(WriterLayout, SplitIndexKeepsNeighboursOnTheMapInNeighbouringRecords) {
  TempFolder dir;
  const std::string base = dir.Path() + "/MELVOMapData.";
  ObjectIdSource ids(1);
  // 20,000 records at 8,192 a part round up to the three parts expected below.
  ObjectLayerWriter layer(base, 7, ids, SplitPolicy{4096, 8192});
  // 20,000 short streets at random over 10° × 5°, written in random order.
  uint64_t state = 7;
  // A generator with a fixed seed gives the same streets on every run. The multiplication wraps in
  // unsigned 64-bit arithmetic, which is well defined, and the shift takes the upper 31 bits
  // because the low bits of such a generator repeat in short cycles.
  auto next = [&state](int32_t range) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int32_t>((state >> 33) % static_cast<uint64_t>(range));
  };
  constexpr int kStreets = 20000;
  for (int i = 0; i < kStreets; ++i) {
    // The two draws are separate initialisers, so latitude is drawn first under any compiler; as
    // arguments of one call their order would be open.
    const int32_t lat = 480000000 + next(50000000), lon = 80000000 + next(100000000);
    const GeoPoint street[] = {{lat, lon}, {lat + 2000, lon + 3000}};
    layer.Add(street, {});
  }
  const LayerSummary summary = layer.Finish();
  ASSERT_EQ(summary.Parts, 3);

  std::vector<int64_t> seen;
  for (int p = 0; p < summary.Parts; ++p) {
    const std::string part = ReadBackFile(base + "si7p" + static_cast<char>('a' + p));
    const auto* bytes = reinterpret_cast<const uint8_t*>(part.data());
    for (size_t at = 0; at < part.size(); at += kIndexRecordBytes) seen.push_back(platform::LoadLeI64(bytes + at));
    // The viewer's boxes over runs of records: in map order they cover a
    // small share of the part's box (in written order each would cover
    // nearly all of it).
    const std::vector<IndexBlockBox> blocks = SummariseIndexBlocks(bytes, static_cast<int64_t>(part.size()));
    // Also guards the sums below: without blocks the whole box would keep its starting values, its
    // subtraction would overflow and the share would be divided by zero.
    ASSERT_GT(blocks.size(), 10u);
    // The box starts inside out, so the first block replaces all four sides.
    IndexBlockBox whole{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    double blockArea = 0;
    for (const IndexBlockBox& b : blocks) {
      whole = {std::min(whole.MinLat, b.MinLat), std::min(whole.MinLon, b.MinLon), std::max(whole.MaxLat, b.MaxLat),
               std::max(whole.MaxLon, b.MaxLon)};
      // The sides fit 32 bits but their product does not, hence the conversion before multiplying:
      // 50,000,000 by 30,000,000 is already 1.5 × 10^15.
      blockArea += static_cast<double>(b.MaxLat - b.MinLat) * static_cast<double>(b.MaxLon - b.MinLon);
    }
    const double partArea = static_cast<double>(whole.MaxLat - whole.MinLat) *
                            static_cast<double>(whole.MaxLon - whole.MinLon);
    // This is the mean share of the part's box that one block covers. Blocks that each covered a
    // sixteenth of it would give 0.0625.
    EXPECT_LT(blockArea / (partArea * static_cast<double>(blocks.size())), 0.2) << "part " << p;
  }
  // Every record once, none lost or doubled by the reordering.
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), static_cast<size_t>(kStreets));
  // The id source began at 1 and each street took one id, so after sorting position i must hold i
  // + 1.
  for (int i = 0; i < kStreets; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], i + 1);
}

TEST(WriterLayout, ShapefileHeaderAndPolylineRecord) {
  ShapeRecord record;
  // A point is x before y, longitude first, unlike the map set's own files, which put latitude
  // first.
  record.Parts.push_back({{{10.5, 50.25}, {11.0, 50.75}}, false});
  const ShapefileBytes files = EncodeShapes(ShapeType::PolyLine, {record});
  // Builds the header shared by both files, which differ in their length field. Only the lowest
  // byte of that field is filled, which is enough up to 255 words.
  const auto header = [](int lengthWords) {
    return Bytes({{0x00, 0x00, 0x27, 0x0A},  // file code 9994, big-endian
                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                  {0, 0, 0, lengthWords},    // file length in 16-bit words, big-endian
                  {0xE8, 0x03, 0x00, 0x00},  // version 1000, little-endian
                  {0x03, 0x00, 0x00, 0x00},  // shape type 3
                  k10_5,
                  k50_25,
                  k11_0,
                  k50_75,  // Xmin Ymin Xmax Ymax
                  kZero8,
                  kZero8,
                  kZero8,
                  kZero8});
  };
  // 100 header bytes, 8 record header bytes and 80 content bytes: 188 bytes, 94 words.
  EXPECT_EQ(files.Shp, header(94) + Bytes({{0x00, 0x00, 0x00, 0x01},  // record number 1, big-endian
                                           {0x00, 0x00, 0x00, 0x28},  // content 40 words, big-endian
                                           {0x03, 0x00, 0x00, 0x00},  // PolyLine
                                           k10_5,
                                           k50_25,
                                           k11_0,
                                           k50_75,
                                           {0x01, 0x00, 0x00, 0x00},  // NumParts
                                           {0x02, 0x00, 0x00, 0x00},  // NumPoints
                                           {0x00, 0x00, 0x00, 0x00},  // part 0 starts at point 0
                                           k10_5,
                                           k50_25,
                                           k11_0,
                                           k50_75}));
  // The index: the same header with its own length (108 bytes, 54 words), then offset 50 words and length 40 words.
  EXPECT_EQ(files.Shx, header(54) + Bytes({{0x00, 0x00, 0x00, 0x32}, {0x00, 0x00, 0x00, 0x28}}));
}

TEST(WriterLayout, PolygonRingsAreClosedAndTurnedByRole) {
  ShapeRecord record;
  // Both rings given counter-clockwise and open.
  record.Parts.push_back({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, false});
  // The flag marks the ring as a hole; the turn a ring is given depends on it.
  record.Parts.push_back({{{1, 1}, {2, 1}, {2, 2}}, true});
  const std::string shp = EncodeShapes(ShapeType::Polygon, {record}).Shp;
  // Skips the 100-byte file header and the 8-byte record header. In the content, the type and box
  // take 36 bytes, then come the part count at 36, the point count at 40 and the part starts from
  // 44.
  const auto* content = reinterpret_cast<const unsigned char*>(shp.data()) + 108;
  // The position of the points depends on this count: two part starts of 4 bytes after offset 44
  // put the first point at 52.
  ASSERT_EQ(platform::LoadLeI32(content + 36), 2);
  ASSERT_EQ(platform::LoadLeI32(content + 40), 9);  // 5 + 4 points after closing
  // The second part start: the hole begins after the five points of the closed outer ring.
  EXPECT_EQ(platform::LoadLeI32(content + 48), 5);
  auto point = [&](int i) {
    return std::make_pair(platform::LoadLeF64(content + 52 + 16 * i), platform::LoadLeF64(content + 60 + 16 * i));
  };
  // Outer ring clockwise: from (0,0) up to (0,4) first.
  EXPECT_EQ(point(0), std::make_pair(0.0, 0.0));
  // The ring is reversed but keeps its first point: (0,0), (0,4), (4,4), (4,0) and again (0,0).
  EXPECT_EQ(point(1), std::make_pair(0.0, 4.0));
  EXPECT_EQ(point(4), std::make_pair(0.0, 0.0));
  // The hole keeps its counter-clockwise turn and is closed.
  EXPECT_EQ(point(5), std::make_pair(1.0, 1.0));
  EXPECT_EQ(point(6), std::make_pair(2.0, 1.0));
  EXPECT_EQ(point(8), std::make_pair(1.0, 1.0));
}

TEST(WriterLayout, AttributeTableHeaderAndRow) {
  ShapeRecord record;
  // Values stand in the order of the fields. Widths count bytes, so this seven-letter name takes 8
  // of its 10 bytes and gets two spaces.
  record.Values = {
      "S\xC3\xBC"
      "dland",
      "7"};
  const std::string dbf = EncodeDbf({{"name", 'C', 10, 0}, {"rank", 'N', 3, 0}}, {record}, {2025, 2, 14});
  // A 32-byte header, two field descriptions of 32 bytes, the end mark of the header, one row of 1
  // + 10 + 3 bytes and the end-of-file byte.
  ASSERT_EQ(dbf.size(), 32u + 64 + 1 + 14 + 1);
  // The year is stored as years since 1900. After the date come the row count 1, the header length
  // 32 + 64 + 1 = 97 and the row length 14.
  EXPECT_EQ(dbf.substr(0, 12), Bytes({{0x03, 125, 2, 14}, {1, 0, 0, 0}, {97, 0}, {14, 0}}));
  // A field name is filled with zeros to 11 bytes, and the type letter follows; the field width
  // stands 16 bytes into the description, at 48.
  EXPECT_EQ(dbf.substr(32, 12), Bytes({{'n', 'a', 'm', 'e', 0, 0, 0, 0, 0, 0, 0, 'C'}}));
  EXPECT_EQ(static_cast<int>(dbf[48]), 10);
  EXPECT_EQ(dbf[96], '\x0D');
  // Text left-aligned and padded to 10 bytes, the number right-aligned in 3.
  EXPECT_EQ(dbf.substr(97),
            " S\xC3\xBC"
            "dland    7\x1A");
}

TEST(WriterLayout, GpsPositionAsTheExporterWritesIt) {
  GpsPosition p;
  p.Lat = 509271000;
  p.Lon = 115892000;
  p.Time = "14.03.2024 08:15:00";
  // The driver's name is already Latin-1 and comes out byte for byte, so conversion has to happen
  // before the record is filled.
  p.Driver = "J\xFCrgen M\xFCller";
  // Colours are written as signed 32-bit numbers: 0xFF30F030 is 4,281,397,296, less 2^32 gives
  // -13,570,000.
  p.Colour = 0xFF30F030;
  p.Km = 123456;
  EXPECT_EQ(FormatGpsPosition(p),
            "  <wpt lat=\"50.9271000\" lon=\"11.5892000\" user=\"0\">\r\n"
            "    <name>14.03.2024 08:15:00</name>\r\n"
            "    <driver>J\xFCrgen M\xFCller</driver>\r\n"
            "    <color>-13570000</color>\r\n"
            "    <km>123456</km>\r\n"
            "  </wpt>\r\n");
  const std::string file = FormatGpsFile({p}, {{509300000, 116000000, "Lager", 0xFF2060C0}});
  // Searching backwards from position 0 can match only at the very start of the text.
  EXPECT_EQ(file.rfind("<?xml ", 0), 0u) << "a declaration line first";
  EXPECT_NE(file.find("  <upt lat=\"50.9300000\" lon=\"11.6000000\" user=\"0\">\r\n    <name>Lager</name>\r\n"),
            std::string::npos);
}

TEST(WriterLayout, GpsDegreesReadBackExactlyAsTheViewerConvertsThem) {
  const std::pair<int32_t, const char*> rows[] = {
      {509271000, "50.9271000"}, {490000040, "49.00000405"},  // seven decimals would read back 490,000,039
      {1, "0.0000001"},          {-1, "-0.0000001"},         {0, "0.0000000"}, {-1234567891, "-123.4567891"}};
  for (auto [value, text] : rows) {
    EXPECT_EQ(FormatGpsDegrees(value), text);
    // The conversion cuts off instead of rounding, so a product just below the whole number loses
    // one unit. The eighth decimal in 49.00000405 lifts the product to about 490,000,040.5, which
    // is cut to the right value.
    EXPECT_EQ(static_cast<int32_t>(std::strtod(text, nullptr) * 10000000.0), value) << text;
  }
  // Which values fall just short depends on how each one rounds in binary, so a run of 2,000
  // neighbours is tried. The assertion stops at the first failure.
  for (int32_t v = 490000000; v < 490002000; ++v)
    ASSERT_EQ(static_cast<int32_t>(std::strtod(FormatGpsDegrees(v).c_str(), nullptr) * 10000000.0), v);
  // With the top bit set the number comes out negative; without it, as in the next line, it stays
  // positive.
  EXPECT_EQ(FormatGpsColour(0xFF0000FF), "-16776961");
  EXPECT_EQ(FormatGpsColour(0x00FF0000), "16711680");
}

TEST(WriterLayout, PlaceAndSymbolLinesHaveNineFields) {
  PlaceRecord place;
  place.Id = 3;
  place.At = {501234567, -967295};
  place.Value = 12500;
  place.DefaultName = "Gr\xFCnfeld";
  place.MinorityName = "Zelen\xC3\xA1";
  place.ClassWord = "town";
  // Unset names remain as empty fields. Latin-1 and UTF-8 bytes can stand in the same line, as
  // each field is written with the bytes it was given.
  EXPECT_EQ(FormatPlaceLine(place), "3\t501234567\t-967295\t12500\tGr\xFCnfeld\t\tZelen\xC3\xA1\t\ttown\n");

  SymbolRecord symbol;
  symbol.Id = 4300000022;
  symbol.Kind = "motorway";
  symbol.SymbolClass = 1;
  symbol.Along = 11000;
  symbol.RoadName = "A 7";
  symbol.Country = "ML";
  symbol.Text = "A 7";
  symbol.At = {501725625, 101749406};
  // Here the position closes the line, whereas a place line has it straight after the id.
  EXPECT_EQ(FormatSymbolLine(symbol), "4300000022\tmotorway\t1\t11000\tA 7\tML\tA 7\t501725625\t101749406\n");

  // Separators inside a field would shift the fields after it.
  place.DefaultName = "A\tB\rC\nD";
  // Each separator becomes one space, and the tabs around the text show that it is still a single
  // field.
  EXPECT_NE(FormatPlaceLine(place).find("\tA B C D\t"), std::string::npos);
  // A field is cut to 1,023 bytes, never inside a UTF-8 sequence.
  place.DefaultName = std::string(1022, 'x') + "\xC3\xBC";
  // The name is 1,024 bytes long. Cutting at 1,023 would leave the first half of the last letter,
  // so the whole letter goes and 1,022 bytes remain.
  const std::string line = FormatPlaceLine(place);
  EXPECT_NE(line.find("\t" + std::string(1022, 'x') + "\t"), std::string::npos);
}

TEST(WriterLayout, BoundsAndInfoFiles) {
  GeoBox box;
  box.Add(GeoPoint{470000000, 55000000});
  box.Add(GeoPoint{550000000, 150000000});
  // South, west, north, east: the same order as the box in an index record.
  EXPECT_EQ(EncodeBounds(box), Bytes({{0x80, 0xA1, 0x03, 0x1C},     // south 470,000,000 = 0x1C03A180
                                      {0xC0, 0x3B, 0x47, 0x03},     // west 55,000,000 = 0x03473BC0
                                      {0x80, 0x55, 0xC8, 0x20},     // north 550,000,000 = 0x20C85580
                                      {0x80, 0xD1, 0xF0, 0x08}}));  // east 150,000,000 = 0x08F0D180
  EXPECT_EQ(FormatInfoFile("Musterland", "2025-02-14"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mapinfo>\n  <name>Musterland</name>\n"
            "  <date>2025-02-14</date>\n</mapinfo>\n");
}

TEST(WriterLayout, NameTextForms) {
  struct Row {
    const char* Utf8;
    TextForm Form;
    const char* Stored;
  };
  // In the Latin-1 form a German letter is converted only when an ASCII character follows it. In
  // the fourth row the first letter stands before another non-ASCII letter and stays UTF-8, while
  // the second stands before e and becomes the single byte DF. Markup characters are escaped in
  // both forms.
  const Row rows[] = {
      {"M\xC3\xBCller & S\xC3\xB6hne", TextForm::Latin1, "M\xFCller &amp; S\xF6hne"},
      {"M\xC3\xBCller & S\xC3\xB6hne", TextForm::Utf8, "M\xC3\xBCller &amp; S\xC3\xB6hne"},
      // A letter at the end, or before another non-ASCII letter, would not read back as Latin-1.
      {"Gro\xC3\x9F", TextForm::Latin1, "Gro\xC3\x9F"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       TextForm::Latin1,
       "Gr\xC3\xBC\xDF"
       "e"},
      // Letters beyond the German ones stay UTF-8 in either form.
      {"\xC4\x8C"
       "ern\xC3\xA1",
       TextForm::Latin1,
       "\xC4\x8C"
       "ern\xC3\xA1"},
      {"Zum Ochs'n \"<>\"", TextForm::Utf8, "Zum Ochs&apos;n &quot;&lt;&gt;&quot;"},
  };
  for (const Row& r : rows) EXPECT_EQ(EncodeMapText(r.Utf8, r.Form), r.Stored) << r.Utf8;
  // This encoder does not look at what follows: the last letter becomes DF, where the map text
  // form keeps two bytes. A character outside Latin-1, here a dash of three bytes, becomes one
  // question mark.
  EXPECT_EQ(EncodeLatin1Text("J\xC3\xBCrgen \xE2\x80\x93 Gro\xC3\x9F"), "J\xFCrgen ? Gro\xDF");
  EXPECT_TRUE(HasLatin1Letter("Gr\xC3\xBCn"));
  // The only non-ASCII letter stands at the end, where the map text form keeps it as UTF-8, so it
  // does not count.
  EXPECT_FALSE(HasLatin1Letter("Gro\xC3\x9F"));
}

}  // namespace
}  // namespace mapset
