// Reading shapefile sets back (what the writer makes, damaged copies of it,
// the real border files) and clipping shapes to a map set's box.
#include "platform/byte_order.h"
#include "tests/support/temp_folder.h"
#include "tools/mapset/import/shape_clip.h"
#include "tools/mapset/import/shape_reader.h"
#include "tools/mapset/writer/byte_order.h"
#include "tools/mapset/writer/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

namespace mapset {

// In the points' own namespace, where comparisons of vectors look for them.
[[maybe_unused]] static bool operator==(const ShapePoint& a, const ShapePoint& b) { return a.X == b.X && a.Y == b.Y; }
[[maybe_unused]] static void PrintTo(const ShapePoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }

namespace {

using Points = std::vector<ShapePoint>;

// Closed rings in the writer's own direction (outer clockwise, holes not),
// so that they come back point for point.
Points Square(double x0, double y0, double x1, double y1, bool clockwise) {
  if (clockwise) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

double TwiceArea(const Points& ring) {
  double sum = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) sum += ring[i].X * ring[i + 1].Y - ring[i + 1].X * ring[i].Y;
  return sum;
}

void SetLeI32(std::string& bytes, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}
void SetLeF64(std::string& bytes, size_t at, double v) {
  std::string le;
  PutLeF64(le, v);
  bytes.replace(at, 8, le);
}

const std::vector<DbfField> kFields = {{"NAME", 'C', 12, 0}, {"POP", 'N', 8, 0}};

// Three polygon records: a square, a square with a hole, and a null shape
// between them, each with a table row.
std::vector<ShapeRecord> SampleRecords() {
  std::vector<ShapeRecord> records(4);
  records[0].Parts = {{Square(9.5, 47.0, 9.6, 47.2, true), false}};
  records[0].Values = {"Vaduz", "5000"};
  records[1].Values = {" leading", "0"};
  records[2].Parts = {{Square(0, 0, 10, 10, true), false}, {Square(2, 2, 4, 4, false), true}};
  records[2].Values = {"Zürich", "-12"};
  records[3].Parts = {{Square(-1, -1, 1, 1, true), false}};
  records[3].Values = {"", ""};
  return records;
}

struct Set {
  std::string Shp, Shx, Dbf;
};

Set SampleSet() {
  const std::vector<ShapeRecord> records = SampleRecords();
  const ShapefileBytes shapes = EncodeShapes(ShapeType::Polygon, records);
  return {shapes.Shp, shapes.Shx, EncodeDbf(kFields, records, ShapeDate{})};
}

// The byte where record i's content starts, by the index.
size_t Content(const Set& set, size_t i) {
  return 2 * static_cast<size_t>(
                 platform::LoadBeI32(reinterpret_cast<const unsigned char*>(set.Shx.data()) + 100 + 8 * i)) +
         8;
}

TEST(ShapeReader, ReadsBackWhatTheWriterWrote) {
  TempFolder folder;
  const std::vector<ShapeRecord> records = SampleRecords();
  WriteShapefileSet(folder / "land.shp", ShapeType::Polygon, kFields, records, ShapeDate{});

  ShapeFileData data;
  std::string error;
  ASSERT_TRUE(ReadShapeFileSet(folder / "land.shp", data, error)) << error;
  EXPECT_EQ(data.Type, ShapeType::Polygon);
  EXPECT_EQ(data.Skipped, 0);
  EXPECT_EQ(data.Warning, "");
  ASSERT_EQ(data.Fields.size(), 2u);
  EXPECT_EQ(data.Fields[1].Name, "POP");
  EXPECT_EQ(data.Fields[1].Type, 'N');
  EXPECT_EQ(data.Fields[1].Length, 8);
  ASSERT_EQ(data.Records.size(), records.size());
  for (size_t r = 0; r < records.size(); ++r) {
    SCOPED_TRACE(r);
    // Text keeps its leading spaces and bytes; numbers lose their padding.
    EXPECT_EQ(data.Records[r].Values, records[r].Values);
    ASSERT_EQ(data.Records[r].Parts.size(), records[r].Parts.size());
    for (size_t p = 0; p < records[r].Parts.size(); ++p) {
      EXPECT_EQ(data.Records[r].Parts[p].Points, records[r].Parts[p].Points);
      EXPECT_EQ(data.Records[r].Parts[p].Hole, records[r].Parts[p].Hole);
    }
  }

  // Lines never are holes, whichever way they turn; no table, no values.
  std::vector<ShapeRecord> lines(1);
  lines[0].Parts = {{Square(0, 0, 1, 1, false), false}, {{{0, 0}, {3, 4}}, false}};
  const ShapefileBytes shapes = EncodeShapes(ShapeType::PolyLine, lines);
  ASSERT_TRUE(DecodeShapeFileSet(shapes.Shp, "", "", data, error)) << error;
  EXPECT_EQ(data.Type, ShapeType::PolyLine);
  ASSERT_EQ(data.Records.size(), 1u);
  EXPECT_TRUE(data.Fields.empty());
  EXPECT_TRUE(data.Records[0].Values.empty());
  ASSERT_EQ(data.Records[0].Parts.size(), 2u);
  EXPECT_FALSE(data.Records[0].Parts[0].Hole);
  EXPECT_EQ(data.Records[0].Parts[1].Points, (Points{{0, 0}, {3, 4}}));
}

TEST(ShapeReader, IndexFindsRecordsBehindUnusedBytes) {
  // Ten unused bytes after the first record, the index pointing past them.
  Set set = SampleSet();
  const size_t gapAt = Content(set, 1) - 8;
  set.Shp.insert(gapAt, 10, '\0');
  SetBeI32(set.Shp, 24, static_cast<int32_t>(set.Shp.size() / 2));
  for (size_t i = 1; i < 4; ++i) SetBeI32(set.Shx, 100 + 8 * i, static_cast<int32_t>((Content(set, i) - 8 + 10) / 2));

  ShapeFileData data;
  std::string error;
  ASSERT_TRUE(DecodeShapeFileSet(set.Shp, set.Shx, set.Dbf, data, error)) << error;
  ASSERT_EQ(data.Records.size(), 4u);
  EXPECT_EQ(data.Records[3].Values[0], "");
  EXPECT_EQ(data.Records[2].Values[0], "Zürich");

  // Without the index the walk stops at the gap; the table tells how many
  // records it lost.
  ASSERT_TRUE(DecodeShapeFileSet(set.Shp, "", set.Dbf, data, error)) << error;
  ASSERT_EQ(data.Records.size(), 1u);
  EXPECT_EQ(data.Skipped, 3);
  EXPECT_NE(data.Warning, "");
}

TEST(ShapeReader, DamagedInputs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* Name;
    std::function<void(Set&)> Damage;
    bool Read;       // false: the whole read fails
    size_t Records;  // read
    int64_t Skipped;
    size_t Fields;
  };
  // Record 0 is a one-ring square, record 2 has two rings (starts 0 and 5).
  const Case cases[] = {
      {"truncated header", [](Set& s) { s.Shp.resize(99); }, false, 0, 0, 0},
      {"wrong file code", [](Set& s) { SetBeI32(s.Shp, 0, 9993); }, false, 0, 0, 0},
      {"point shapes", [](Set& s) { SetLeI32(s.Shp, 32, 1); }, false, 0, 0, 0},
      {"content too short for a polygon", [](Set& s) { SetBeI32(s.Shp, Content(s, 0) - 4, 10); }, true, 3, 1, 2},
      {"content length past the end", [](Set& s) { SetBeI32(s.Shp, Content(s, 3) - 4, 1 << 30); }, true, 3, 1, 2},
      {"parts negative", [](Set& s) { SetLeI32(s.Shp, Content(s, 2) + 36, -1); }, true, 3, 1, 2},
      {"part starts not rising", [](Set& s) { SetLeI32(s.Shp, Content(s, 2) + 48, 0); }, true, 3, 1, 2},
      {"part start past the points", [](Set& s) { SetLeI32(s.Shp, Content(s, 2) + 48, 12); }, true, 3, 1, 2},
      {"first part not at point 0", [](Set& s) { SetLeI32(s.Shp, Content(s, 0) + 44, 1); }, true, 3, 1, 2},
      {"huge point count", [](Set& s) { SetLeI32(s.Shp, Content(s, 2) + 40, 0x7FFFFFFF); }, true, 3, 1, 2},
      {"coordinate not a number", [&](Set& s) { SetLeF64(s.Shp, Content(s, 2) + 52 + 40, nan); }, true, 3, 1, 2},
      {"line in a polygon file", [](Set& s) { SetLeI32(s.Shp, Content(s, 0), 3); }, true, 3, 1, 2},
      {"index entry past the end", [](Set& s) { SetBeI32(s.Shx, 108, 1 << 30); }, true, 3, 1, 2},
      {"index of another file", [](Set& s) { SetBeI32(s.Shx, 0, 0); }, true, 4, 0, 2},
      {"main file cut off", [](Set& s) { s.Shp.resize(s.Shp.size() - 1); }, true, 3, 1, 2},
      {"bytes after the length in the header", [](Set& s) { s.Shp += std::string(7, 'x'); }, true, 4, 0, 2},
      {"table shorter than its header says", [](Set& s) { s.Dbf.resize(s.Dbf.size() - 10); }, true, 4, 0, 0},
      {"table header without terminator", [](Set& s) { s.Dbf[96] = ' '; }, true, 4, 0, 0},
      {"table fields longer than a row", [](Set& s) { s.Dbf[32 + 16] = 100; }, true, 4, 0, 0},
      {"table cut inside its header", [](Set& s) { s.Dbf.resize(20); }, true, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Set set = SampleSet();
    c.Damage(set);
    ShapeFileData data;
    std::string error;
    ASSERT_EQ(DecodeShapeFileSet(set.Shp, set.Shx, set.Dbf, data, error), c.Read) << error;
    if (!c.Read) {
      EXPECT_NE(error, "");
      continue;
    }
    EXPECT_EQ(data.Records.size(), c.Records);
    EXPECT_EQ(data.Skipped, c.Skipped);
    EXPECT_EQ(data.Fields.size(), c.Fields);
    EXPECT_NE(data.Warning, "");
    // Every record keeps its own row, also those after a skipped one: the
    // written record with the same first ring has the same values.
    const std::vector<ShapeRecord> written = SampleRecords();
    for (const ShapeRecord& r : data.Records) {
      const auto same = std::find_if(written.begin(), written.end(), [&](const ShapeRecord& w) {
        return w.Parts.empty() ? r.Parts.empty() : !r.Parts.empty() && w.Parts[0].Points == r.Parts[0].Points;
      });
      ASSERT_NE(same, written.end());
      EXPECT_EQ(r.Values, c.Fields == 0 ? std::vector<std::string>{} : same->Values);
    }
  }
}

TEST(ShapeReader, TableWithFewerRowsThanRecords) {
  Set set = SampleSet();
  std::vector<ShapeRecord> rows = SampleRecords();
  rows.resize(1);
  set.Dbf = EncodeDbf(kFields, rows, ShapeDate{});
  ShapeFileData data;
  std::string error;
  ASSERT_TRUE(DecodeShapeFileSet(set.Shp, set.Shx, set.Dbf, data, error)) << error;
  ASSERT_EQ(data.Records.size(), 4u);
  EXPECT_EQ(data.Records[0].Values, (std::vector<std::string>{"Vaduz", "5000"}));
  EXPECT_EQ(data.Records[2].Values, (std::vector<std::string>{"", ""}));
  EXPECT_NE(data.Warning, "");
}

const ClipBox kBox{0, 0, 10, 10};

TEST(ShapeClip, Polylines) {
  struct Case {
    const char* Name;
    Points Line;
    std::vector<Points> Pieces;
  };
  const Case cases[] = {
      {"inside", {{1, 1}, {2, 3}, {4, 1}}, {{{1, 1}, {2, 3}, {4, 1}}}},
      {"crossing one edge", {{5, 5}, {15, 5}, {20, 8}}, {{{5, 5}, {10, 5}}}},
      {"entering", {{-5, 2}, {5, 2}, {5, 4}}, {{{0, 2}, {5, 2}, {5, 4}}}},
      {"leaving and re-entering", {{2, 2}, {2, 12}, {8, 12}, {8, 2}}, {{{2, 2}, {2, 10}}, {{8, 10}, {8, 2}}}},
      {"through without a point inside", {{-5, 5}, {15, 5}}, {{{0, 5}, {10, 5}}}},
      {"outside", {{-5, -5}, {-1, 20}}, {}},
      {"touching a corner only", {{-1, 1}, {1, -1}}, {}},
      {"along an edge", {{0, -2}, {0, 4}}, {{{0, 0}, {0, 4}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<ShapePart> pieces = ClipPolyline({c.Line, false}, kBox);
    ASSERT_EQ(pieces.size(), c.Pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].Points, c.Pieces[i]);
  }
}

TEST(ShapeClip, Rings) {
  struct Case {
    const char* Name;
    Points Ring;
    bool Hole;
    std::optional<double> TwiceArea;  // of what is left, signed; none: nothing left
  };
  const Case cases[] = {
      {"inside", Square(2, 2, 4, 4, true), false, -8},
      {"crossing one edge", Square(8, 2, 12, 4, true), false, -8},
      {"crossing one edge, a hole", Square(8, 2, 12, 4, false), true, 8},
      {"outside", Square(11, 2, 14, 4, true), false, std::nullopt},
      {"surrounding the box", Square(-5, -5, 15, 15, true), false, -200},
      {"surrounding the box, not closed", Points{{-5, -5}, {-5, 15}, {15, 15}, {15, -5}}, false, -200},
      // Three points on the edge, but no area.
      {"touching an edge only", {{10, 2}, {10, 3}, {10, 4}, {12, 4}, {12, 2}, {10, 2}}, false, std::nullopt},
      {"touching a corner only", {{-2, 2}, {0, 0}, {2, -2}, {-5, -5}, {-2, 2}}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::optional<ShapePart> ring = ClipRing({c.Ring, c.Hole}, kBox);
    ASSERT_EQ(ring.has_value(), c.TwiceArea.has_value());
    if (!ring) continue;
    EXPECT_EQ(ring->Hole, c.Hole);
    ASSERT_GE(ring->Points.size(), 4u);
    EXPECT_EQ(ring->Points.front(), ring->Points.back());
    EXPECT_DOUBLE_EQ(TwiceArea(ring->Points), *c.TwiceArea);
    for (const ShapePoint& p : ring->Points) {
      EXPECT_TRUE(p.X >= 0 && p.X <= 10 && p.Y >= 0 && p.Y <= 10) << p.X << " " << p.Y;
    }
  }
  EXPECT_EQ(ClipRing({Square(2, 2, 4, 4, true), false}, kBox)->Points, Square(2, 2, 4, 4, true));
}

TEST(ShapeClip, NeighboursStillMeetAfterTheCut) {
  // Two countries sharing a slanted border that leaves the box; each runs
  // along it in its own direction, yet both must end at the same points
  // (worked out from either end, this border's crossings differ in the last
  // bit).
  const ShapePoint south{8.3, -5.2}, north{2.6, 12.2};
  const Points west = {south, {-5, -5.2}, {-5, 12.2}, north, south};
  const Points east = {south, north, {20, 12.2}, {20, -5.2}, south};
  const ClipBox box{0.3, 0.7, 9.1, 9.9};
  const auto a = ClipRing({west, false}, box), b = ClipRing({east, false}, box);
  ASSERT_TRUE(a && b);
  int shared = 0;
  for (size_t i = 0; i + 1 < a->Points.size(); ++i) {
    const ShapePoint& p = a->Points[i];
    const bool onEdge = p.Y == box.MinY || p.Y == box.MaxY;
    shared += onEdge && std::find(b->Points.begin(), b->Points.end(), p) != b->Points.end();
  }
  EXPECT_EQ(shared, 2);  // one on the bottom edge, one on the top
}

TEST(ShapeClip, Records) {
  ShapeFileData data;
  data.Type = ShapeType::Polygon;
  data.Fields = kFields;
  data.Records.resize(3);
  // Wholly inside, with coordinates no arithmetic may touch.
  data.Records[0].Parts = {{Square(0.1, 0.2, 0.30000000000000004, 0.7, true), false}};
  data.Records[0].Values = {"inside", "1"};
  data.Records[1].Parts = {{Square(20, 20, 30, 30, true), false}};
  data.Records[1].Values = {"outside", "2"};
  // Outer ring cut, its hole wholly inside.
  data.Records[2].Parts = {{Square(5, 5, 15, 15, true), false}, {Square(6, 6, 7, 7, false), true}};
  data.Records[2].Values = {"cut", "3"};

  const ShapeFileData clipped = ClipShapes(data, kBox);
  EXPECT_EQ(clipped.Type, ShapeType::Polygon);
  EXPECT_EQ(clipped.Fields.size(), 2u);
  ASSERT_EQ(clipped.Records.size(), 2u);
  EXPECT_EQ(clipped.Records[0].Parts[0].Points, data.Records[0].Parts[0].Points);
  EXPECT_EQ(clipped.Records[1].Values[0], "cut");
  ASSERT_EQ(clipped.Records[1].Parts.size(), 2u);
  EXPECT_EQ(clipped.Records[1].Parts[1].Points, Square(6, 6, 7, 7, false));
  EXPECT_TRUE(clipped.Records[1].Parts[1].Hole);

  // A line record cut into two pieces stays one record.
  ShapeFileData lines;
  lines.Type = ShapeType::PolyLine;
  lines.Records.resize(1);
  lines.Records[0].Parts = {{{{2, 2}, {2, 12}, {8, 12}, {8, 2}}, false}};
  EXPECT_EQ(ClipShapes(lines, kBox).Records.at(0).Parts.size(), 2u);
}

const std::string kNaturalEarth = QUORVANE_TEST_DATA_DIR "/naturalearth/";

TEST(ShapeReader, NaturalEarthBoundaryLines) {
  const std::string path = kNaturalEarth + "ne_10m_admin_0_boundary_lines_land.shp";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  ShapeFileData data;
  std::string error;
  ASSERT_TRUE(ReadShapeFileSet(path, data, error)) << error;
  EXPECT_EQ(data.Type, ShapeType::PolyLine);
  // The file has unused bytes after record 113: only the index finds the rest.
  EXPECT_EQ(data.Records.size(), 461u);
  EXPECT_EQ(data.Skipped, 0);
  EXPECT_EQ(data.Fields.size(), 15u);

  const std::string shp = ReadBackFile(path);
  ASSERT_TRUE(DecodeShapeFileSet(shp, "", "", data, error)) << error;
  EXPECT_EQ(data.Records.size(), 113u);
}

TEST(ShapeReader, NaturalEarthCountries) {
  const std::string path = kNaturalEarth + "countries_10m_dach_clip.shp";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  ShapeFileData data;
  std::string error;
  ASSERT_TRUE(ReadShapeFileSet(path, data, error)) << error;
  EXPECT_EQ(data.Type, ShapeType::Polygon);
  EXPECT_EQ(data.Records.size(), 15u);
  EXPECT_EQ(data.Warning, "");

  // Cut to the country round Vaduz: it and its two neighbours stay.
  const ShapeFileData clipped = ClipShapes(data, {9.45, 47.05, 9.65, 47.25});
  std::vector<std::string> names;
  for (const ShapeRecord& r : clipped.Records) names.push_back(r.Values.at(1));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Austria", "Liechtenstein", "Switzerland"}));
}

}  // namespace
}  // namespace mapset
