// The shapefile walk: header checks, the record rules, damaged input, files
// with unused bytes between records, and the real boundary file when present.
#include "mapdata/shapefile.h"

#include "mapdata/layer_data.h"
#include "mapdata/map_loader.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The macro has to expand to a string. The tests below append paths that start with a slash and
// check that the file exists first, so a folder without the data does not fail them.
const std::string kRealData = QUORVANE_TEST_DATA_DIR;

// High byte first, as shapefile headers, record heads and index entries store their integers: 9994
// (0x270A) becomes 00 00 27 0A. The shifts work on the unsigned value, so negative lengths can be
// written too.
void PutBe32(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(u >> s));
}
// Low byte first, as record contents and part of the file header are stored: 1000 (0x3E8) becomes
// E8 03 00 00. Mixing this up with PutBe32 gives a plausible but wrong file.
void PutLe32(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<char>(u >> s));
}
// Shifting the bit pattern, rather than copying memory, gives little-endian bytes whatever the
// host's own order.
void PutLeF64(std::string& out, double v) {
  const auto u = std::bit_cast<uint64_t>(v);
  for (int s = 0; s < 64; s += 8) out.push_back(static_cast<char>(u >> s));
}
// The inverse of PutBe32. Each char goes through uint8_t because a signed char of 0x80 or more
// would otherwise extend its sign over the bytes already read. There is no bounds check; callers
// test that at + 8 fits before they step.
int32_t GetBe32(const std::string& in, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u = u << 8 | static_cast<uint8_t>(in[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(u);
}

struct Pt {
  double X, Y;  // degrees
};

// Content of a polyline or polygon record; the counts can be given wrong.
std::string Shape(int32_t type, const std::vector<int32_t>& starts, const std::vector<Pt>& points,
                  std::optional<int32_t> parts = {}, std::optional<int32_t> count = {}) {
  // The box comes from the points given, even when the counts written below are false, so a record
  // with bad counts still carries a sound box. Without points the box stays inverted.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const Pt& p : points)
    x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
  std::string c;
  // Content layout: type at 0, box at 4, part count at 36, point count at 40, part starts at 44,
  // then 16 bytes for each point. One part with five points takes 44 + 4 + 80 = 128 bytes, or 64
  // words.
  PutLe32(c, type);
  for (double v : {x0, y0, x1, y1}) PutLeF64(c, v);
  // An override changes just the stored number; the starts and points that follow keep their true
  // size. That is how the damaged cases get counts that disagree with their bytes.
  PutLe32(c, parts.value_or(static_cast<int32_t>(starts.size())));
  PutLe32(c, count.value_or(static_cast<int32_t>(points.size())));
  for (int32_t s : starts) PutLe32(c, s);
  for (const Pt& p : points) PutLeF64(c, p.X), PutLeF64(c, p.Y);
  return c;
}

// With no padding this is 4 bytes, the whole content of a null shape. Padding 10 gives 14 bytes,
// too few for the 36 that a type and a box need.
std::string TypeOnly(int32_t type, size_t padding = 0) {
  std::string c;
  PutLe32(c, type);
  c.append(padding, '\0');
  return c;
}

// A main file and its index, record by record, with room for unused bytes.
class ShpBuilder {
public:
  // The offset is taken before the head is appended, in 16-bit words from the start of the file,
  // so the first record is at 50. Contents and gaps must have an even size or the halving loses a
  // byte. A given length goes into the record head alone; the content stays whole.
  ShpBuilder& Add(const std::string& content, std::optional<int32_t> lengthWords = {}) {
    offsets_.push_back(static_cast<int32_t>((100 + body_.size()) / 2));
    PutBe32(body_, ++number_);
    PutBe32(body_, lengthWords.value_or(static_cast<int32_t>(content.size() / 2)));
    body_ += content;
    return *this;
  }
  // Adds bytes that belong to no record: neither a number nor an offset is spent on them, and the
  // header length still counts them. The next Add records an offset beyond the gap, which is what
  // lets the index lead across it.
  ShpBuilder& Gap(size_t bytes, char fill = '\x5a') {
    body_.append(bytes, fill);
    return *this;
  }
  // Builds the 100-byte header (4 + 20 + 4 + 4 + 4 + 64) and puts the body after it. The length is
  // in words and covers header and body, so an empty builder writes 50. The header's box is left
  // at zero, so the cases below also need the walk not to filter by it.
  std::string Shp(std::optional<int32_t> lengthWords = {}) const {
    std::string out;
    PutBe32(out, 9994);
    out.append(20, '\0');
    PutBe32(out, lengthWords.value_or(static_cast<int32_t>((100 + body_.size()) / 2)));
    PutLe32(out, 1000);
    PutLe32(out, 5);
    out.append(64, '\0');
    return out + body_;
  }
  // The header is copied from the main file, with the main file's length in it, and each 8-byte
  // entry has a zero where the record length belongs. Only the offsets are meaningful, so a reader
  // that starts to check the other fields needs a fuller index here.
  std::string Shx() const {
    std::string out = Shp().substr(0, 100);
    for (size_t i = 0; i < offsets_.size(); ++i) PutBe32(out, offsets_[i]), PutBe32(out, 0);
    return out;
  }

private:
  std::string body_;
  std::vector<int32_t> offsets_;
  int32_t number_ = 0;
};

// Holds decoded copies of the points, so results can still be compared after the walked bytes have
// been freed.
struct SeenPart {
  int32_t Type;
  std::vector<std::pair<double, double>> Points;  // world units
};

// Gathers parts in the order the walk hands them over. Nothing clears the list, so a Collector
// passed to two walks holds the parts of both.
class Collector : public ShapePartVisitor {
public:
  void Part(const ShapePart& part) override {
    SeenPart seen{part.Type, {}};
    for (int32_t i = 0; i < part.Count; ++i) seen.Points.emplace_back(part.Lon(i), part.Lat(i));
    Parts.push_back(std::move(seen));
  }
  std::vector<SeenPart> Parts;
};

// The order is south, west, east, north, in units of 1e-7 degree: 1800000000 is 180°.
ShapeQuery World() { return {-900000000, -1800000000, 1800000000, 900000000}; }

// A null shx leaves the index source unset, while an empty string gives a source that returns no
// bytes; the tests cover both. The source returns a view into the caller's string, which must live
// until the walk ends.
int Walk(const std::string& shp, Collector& out, const ShapeQuery& query = World(), ShapeWalkCounts* counts = nullptr,
         const std::string* shx = nullptr) {
  ShapeIndexSource index;
  if (shx) index = [shx]() { return std::string_view(*shx); };
  return WalkShapeRecords(reinterpret_cast<const uint8_t*>(shp.data()), static_cast<int64_t>(shp.size()), query, out,
                          index, counts);
}

// The layer's shapefile read over the whole world, its lines left unread.
int ReadQuietly(const MapLayerData& layer, Collector& out, ShapeWalkCounts* counts = nullptr) {
  // ReadShapefile writes a timing line to stderr, which would clutter the test output. Googletest
  // allows one stderr capture at a time, so this helper must not be called while another is open.
  testing::internal::CaptureStderr();
  const int result = ReadShapefile(layer, World(), out, counts);
  testing::internal::GetCapturedStderr();
  return result;
}

// A closed ring, its last point repeating the first. Tests use it both as a line and as a polygon,
// and its five points tell it apart from the shorter shapes beside it.
const std::vector<Pt> kSquare = {{10, 50}, {11, 50}, {11, 51}, {10, 51}, {10, 50}};

}  // namespace

TEST(ShapefileHeader, OnlyASoundHeaderIsWalked) {
  const std::string good = ShpBuilder().Add(Shape(3, {0}, kSquare)).Shp();
  std::string wrongCode = good;
  // Byte 3 is the low byte of the big-endian file code, so 0x270A turns into 0x2700 and everything
  // else stays sound.
  wrongCode[3] = 0;
  struct Case {
    const char* Name;
    std::string Bytes;
    int Result;
  } cases[] = {
      {"sound", good, 0},
      {"header only", ShpBuilder().Shp(), 0},
      {"wrong file code", wrongCode, -1},
      {"length 50 words, 102 bytes", ShpBuilder().Shp(50) + "xx", -1},
      {"length twice the size", ShpBuilder().Add(Shape(3, {0}, kSquare)).Shp(1000), -1},
      {"negative length", ShpBuilder().Shp(-50), -1},
      {"shorter than a header", good.substr(0, 60), -1},
      {"empty", "", -1},
  };
  for (const Case& c : cases) {
    Collector seen;
    EXPECT_EQ(Walk(c.Bytes, seen), c.Result) << c.Name;
    // A rejected file must not have handed over parts before the fault was noticed: the header has
    // to be checked ahead of the first record.
    if (c.Result != 0) {
      EXPECT_TRUE(seen.Parts.empty()) << c.Name;
    }
  }
}

TEST(ShapefileRead, LengthMismatchIsRejectedWithATimingLine) {
  TempFolder dir;
  MapLayerData layer;
  layer.Kind = kLayerShapes;
  layer.ShapeFile = dir / "bad.shp";
  WriteFileBytes(layer.ShapeFile, ShpBuilder().Shp(50) + "xx");
  Collector seen;
  testing::internal::CaptureStderr();
  const int result = ReadShapefile(layer, World(), seen);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(seen.Parts.empty());
  // Searching backwards from position 0 can match at the very start only, so this tests a prefix.
  // The milliseconds vary from run to run, hence the separate checks of the text on either side.
  EXPECT_EQ(log.rfind("whole time = ", 0), 0u) << log;
  EXPECT_NE(log.find(" ms for shape file ( " + layer.ShapeFile + " )\r\n"), std::string::npos) << log;

  // A file that cannot be opened writes nothing.
  layer.ShapeFile = dir / "missing.shp";
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadShapefile(layer, World(), seen), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ShapefileRead, RecordRules) {
  // A ring of five points and a second one of four. With starts {0, 5} the first part ends where
  // the second begins, and the last part runs to the point count: 9 - 5 = 4.
  const std::vector<Pt> nine = {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {1.2, 1.2}, {1.8, 1.2}, {1.5, 1.8}, {1.2, 1.2}};
  // A query from 10° to 11° E, 50° to 51° N.
  const ShapeQuery query{500000000, 100000000, 110000000, 510000000};
  // Some numbers behind the rows: 11.0000001° is 110000001 units, one past the query's edge, while
  // touching boxes count as inside. Starts {0, 0, 2} over three points give lengths 0, 2 and 1. A
  // part count of 0x40000000 times 4 bytes is 2^32, which wraps to 0 in 32 bits, so the size check
  // needs wider arithmetic.
  struct Case {
    const char* Name;
    std::string Content;
    ShapeQuery Query;
    std::vector<size_t> PartSizes;  // parts handed over, before the trailing marker record
    std::string Log;
  } cases[] = {
      {"two parts of five and four points", Shape(5, {0, 5}, nine), World(), {5, 4}, ""},
      {"multipoint is logged and passed over", TypeOnly(8, 40), World(), {}, "shape type = 8\r\n"},
      {"null shape passes silently", TypeOnly(0), World(), {}, ""},
      {"box touching the query's east edge", Shape(3, {0}, {{11, 50.5}, {12, 50.5}}), query, {2}, ""},
      {"box touching the query's south-west corner", Shape(3, {0}, {{9, 49}, {10, 50}}), query, {2}, ""},
      {"box just beyond the query", Shape(3, {0}, {{11.0000001, 50.5}, {12, 50.5}}), query, {}, ""},
      {"empty part passed over", Shape(3, {0, 0, 2}, {{10, 50}, {10.5, 50.5}, {10.6, 50.6}}), World(), {2, 1}, ""},
      {"negative part count", Shape(3, {0}, kSquare, -1 - 0x7fffffff), World(), {}, ""},
      {"negative point count", Shape(3, {0}, kSquare, 1, -5), World(), {}, ""},
      {"huge point count", Shape(3, {0}, kSquare, 1, 0x7fffffff), World(), {}, ""},
      {"huge part count", Shape(3, {0}, kSquare, 0x40000000), World(), {}, ""},
      {"part starts out of order", Shape(3, {0, 3, 2}, kSquare), World(), {}, ""},
      {"part start past the points", Shape(3, {0, 6}, kSquare), World(), {}, ""},
      {"negative part start", Shape(3, {-1}, kSquare), World(), {}, ""},
      {"content shorter than its counts", Shape(3, {0}, kSquare).substr(0, 60), World(), {}, ""},
      {"content shorter than a box", TypeOnly(5, 10), World(), {}, ""},
  };
  // Lies inside both queries used by the rows, and no row expects a part of three points, so it
  // shows that the walk went on to the next record after whatever came before.
  const std::string marker = Shape(3, {0}, {{10.2, 50.2}, {10.3, 50.3}, {10.4, 50.4}});
  for (const Case& c : cases) {
    Collector seen;
    testing::internal::CaptureStderr();
    const std::string shp = ShpBuilder().Add(c.Content).Add(marker).Shp();
    ShapeWalkCounts counts;
    EXPECT_EQ(Walk(shp, seen, c.Query, &counts), 0) << c.Name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Log) << c.Name;
    // A record that is filtered out, of another type or damaged still counts as a record, as long
    // as its length leads to the next one.
    EXPECT_EQ(counts.Records, 2) << c.Name;
    std::vector<size_t> sizes;
    for (const SeenPart& p : seen.Parts) sizes.push_back(p.Points.size());
    std::vector<size_t> expected = c.PartSizes;
    expected.push_back(3);  // the record after it is always read
    EXPECT_EQ(sizes, expected) << c.Name;
  }
}

// The values are chosen so that rounding shows: 8.12345678° is 81234567.8 units, and -0.00000001°
// is -0.1, which a whole number could not hold.
TEST(ShapefileRead, PointsComeInFileOrderInWorldUnitsUnrounded) {
  Collector seen;
  ASSERT_EQ(
      Walk(ShpBuilder().Add(Shape(5, {0}, {{8.12345678, 49.5}, {8.5, -0.00000001}, {-170.25, 49.5}})).Shp(), seen), 0);
  ASSERT_EQ(seen.Parts.size(), 1u);
  EXPECT_EQ(seen.Parts[0].Type, kShapePolygon);
  ASSERT_EQ(seen.Parts[0].Points.size(), 3u);
  EXPECT_DOUBLE_EQ(seen.Parts[0].Points[0].first, 81234567.8);
  EXPECT_DOUBLE_EQ(seen.Parts[0].Points[0].second, 495000000.0);
  EXPECT_DOUBLE_EQ(seen.Parts[0].Points[1].second, -0.1);
  EXPECT_DOUBLE_EQ(seen.Parts[0].Points[2].first, -1702500000.0);
}

// Damage in a later record ends in a result of 0 with the first record's part kept; it does not
// reject the file. A length of 0x7fffffff words is 4294967294 bytes, which overflows a 32-bit byte
// count.
TEST(ShapefileRead, DamagedRecordLengthsNeverReadBeyondTheBytes) {
  const std::string good = Shape(3, {0}, kSquare);
  struct Case {
    const char* Name;
    std::string Shp;
    size_t Parts;
  } cases[] = {
      {"length past the end", ShpBuilder().Add(good).Add(good, 4000).Shp(), 1},
      {"4 GiB length", ShpBuilder().Add(good).Add(good, 0x7fffffff).Shp(), 1},
      {"negative length", ShpBuilder().Add(good).Add(good, -8).Shp(), 1},
      {"zero length", ShpBuilder().Add(good).Add(good, 0).Shp(), 1},
      {"cut inside a record head", ShpBuilder().Add(good).Gap(6).Shp(), 1},
  };
  for (const Case& c : cases) {
    // Cut into a buffer of exactly the file's size, so a read past it is caught by the sanitizers.
    std::vector<uint8_t> bytes(c.Shp.begin(), c.Shp.end());
    Collector seen;
    EXPECT_EQ(WalkShapeRecords(bytes.data(), static_cast<int64_t>(bytes.size()), World(), seen), 0) << c.Name;
    EXPECT_EQ(seen.Parts.size(), c.Parts) << c.Name;
  }
}

TEST(ShapefileRead, UnusedBytesBetweenRecordsAreSkipped) {
  const std::vector<Pt> a = {{1, 1}, {2, 2}}, b = {{3, 3}, {4, 4}}, c = {{5, 5}, {6, 6}};
  ShpBuilder builder;
  // The records start at bytes 100, 736 and 826, so the index holds 50, 368 and 413. The two zero
  // bytes of the second gap are the harder case: a head read there has number 0 and length
  // 0x00030000 words, far beyond the end.
  builder.Add(Shape(3, {0}, a)).Gap(548).Add(Shape(3, {0}, b)).Gap(2, '\0').Add(Shape(3, {0}, c));
  const std::string shp = builder.Shp();
  const std::string shx = builder.Shx();
  const std::string noIndex;
  struct Case {
    const char* Name;
    const std::string* Index;
  } cases[] = {{"through the index", &shx}, {"by searching forward", nullptr}, {"with an empty index", &noIndex}};
  for (const Case& k : cases) {
    Collector seen;
    ShapeWalkCounts counts;
    ASSERT_EQ(Walk(shp, seen, World(), &counts, k.Index), 0) << k.Name;
    ASSERT_EQ(seen.Parts.size(), 3u) << k.Name;
    // The first coordinate of the second and third parts proves that reading resumed exactly at
    // the record and not a few bytes off.
    EXPECT_DOUBLE_EQ(seen.Parts[1].Points[0].first, 30000000.0) << k.Name;
    EXPECT_DOUBLE_EQ(seen.Parts[2].Points[0].first, 50000000.0) << k.Name;
    EXPECT_EQ(counts.Resyncs, 2) << k.Name;
  }
}

TEST(ShapefileRead, RecordsNumberedTheirOwnWayAreFollowedByLength) {
  // Every record numbered 0: the lengths still lead from one to the next.
  std::string shp = ShpBuilder().Add(Shape(3, {0}, kSquare)).Add(Shape(3, {0}, kSquare)).Add(TypeOnly(0)).Shp();
  // Clears the number of each record and leaves its length, which gives the step to the next: 100,
  // 236, 372, then 384, the end of the file.
  for (size_t at = 100; at + 8 <= shp.size();) {
    const int32_t words = GetBe32(shp, at + 4);
    std::memset(shp.data() + at, 0, 4);
    at += 8 + 2 * static_cast<size_t>(words);
  }
  Collector seen;
  ShapeWalkCounts counts;
  ASSERT_EQ(Walk(shp, seen, World(), &counts), 0);
  // The null shape is counted as a record but yields no part, hence two parts from three records.
  EXPECT_EQ(seen.Parts.size(), 2u);
  EXPECT_EQ(counts.Records, 3);
}

TEST(ShapefileRead, LoadedBufferIsUsedInsteadOfTheFile) {
  TempFolder dir;
  MapLayerData layer;
  layer.Kind = kLayerShapes;
  layer.ShapeFile = dir / "states.shp";
  WriteFileBytes(layer.ShapeFile, ShpBuilder().Add(Shape(3, {0}, kSquare)).Shp());
  // Differs from the file on purpose: two points against five, so the point count tells which
  // source was read.
  const std::string loaded = ShpBuilder().Add(Shape(3, {0}, {{1, 1}, {2, 2}})).Shp();
  // One byte more than the data, zeroed by make_unique and left out of DataSize.
  layer.DataBuffer = std::make_unique<uint8_t[]>(loaded.size() + 1);
  std::memcpy(layer.DataBuffer.get(), loaded.data(), loaded.size());
  layer.DataSize = static_cast<int64_t>(loaded.size());

  Collector fromBuffer;
  EXPECT_EQ(ReadQuietly(layer, fromBuffer), 0);
  ASSERT_EQ(fromBuffer.Parts.size(), 1u);
  EXPECT_EQ(fromBuffer.Parts[0].Points.size(), 2u);

  // Pointer and size are cleared together; a size left behind would describe a buffer that is
  // gone.
  layer.DataBuffer.reset();
  layer.DataSize = 0;
  Collector fromFile;
  EXPECT_EQ(ReadQuietly(layer, fromFile), 0);
  ASSERT_EQ(fromFile.Parts.size(), 1u);
  EXPECT_EQ(fromFile.Parts[0].Points.size(), 5u);
}

namespace {

// A shapefile layer in `dir`: a square, 40 unused bytes, then `second`, with
// the index beside it.
void WriteLayerWithAGap(const TempFolder& dir, const std::string& name, const std::string& second,
                        MapLayerData& layer) {
  // The second record starts at byte 276 (100 + 136 + 40), so its index entry is 138. The index
  // must share the base name and folder of the .shp, because the reader is given no other path to
  // it.
  ShpBuilder builder;
  builder.Add(Shape(3, {0}, kSquare)).Gap(40).Add(second);
  layer.Kind = kLayerShapes;
  layer.ShapeFile = dir / (name + ".shp");
  WriteFileBytes(layer.ShapeFile, builder.Shp());
  WriteFileBytes(dir / (name + ".shx"), builder.Shx());
}

}  // namespace

TEST(ShapefileRead, IndexBesideTheFileMendsAGap) {
  TempFolder dir;
  MapLayerData layer;
  WriteLayerWithAGap(dir, "borders", Shape(3, {0}, {{1, 1}, {2, 2}}), layer);
  Collector seen;
  ShapeWalkCounts counts;
  EXPECT_EQ(ReadQuietly(layer, seen, &counts), 0);
  EXPECT_EQ(seen.Parts.size(), 2u);
  EXPECT_EQ(counts.Resyncs, 1);
}

// A walk through the record list made once gives what the walk over the
// bytes gives: the same parts at the same places, the same counts and lines.
TEST(ShapefileList, ListedWalkMatchesTheWalk) {
  // Keeps the raw address of the points instead of their values. Equal addresses prove that both
  // walks took a part from the same place, which equal coordinates would not. It holds only while
  // both walks run over one buffer that is still alive.
  struct Seen : ShapePartVisitor {
    void Part(const ShapePart& part) override { Parts.emplace_back(part.Type, part.Count, part.Points); }
    std::vector<std::tuple<int32_t, int32_t, const uint8_t*>> Parts;
  };
  const std::string marker = Shape(3, {0}, {{10.2, 50.2}, {10.3, 50.3}, {10.4, 50.4}});
  ShpBuilder gaps;
  gaps.Add(Shape(3, {0}, {{1, 1}, {2, 2}})).Gap(548).Add(TypeOnly(0)).Gap(2, '\0').Add(Shape(5, {0}, kSquare));
  std::string ownNumbers = ShpBuilder().Add(Shape(3, {0}, kSquare)).Add(TypeOnly(0)).Add(TypeOnly(8, 40)).Shp();
  for (size_t at = 100; at + 8 <= ownNumbers.size();) {
    const int32_t words = GetBe32(ownNumbers, at + 4);
    std::memset(ownNumbers.data() + at, 0, 4);
    at += 8 + 2 * static_cast<size_t>(words);
  }
  std::string badHeader = ShpBuilder().Add(marker).Shp();
  badHeader[3] = 0;
  const std::string gapsShx = gaps.Shx();
  struct File {
    const char* Name;
    std::string Shp;
    const std::string* Shx;
  };
  std::vector<File> files = {
      {"every kind of record",
       ShpBuilder()
           .Add(Shape(5, {0, 5}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {1.2, 1.2}, {1.8, 1.2}, {1.5, 1.8}}))
           .Add(TypeOnly(8, 40))
           .Add(TypeOnly(0))
           .Add(Shape(3, {0}, kSquare, 1, 0x7fffffff))
           .Add(Shape(3, {0, 3, 2}, kSquare))
           .Add(TypeOnly(5, 10))
           .Add(Shape(3, {0}, {{11, 50.5}, {12, 50.5}}))
           .Add(marker)
           .Shp(),
       nullptr},
      {"gaps through the index", gaps.Shp(), &gapsShx},
      {"gaps found by searching", gaps.Shp(), nullptr},
      {"numbered its own way", ownNumbers, nullptr},
      {"length past the end", ShpBuilder().Add(marker).Add(marker, 4000).Shp(), nullptr},
      {"unsound header", badHeader, nullptr},
  };
  const std::string real = kRealData + "/naturalearth/ne_10m_admin_0_boundary_lines_land.shp";
  // Declared outside the if because the files list keeps a pointer to realShx, which is read in
  // the loop further down.
  std::string realShp, realShx;
  if (std::filesystem::exists(real)) {
    realShp = ReadFileBytes(real);
    realShx = ReadFileBytes(real.substr(0, real.size() - 4) + ".shx");
    files.push_back({"the national boundaries", realShp, &realShx});
  }
  const ShapeQuery queries[] = {World(), {500000000, 100000000, 110000000, 510000000}, {}};
  for (const File& file : files) {
    // One buffer serves every walk of this file; a copy for each walk would make the compared
    // addresses differ.
    const std::vector<uint8_t> bytes(file.Shp.begin(), file.Shp.end());
    const auto size = static_cast<int64_t>(bytes.size());
    ShapeIndexSource index;
    if (file.Shx != nullptr) index = [&file]() { return std::string_view(*file.Shx); };
    testing::internal::CaptureStderr();
    // Listed once and used for all the queries, so the list must not depend on what is being
    // looked for.
    const ShapeRecordList list = ListShapeRecords(bytes.data(), size, index);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << file.Name;  // listing writes no lines
    for (const ShapeQuery& query : queries) {
      Seen walked, listed;
      ShapeWalkCounts walkedCounts, listedCounts;
      testing::internal::CaptureStderr();
      const int walkedResult = WalkShapeRecords(bytes.data(), size, query, walked, index, &walkedCounts);
      const std::string walkedLog = testing::internal::GetCapturedStderr();
      // Captured separately from the first walk, so that the lines of each, such as the one for
      // shape type 8, can be compared whole.
      testing::internal::CaptureStderr();
      const int listedResult = WalkShapeRecords(bytes.data(), size, list, query, listed, &listedCounts);
      const std::string listedLog = testing::internal::GetCapturedStderr();
      EXPECT_EQ(listedResult, walkedResult) << file.Name;
      EXPECT_TRUE(listed.Parts == walked.Parts) << file.Name;
      EXPECT_EQ(listedCounts.Records, walkedCounts.Records) << file.Name;
      EXPECT_EQ(listedCounts.Drawn, walkedCounts.Drawn) << file.Name;
      EXPECT_EQ(listedCounts.Skipped, walkedCounts.Skipped) << file.Name;
      EXPECT_EQ(listedCounts.Resyncs, walkedCounts.Resyncs) << file.Name;
      EXPECT_EQ(listedLog, walkedLog) << file.Name;
    }
  }
}

// The loader lists the records of a shapefile it loads, and the layer's
// drawing then goes through that list.
TEST(ShapefileList, LoadedLayerIsWalkedThroughItsList) {
  TempFolder dir;
  MapLayerData layer;
  WriteLayerWithAGap(dir, "states", Shape(5, {0}, {{1, 1}, {2, 2}, {1, 2}}), layer);
  Collector fromFile;
  ShapeWalkCounts fileCounts;
  testing::internal::CaptureStderr();
  // The baseline has to be read before loading, while the layer has no buffer and the reader must
  // go to the file.
  ASSERT_EQ(ReadShapefile(layer, World(), fromFile, &fileCounts), 0);

  std::vector<MapLayerData*> layers = {&layer};
  std::atomic<int32_t> done{0}, total{0};
  LoadMapObjects(layers, 1, done, total);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(layer.DataBuffer, nullptr);
  ASSERT_NE(layer.ShapeRecords, nullptr);
  EXPECT_EQ(layer.ShapeRecords->Entries.size(), 2u);
  EXPECT_EQ(layer.ShapeRecords->Resyncs, 1);  // through the index beside the file

  // The file on disk no longer matters, not even its index.
  std::filesystem::remove(dir / "states.shx");
  // Now a bare header without records: if the reader went back to the disk, no parts would come
  // out.
  WriteFileBytes(layer.ShapeFile, ShpBuilder().Shp());
  Collector fromList;
  ShapeWalkCounts listCounts;
  EXPECT_EQ(ReadQuietly(layer, fromList, &listCounts), 0);
  ASSERT_EQ(fromList.Parts.size(), 2u);
  // Both sides decode the same stored bytes, so exact equality of the doubles is right here.
  EXPECT_EQ(fromList.Parts[1].Points, fromFile.Parts[1].Points);
  EXPECT_EQ(listCounts.Resyncs, fileCounts.Resyncs);
  EXPECT_EQ(listCounts.Drawn, 2);
}

// The real national boundaries: every record that the index lists is reached.
TEST(ShapefileRealData, EveryRecordOfTheBoundaryFileIsReached) {
  const std::string path = kRealData + "/naturalearth/ne_10m_admin_0_boundary_lines_land.shp";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not at hand";
  const std::string shp = ReadFileBytes(path);
  const std::string shx = ReadFileBytes(path.substr(0, path.size() - 4) + ".shx");
  ASSERT_GT(shx.size(), 100u);
  // The first point of every record the index lists.
  std::set<std::pair<double, double>> listed;
  // Index entries are 8 bytes each after the 100-byte header, and their offsets count words, hence
  // the doubling.
  for (size_t at = 100; at + 8 <= shx.size(); at += 8) {
    const size_t off = 2 * static_cast<size_t>(GetBe32(shx, at));
    ASSERT_LE(off + 60, shp.size());
    // The part count sits 44 bytes into the record (8 of head, 36 of content). Its two low bytes
    // are read, enough for up to 65535 parts. The part starts follow at 52, and the first point
    // comes after them.
    const int32_t parts = static_cast<int32_t>(static_cast<uint8_t>(shp[off + 44]) | static_cast<uint8_t>(shp[off + 45])
                                                                                         << 8);
    double x = 0, y = 0;
    std::memcpy(&x, shp.data() + off + 52 + 4 * static_cast<size_t>(parts), 8);
    std::memcpy(&y, shp.data() + off + 60 + 4 * static_cast<size_t>(parts), 8);
    // The set is searched for exact doubles later, so this conversion must give precisely what Lon
    // and Lat give; scaling in another way could miss by the last bit.
    listed.emplace(x * 1e7, y * 1e7);
  }
  const int64_t records = static_cast<int64_t>((shx.size() - 100) / 8);

  // The second round has no index, so the gaps must be crossed by searching, with the same records
  // reached.
  const std::string* indexes[] = {&shx, nullptr};
  for (const std::string* index : indexes) {
    Collector seen;
    ShapeWalkCounts counts;
    ASSERT_EQ(Walk(shp, seen, World(), &counts, index), 0);
    EXPECT_EQ(counts.Records, records);
    EXPECT_EQ(counts.Drawn, records);
    EXPECT_GE(counts.Resyncs, 1);  // the file has unused bytes between two records
    std::set<std::pair<double, double>> reached;
    // Empty parts are not handed over, so front() has a point to return. This gathers the first
    // point of every part, which includes the first point of each record.
    for (const SeenPart& p : seen.Parts) reached.insert(p.Points.front());
    for (const auto& first : listed) EXPECT_TRUE(reached.count(first)) << first.first << " " << first.second;
  }

  // Through the layer, with the index found beside the file.
  MapLayerData layer;
  layer.ShapeFile = path;
  Collector seen;
  ShapeWalkCounts counts;
  EXPECT_EQ(ReadQuietly(layer, seen, &counts), 0);
  EXPECT_EQ(counts.Records, records);
}
