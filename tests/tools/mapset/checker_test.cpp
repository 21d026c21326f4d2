// The checker against the writer: a fresh sample passes, and each kind of
// damage done to a copy of it is found. Damaged files must never crash it.
#include "platform/byte_order.h"
#include "tests/support/temp_folder.h"
#include "tools/mapset/check/checker.h"
#include "tools/mapset/sample/random.h"
#include "tools/mapset/sample/sample.h"
#include "tools/mapset/writer/byte_order.h"
#include "tools/mapset/writer/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace mapset {
namespace {

namespace fs = std::filesystem;

class CheckerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    pristine_ = std::make_unique<TempFolder>();
    SampleOptions options;
    options.Folder = pristine_->Path();
    options.Seed = 11;
    options.Scale = 0.01;
    options.Split = {400, 300};  // small enough that several layers are split
    WriteSample(options);
  }
  static void TearDownTestSuite() { pristine_.reset(); }

  // A fresh copy of the sample to damage: hard links to the generated files,
  // each replaced by a copy of its own before it is changed (Unshare).
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(copy_.Path())) fs::remove_all(entry.path());
    LinkTree(pristine_->Path(), copy_.Path());
  }

  static void LinkTree(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(from)) {
      const fs::path target = to / entry.path().filename();
      if (entry.is_directory()) {
        fs::create_directory(target);
        LinkTree(entry.path(), target);
        continue;
      }
      std::error_code linkFailed;
      fs::create_hard_link(entry.path(), target, linkFailed);
      if (linkFailed) fs::copy_file(entry.path(), target);
    }
  }

  std::string File(const std::string& suffix) const { return copy_.Path() + "/MELVOMapData." + suffix; }
  std::string Shape(const std::string& name) const { return copy_.Path() + "/" + name; }

  // The first layer whose index is split.
  int SplitLayer() const {
    for (int n : kObjectLayerFileNumbers)
      if (fs::exists(File("si" + std::to_string(n) + "p"))) return n;
    return -1;
  }

  Report Check() const {
    Report report;
    CheckMapSet(copy_.Path(), report);
    return report;
  }

  static std::unique_ptr<TempFolder> pristine_;
  TempFolder copy_;
};

std::unique_ptr<TempFolder> CheckerTest::pristine_;

// The copy's files are hard links to the sample until a test changes one:
// then that file alone becomes a copy of its own, so the sample stays whole.
void Unshare(const std::string& path) {
  if (!fs::exists(path)) return;
  const std::string own = path + ".own";
  fs::copy_file(path, own, fs::copy_options::overwrite_existing);
  fs::rename(own, path);
}
void Overwrite(const std::string& path, const std::string& bytes) {
  Unshare(path);
  WriteWholeFile(path, bytes);
}

void Patch(const std::string& path, size_t offset, const std::string& bytes) {
  std::string content = ReadBackFile(path);
  ASSERT_LE(offset + bytes.size(), content.size()) << path;
  content.replace(offset, bytes.size(), bytes);
  Overwrite(path, content);
}
std::string Le32(int32_t v) {
  std::string s;
  PutLeI32(s, v);
  return s;
}
std::string Le64(int64_t v) {
  std::string s;
  PutLeI64(s, v);
  return s;
}
std::string Be32(int32_t v) {
  std::string s;
  PutBeI32(s, v);
  return s;
}
int32_t ReadLe32(const std::string& path, size_t offset) {
  const std::string content = ReadBackFile(path);
  return platform::LoadLeI32(reinterpret_cast<const unsigned char*>(content.data()) + offset);
}
// Where field k (from 1) of the first line begins.
size_t FieldStart(const std::string& text, int k) {
  size_t at = 0;
  for (int f = 1; f < k; ++f) at = text.find('\t', at) + 1;
  return at;
}
void Edit(const std::string& path, const std::function<void(std::string&)>& change) {
  std::string content = ReadBackFile(path);
  change(content);
  Overwrite(path, content);
}

TEST_F(CheckerTest, TheSamplePassesWithoutErrorsOrWarnings) {
  ASSERT_GT(SplitLayer(), 0) << "the fixture should hold a split index";
  const Report report = Check();
  EXPECT_EQ(report.Errors(), 0);
  EXPECT_EQ(report.Warnings(), 0);
  if (report.Errors() + report.Warnings() > 0) report.Print(stdout);
}

TEST_F(CheckerTest, FindsEachKindOfDamage) {
  struct Row {
    const char* Kind;
    std::function<void()> Damage;
  };
  const int split = SplitLayer();
  ASSERT_GT(split, 0);
  const std::string parts = "si" + std::to_string(split) + "p";
  const std::string states = "ne_10m_admin_1_states_provinces";
  const std::string borders = "ne_10m_admin_0_boundary_lines_land";
  const std::vector<Row> rows = {
      {"object-outside-data",
       [&] { Patch(File("si1"), 32, Le64(static_cast<int64_t>(fs::file_size(File("s1"))) - 8)); }},
      {"too-many-points", [&] { Patch(File("si1"), 40 + 8, Le32(70000)); }},
      {"empty-object", [&] { Patch(File("si1"), 80 + 8, Le32(0)); }},
      // The box shrinks to its northern edge: points further south fall out of it.
      {"box-misses-points", [&] { Patch(File("si1"), 16, Le32(ReadLe32(File("si1"), 24))); }},
      {"box-inverted", [&] { Patch(File("si1"), 16, Le32(ReadLe32(File("si1"), 24) + 1)); }},
      {"coordinate-range", [&] { Patch(File("si1"), 24, Le32(950000000)); }},
      {"index-size", [&] { Edit(File("si1"), [](std::string& s) { s += "0123456"; }); }},
      {"index-missing", [&] { fs::remove(File("si1")); }},
      {"data-missing", [&] { fs::remove(File("s1")); }},
      {"record-outside-band", [&] { Patch(File(parts), 4, Le32(ReadLe32(File(parts), 0))); }},
      {"band-inverted", [&] { Patch(File(parts), 0, Le32(ReadLe32(File(parts), 4) + 1)); }},
      {"parts-list-size", [&] { Edit(File(parts), [](std::string& s) { s += "abc"; }); }},
      {"too-many-parts", [&] { Edit(File(parts), [](std::string& s) { s = std::string(27 * 8, '\0'); }); }},
      {"part-missing", [&] { fs::remove(File(parts + "a")); }},
      {"names-unsorted",
       [&] { Edit(File("wni1"), [](std::string& s) { s = s.substr(16, 16) + s.substr(0, 16) + s.substr(32); }); }},
      {"names-offset", [&] { Patch(File("wni1"), 8, Le64(static_cast<int64_t>(fs::file_size(File("wn1"))) + 10)); }},
      {"names-index-size", [&] { Edit(File("wni1"), [](std::string& s) { s.resize(s.size() - 3); }); }},
      {"names-short-line", [&] { Edit(File("wn1"), [](std::string& s) { s[s.find('\t')] = ' '; }); }},
      {"names-file-missing", [&] { fs::remove(File("wn1")); }},
      {"bounds-size", [&] { Edit(File("bounds"), [](std::string& s) { s.resize(12); }); }},
      {"bounds-inverted", [&] { Patch(File("bounds"), 0, Le32(ReadLe32(File("bounds"), 8) + 1)); }},
      {"info-structure",
       [&] { Overwrite(File("info"), "<mapinfo><name>Musterland</name><date>2025</date></mapinfo>\n"); }},
      {"line-fields", [&] { Edit(File("c2"), [](std::string& s) { s.erase(s.find('\t'), 1); }); }},
      {"line-no-newline", [&] { Edit(File("c3"), [](std::string& s) { s.pop_back(); }); }},
      {"field-too-long", [&] { Edit(File("c3"), [](std::string& s) { s.insert(s.find("\tvillage"), 1100, 'x'); }); }},
      {"nul-byte", [&] { Edit(File("c4"), [](std::string& s) { s[s.size() / 2] = '\0'; }); }},
      {"bad-number", [&] { Edit(File("ss1"), [](std::string& s) { s.insert(FieldStart(s, 8), "x"); }); }},
      {"shp-header", [&] { Patch(Shape(states + ".shp"), 3, "\x0B"); }},
      {"shp-header",
       [&] {
         Patch(Shape(borders + ".shp"), 24, Be32(static_cast<int32_t>(fs::file_size(Shape(borders + ".shp")) / 2 + 1)));
       }},
      {"shp-record", [&] { Patch(Shape(states + ".shp"), 104, Be32(0x7FFFFFF0)); }},
      {"shp-record", [&] { Patch(Shape(states + ".shp"), 108 + 36, Le32(-1)); }},
      // The first point moves ten degrees east of its record's box.
      {"shp-box",
       [&] {
         std::string shp = ReadBackFile(Shape(states + ".shp"));
         const auto* content = reinterpret_cast<const unsigned char*>(shp.data()) + 108;
         const size_t first = 108 + 44 + 4 * static_cast<size_t>(platform::LoadLeI32(content + 36));
         std::string x;
         PutLeF64(x, platform::LoadLeF64(reinterpret_cast<const unsigned char*>(shp.data()) + first) + 10);
         Patch(Shape(states + ".shp"), first, x);
       }},
      {"shx-mismatch", [&] { Patch(Shape(states + ".shx"), 100, Be32(52)); }},
      // Eight bytes nobody uses after the first record; header and index still agree with the file.
      {"shp-gap",
       [&] {
         const std::string shp = Shape(states + ".shp"), shx = Shape(states + ".shx");
         std::string bytes = ReadBackFile(shp), index = ReadBackFile(shx);
         const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
         const size_t end = 108 + 2 * static_cast<size_t>(platform::LoadBeI32(u + 104));
         bytes.insert(end, 8, '\0');
         std::string length;
         PutBeI32(length, static_cast<int32_t>(bytes.size() / 2));
         bytes.replace(24, 4, length);
         Overwrite(shp, bytes);
         for (size_t at = 108; at + 8 <= index.size(); at += 8) {
           std::string moved;
           PutBeI32(moved, platform::LoadBeI32(reinterpret_cast<const unsigned char*>(index.data()) + at) + 4);
           index.replace(at, 4, moved);
         }
         Overwrite(shx, index);
       }},
      {"dbf-mismatch", [&] { Patch(Shape(borders + ".dbf"), 4, Le32(99)); }},
  };
  for (const Row& row : rows) {
    SetUp();  // a fresh copy for each row
    row.Damage();
    const Report report = Check();
    EXPECT_GT(report.Count(row.Kind), 0) << row.Kind;
    EXPECT_GT(report.Errors(), 0) << row.Kind;
    if (report.Count(row.Kind) == 0) report.Print(stdout);
  }
}

TEST_F(CheckerTest, AllowedGapsAreWarningsAndKeepTheSetConsistent) {
  const std::pair<const char*, std::function<void()>> rows[] = {
      {"missing-file", [&] { fs::remove(File("ss3")); }},
      {"layer-missing",
       [&] {
         for (const char* f : {"s73", "si73", "wn73", "wni73"}) fs::remove(File(f));
       }},
      {"symbol-text", [&] { Edit(File("ss2"), [](std::string& s) { s[FieldStart(s, 7)] += 'a' - 'A'; }); }},
      {"outside-bounds", [&] { Patch(File("bounds"), 12, Le32(ReadLe32(File("bounds"), 4) + 1)); }},
  };
  for (const auto& [kind, damage] : rows) {
    SetUp();
    damage();
    const Report report = Check();
    EXPECT_GT(report.Count(kind), 0) << kind;
    EXPECT_EQ(report.Errors(), 0) << kind;
  }
}

// Files cut exactly at a record boundary look sound record by record; what
// they lose (objects, names, whole parts) must still make the set inconsistent.
TEST_F(CheckerTest, CutsAtRecordBoundariesLoseObjectsOrNames) {
  const int split = SplitLayer();
  ASSERT_GT(split, 0);
  const std::string list = "si" + std::to_string(split) + "p";
  const int64_t parts = static_cast<int64_t>(fs::file_size(File(list)) / 8);
  ASSERT_GE(parts, 2);
  const std::string lastPart = list + static_cast<char>('a' + parts - 1);
  // Keeps the first half of the whole records, or of the whole entries.
  auto halve = [&](const std::string& suffix, size_t unit) {
    Edit(File(suffix), [unit](std::string& s) { s.resize(s.size() / unit / 2 * unit); });
  };
  const std::vector<std::pair<std::vector<const char*>, std::function<void()>>> rows = {
      {{"data-unreachable", "names-unknown-id"}, [&] { halve(list + "a", 40); }},
      {{"data-unreachable", "names-unknown-id"}, [&] { halve(lastPart, 40); }},
      // The list keeps its first band only: the other parts are never read.
      {{"part-unlisted", "data-unreachable"}, [&] { Edit(File(list), [](std::string& s) { s.resize(8); }); }},
      {{"data-unreachable", "names-unknown-id"}, [&] { Overwrite(File("si1"), ""); }},
      {{"names-unreachable"}, [&] { Overwrite(File("wni1"), ""); }},
      {{"names-unreachable"}, [&] { halve("wni1", 16); }},
      {{"names-unreachable"}, [&] { fs::remove(File("wni1")); }},
      {{"names-unknown-id"}, [&] { Patch(File("wni1"), 0, Le64(1)); }},
  };
  int row = 0;
  for (const auto& [kinds, damage] : rows) {
    SetUp();
    damage();
    const Report report = Check();
    EXPECT_GT(report.Errors(), 0) << "row " << row;
    for (const char* kind : kinds) EXPECT_GT(report.Count(kind), 0) << "row " << row << ": " << kind;
    if (report.Errors() == 0) report.Print(stdout);
    ++row;
  }
}

TEST_F(CheckerTest, AnEmptyOrMissingFolderIsNoMapSet) {
  TempFolder empty;
  Report report;
  CheckMapSet(empty.Path(), report);
  EXPECT_EQ(report.Count("no-map-set"), 1);
  Report missing;
  CheckMapSet(empty.Path() + "/nowhere", missing);
  EXPECT_EQ(missing.Count("no-map-set"), 1);
}

// Garbage written over every file, and files cut short, only give reports.
TEST_F(CheckerTest, SurvivesGarbageInEveryFile) {
  for (uint64_t round = 0; round < 3; ++round) {
    SetUp();
    Random random(round + 1);
    std::vector<fs::path> files;  // listed before any is replaced
    for (const auto& entry : fs::directory_iterator(copy_.Path())) files.push_back(entry.path());
    for (const fs::path& file : files) {
      std::string bytes = ReadBackFile(file.string());
      if (bytes.empty()) continue;
      if (round == 2) {
        bytes.resize(random.Below(static_cast<uint32_t>(bytes.size())));
      } else {
        for (int k = 0; k < 48; ++k)
          bytes[random.Below(static_cast<uint32_t>(bytes.size()))] = static_cast<char>(random.Next());
      }
      Overwrite(file.string(), bytes);
    }
    const Report report = Check();
    EXPECT_GT(report.Errors(), 0) << "round " << round;
  }
}

TEST(CheckerOnOtherSets, NaturalEarthFiles) {
  const std::string folder = QUORVANE_TEST_DATA_DIR "/naturalearth/";
  if (!fs::exists(folder + "countries_10m_dach_clip.shp")) GTEST_SKIP() << "no shared data at " << folder;
  Report polygons;
  CheckShapefile(folder + "countries_10m_dach_clip.shp", polygons);
  EXPECT_EQ(polygons.Errors(), 0);
  if (polygons.Errors() > 0) polygons.Print(stdout);
  // The border lines hold unused bytes between two records: the walk from
  // record to record, which is how the viewer reads, loses its way there.
  // Every other record is sound.
  Report lines;
  CheckShapefile(folder + "ne_10m_admin_0_boundary_lines_land.shp", lines);
  EXPECT_EQ(lines.Errors(), lines.Count("shp-gap"));
  if (lines.Errors() != lines.Count("shp-gap")) lines.Print(stdout);
}

}  // namespace
}  // namespace mapset
