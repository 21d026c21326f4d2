#include "mapdata/map_loader.h"
#include "mapdata/object_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mapdata/map_folder.h"
#include "platform/memory_status.h"
#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

// Readable failure messages for rectangles.
void PrintTo(const PlainRect64& r, std::ostream* out) {
  *out << "{MinLat " << r.MinLat << ", MinLon " << r.MinLon << ", MaxLon " << r.MaxLon << ", MaxLat " << r.MaxLat
       << "}";
}

namespace {

constexpr int64_t kOverLargest = kLargestLoadedFile + 1;  // [bytes]

std::string Budget(int64_t aboveReserve) { return std::to_string(kLoadReserve + aboveReserve); }

// Bytes that differ from file to file, so a buffer filled from the wrong file shows.
std::string Pattern(int64_t size, int seed) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (int64_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((i * 7 + seed * 31) & 0xFF);
  return bytes;
}

// A file of the given size without writing its blocks.
void WriteSparse(const std::string& path, int64_t size) {
  WriteFileBytes(path, "");
  std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
}

std::string Le32(int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
  return bytes;
}

bool BufferHolds(const uint8_t* buffer, const std::string& bytes) {
  return std::memcmp(buffer, bytes.data(), bytes.size()) == 0;
}

// A map set in a temp folder and a layer list over it, built the way the
// engine sets its layers up: shapefiles first, object layers, then the
// places and GPS layers.
class MapLoaderTest : public testing::Test {
public:  // the rows of the tables below build their layers through these
  MapLoaderTest() : set_(folder_ / kMapMarkerName) {}

  MapLayerData& Add(int32_t kind) {
    layers_.push_back(std::make_unique<MapLayerData>());
    layers_.back()->Kind = kind;
    return *layers_.back();
  }

  MapLayerData& AddShape(const std::string& name, int64_t size) {
    MapLayerData& layer = Add(kLayerShapes);
    layer.ShapeFile = folder_ / name;
    if (size >= 0) WriteFileBytes(layer.ShapeFile, Pattern(size, static_cast<int>(layers_.size())));
    return layer;
  }

  // Sizes of -1 leave the file out.
  MapLayerData& AddObjects(int n, int64_t data, int64_t index) {
    MapLayerData& layer = Add(kLayerObjects);
    layer.ObjectsFile = set_.ObjectsFile(n);
    layer.IndexFile = set_.IndexFile(n);
    if (data >= 0) WriteFileBytes(layer.ObjectsFile, Pattern(data, n));
    if (index >= 0) WriteFileBytes(layer.IndexFile, Pattern(index, n + 100));
    return layer;
  }

  // A split index: the parts list holds the given bands; parts[i] is the size
  // of part file i (-1: no file). An unsplit index is written too, to be ignored.
  MapLayerData& AddSplit(int n, int64_t data, const std::vector<std::pair<int32_t, int32_t>>& bands,
                         const std::vector<int64_t>& parts, const std::string& listTail = "") {
    MapLayerData& layer = AddObjects(n, data, 400);
    std::string list;
    for (const auto& [minLon, maxLon] : bands) list += Le32(minLon) + Le32(maxLon);
    WriteFileBytes(set_.IndexPartsList(n), list + listTail);
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string path = set_.IndexPartFile(n, static_cast<int>(i));
      if (parts[i] >= 0 && !path.empty()) WriteFileBytes(path, Pattern(parts[i], n + 200 + static_cast<int>(i)));
    }
    return layer;
  }

  // The places and GPS layers, pointed at a loadable file to show they are left alone.
  void AddOthers() {
    const std::string someFile = folder_ / "other";
    WriteFileBytes(someFile, Pattern(100, 1));
    for (int32_t kind : {kLayerPlaces, kLayerGps}) {
      MapLayerData& layer = Add(kind);
      layer.ObjectsFile = someFile;
      layer.IndexFile = someFile;
      layer.ShapeFile = someFile;
    }
  }

  void Load(int32_t progressTotal = 30) {
    std::vector<MapLayerData*> list;
    for (auto& layer : layers_) list.push_back(layer.get());
    list.insert(list.begin() + 1, nullptr);  // a hole in the list is skipped
    progressDone2_ = 99;
    EXPECT_EQ(LoadMapObjects(list, progressTotal, progressDone2_, progressTotal2_), 0);
    EXPECT_EQ(progressTotal2_.load(), progressTotal + 10);
  }

  // One letter per layer:
  //   S shapefile in memory    B data and index     I index only
  //   P data and every part    p every part, no data
  //   L parts listed, none in memory                - nothing
  //   ? any other mix
  // Also checks that every buffer holds its file and every size matches.
  std::string States() const {
    std::string states;
    for (const auto& layer : layers_) {
      states += State(*layer);
      CheckContents(*layer);
    }
    return states;
  }

  static char State(const MapLayerData& layer) {
    const bool data = layer.DataBuffer != nullptr;
    const bool index = layer.IndexBuffer != nullptr;
    if (layer.Kind == kLayerShapes) return index ? '?' : data ? 'S' : '-';
    if (layer.Kind != kLayerObjects) return data || index || !layer.IndexParts.empty() ? '?' : '-';
    if (layer.IndexParts.empty()) return data && index ? 'B' : index ? 'I' : data ? '?' : '-';
    if (index) return '?';
    size_t buffered = 0, nameable = 0;
    for (const auto& part : layer.IndexParts) {
      nameable += !part->PartPath.empty();
      buffered += part->PartBuffer != nullptr;
    }
    if (buffered == nameable) return data ? 'P' : 'p';
    return buffered == 0 && !data ? 'L' : '?';
  }

  static void CheckContents(const MapLayerData& layer) {
    const std::string& dataFile = layer.Kind == kLayerShapes ? layer.ShapeFile : layer.ObjectsFile;
    if (layer.DataBuffer) {
      const std::string bytes = ReadFileBytes(dataFile);
      EXPECT_EQ(layer.DataSize, static_cast<int64_t>(bytes.size())) << dataFile;
      EXPECT_TRUE(BufferHolds(layer.DataBuffer.get(), bytes)) << dataFile;
    } else {
      EXPECT_EQ(layer.DataSize, 0) << dataFile;
    }
    if (layer.IndexBuffer) {
      const std::string bytes = ReadFileBytes(layer.IndexFile);
      EXPECT_EQ(layer.IndexSize, static_cast<int64_t>(bytes.size())) << layer.IndexFile;
      EXPECT_TRUE(BufferHolds(layer.IndexBuffer.get(), bytes)) << layer.IndexFile;
      EXPECT_TRUE(SameBlocks(layer.IndexBlocks, SummariseIndexBlocks(layer.IndexBuffer.get(), layer.IndexSize)))
          << "block boxes made with the buffer: " << layer.IndexFile;
    } else {
      EXPECT_EQ(layer.IndexSize, 0) << layer.IndexFile;
    }
    for (const auto& part : layer.IndexParts) {
      if (!part->PartBuffer) continue;
      const std::string bytes = ReadFileBytes(part->PartPath);
      EXPECT_EQ(part->PartSize, static_cast<int64_t>(bytes.size())) << part->PartPath;
      EXPECT_TRUE(BufferHolds(part->PartBuffer.get(), bytes)) << part->PartPath;
      EXPECT_EQ(part->PartBuffer[bytes.size()], 0) << "the extra byte is zero: " << part->PartPath;
      EXPECT_TRUE(SameBlocks(part->PartBlocks, SummariseIndexBlocks(part->PartBuffer.get(), part->PartSize)))
          << "block boxes made with the buffer: " << part->PartPath;
    }
  }

  static bool SameBlocks(const std::vector<IndexBlockBox>& a, const std::vector<IndexBlockBox>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const IndexBlockBox& x, const IndexBlockBox& y) {
      return x.MinLat == y.MinLat && x.MinLon == y.MinLon && x.MaxLat == y.MaxLat && x.MaxLon == y.MaxLon;
    });
  }

  TempFolder folder_;
  MapFileSet set_;
  std::vector<std::unique_ptr<MapLayerData>> layers_;
  std::atomic<int32_t> progressDone2_{0};
  std::atomic<int32_t> progressTotal2_{0};
};

// ---- Budget and pass order ----

struct BudgetRow {
  const char* name;
  void (*layers)(MapLoaderTest&);
  int64_t aboveReserve;  // [bytes] budget beyond the reserve
  const char* states;
  std::optional<int32_t> loaded;  // none: not looked at
};

void PrintTo(const BudgetRow& row, std::ostream* out) { *out << row.name; }

// Shapefiles of 300 and 500 bytes; five object layers A to E, each 1000 bytes
// of data and 200 of index, loaded from E backwards.
void ShapesAndFiveLayers(MapLoaderTest& t) {
  t.AddShape("states.shp", 300);
  t.AddShape("borders.shp", 500);
  for (int n : {73, 72, 71, 70, 69}) t.AddObjects(n, 1000, 200);
  t.AddOthers();
}

// Part sizes count against the budget in the first pass without being tested,
// and not at all in the index pass.
void SplitBetweenTwo(MapLoaderTest& t) {
  t.AddObjects(73, 1000, 200);
  t.AddSplit(72, 1000, {{0, 1}, {1, 2}, {2, 3}}, {100, 100, 100});
  t.AddObjects(71, 1000, 200);
}

void SplitBeforeALargeLayer(MapLoaderTest& t) {
  t.AddObjects(73, 1000, 200);
  t.AddSplit(72, 1000, {{0, 1}, {1, 2}, {2, 3}}, {100, 100, 100});
  t.AddObjects(71, 100000, 200);  // ends the first pass
  t.AddObjects(70, 1000, 200);
}

// The layer where the first pass stops keeps its parts list, so the index pass
// passes it by and its parts stay on disk.
void SplitWhereTheFirstPassStops(MapLoaderTest& t) {
  t.AddObjects(73, 1000, 200);
  t.AddSplit(72, 100000, {{0, 1}, {1, 2}}, {100, 100});
  t.AddObjects(71, 1000, 200);
}

const BudgetRow kBudgetRows[] = {
    {"plenty", ShapesAndFiveLayers, int64_t{1} << 40, "SSBBBBB--", 7},
    // E and D (2400) fit, C does not; both shapefiles fit; then C's index alone.
    {"last_two_then_shapes_then_one_index", ShapesAndFiveLayers, 3500, "SS--IBB--", 5},
    // After S2 the 300 bytes of S1 no longer fit; C's index fits exactly.
    {"shapes_stop_at_first_misfit", ShapesAndFiveLayers, 3100, "-S--IBB--", 4},
    // S2 does not fit, so pass 2 ends although S1 would; two indexes then fit.
    {"shape_pass_ends_early", ShapesAndFiveLayers, 2800, "---IIBB--", 4},
    {"budget_at_reserve", ShapesAndFiveLayers, 0, "---------", 0},
    {"budget_below_reserve", ShapesAndFiveLayers, -kLoadReserve, "---------", 0},
    // 71 takes 1200; 72's data takes the last 1000 although its 300 bytes of
    // parts overdraw the budget; 73's index (200) then no longer fits.
    {"first_pass_takes_part_sizes_untested", SplitBetweenTwo, 2400, "-PB", 2},
    // 70 leaves 400: 71's index takes 200, 72's parts take nothing, 73's index the last 200.
    {"index_pass_leaves_part_sizes_out_of_the_budget", SplitBeforeALargeLayer, 1600, "IpIB", 4},
    {"split_layer_where_first_pass_stops_keeps_parts_on_disk", SplitWhereTheFirstPassStops, 1400, "ILB", std::nullopt},
};

class MapLoaderBudgetTest : public MapLoaderTest, public testing::WithParamInterface<BudgetRow> {};

TEST_P(MapLoaderBudgetTest, PassesShareTheBudgetInOrder) {
  const BudgetRow& row = GetParam();
  row.layers(*this);
  ScopedEnvVar budget(platform::kMemoryBudgetVariable, Budget(row.aboveReserve));
  Load();
  EXPECT_EQ(States(), row.states);
  if (row.loaded) {
    EXPECT_EQ(progressDone2_.load(), *row.loaded);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MapLoaderBudgetTest, testing::ValuesIn(kBudgetRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Split indexes ----

TEST_F(MapLoaderTest, SplitIndexListsLetteredPartsWithTheirBands) {
  const std::vector<std::pair<int32_t, int32_t>> bands = {
      {-1800000000, -50000000}, {-50000000, 100000000}, {100000000, 1800000000}};
  MapLayerData& layer = AddSplit(73, 1000, bands, {120, 80, 0});
  ScopedEnvVar budget(platform::kMemoryBudgetVariable, Budget(int64_t{1} << 40));
  Load();
  EXPECT_EQ(States(), "P");
  EXPECT_EQ(layer.IndexBuffer, nullptr) << "the unsplit index is not loaded";
  ASSERT_EQ(layer.IndexParts.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const COSMThreadObj& part = *layer.IndexParts[i];
    EXPECT_EQ(part.PartPath, layer.IndexFile + "p" + static_cast<char>('a' + i));
    EXPECT_EQ(part.MinLon, bands[i].first);
    EXPECT_EQ(part.MaxLon, bands[i].second);
    EXPECT_NE(part.PartBuffer, nullptr);
  }
  EXPECT_EQ(progressDone2_.load(), 1);
}

struct PartsListRow {
  const char* name;
  int entries;          // bands in the list
  const char* tail;     // bytes after the last whole entry
  int64_t missingPart;  // part without a file, or -1
  size_t parts;         // parts listed afterwards
  const char* states;
};

void PrintTo(const PartsListRow& row, std::ostream* out) { *out << row.name; }

const PartsListRow kPartsListRows[] = {
    {"twenty_bytes_two_parts", 2, "\x01\x02\x03\x04", -1, 2, "P"},
    // A list without a whole entry still means "split": the unsplit index stays on disk.
    {"seven_bytes_no_part", 0, "\x01\x02\x03\x04\x05\x06\x07", -1, 0, "-"},
    {"missing_part_file", 3, "", 1, 3, "P"},
    // Parts 26 and 27 have no letter, hence no file.
    {"more_parts_than_letters", 28, "", -1, 28, "P"},
};

class MapLoaderPartsListTest : public MapLoaderTest, public testing::WithParamInterface<PartsListRow> {};

TEST_P(MapLoaderPartsListTest, PartsFollowTheList) {
  const PartsListRow& row = GetParam();
  std::vector<std::pair<int32_t, int32_t>> bands;
  std::vector<int64_t> sizes;
  for (int i = 0; i < row.entries; ++i) {
    bands.emplace_back(i * 1000, i * 1000 + 999);
    sizes.push_back(i == row.missingPart ? -1 : 40 + i);
  }
  MapLayerData& layer = AddSplit(12, 1000, bands, sizes, row.tail);
  ScopedEnvVar budget(platform::kMemoryBudgetVariable, Budget(int64_t{1} << 40));
  Load();
  EXPECT_EQ(States(), row.states);
  ASSERT_EQ(layer.IndexParts.size(), row.parts);
  for (size_t i = 0; i < row.parts; ++i) {
    const COSMThreadObj& part = *layer.IndexParts[i];
    EXPECT_EQ(part.MinLon, static_cast<int32_t>(i * 1000));
    if (i >= static_cast<size_t>(kMaxIndexParts)) {
      EXPECT_EQ(part.PartPath, "");
      EXPECT_EQ(part.PartSize, 0);
      EXPECT_EQ(part.PartBuffer, nullptr);
    } else if (static_cast<int64_t>(i) == row.missingPart) {
      EXPECT_EQ(part.PartSize, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MapLoaderPartsListTest, testing::ValuesIn(kPartsListRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Odd files ----

struct OddFileRow {
  const char* name;
  std::function<void(MapLoaderTest&, MapLayerData&)> spoil;  // applied to the last layer
  const char* states;
};

void PrintTo(const OddFileRow& row, std::ostream* out) { *out << row.name; }

class MapLoaderOddFileTest : public MapLoaderTest, public testing::WithParamInterface<OddFileRow> {};

const OddFileRow kOddFileRows[] = {
    {"data_over_largest_loads_index_alone",
     [](MapLoaderTest&, MapLayerData& l) { WriteSparse(l.ObjectsFile, kOverLargest); }, "SBBI"},
    {"index_over_largest_loads_nothing",
     [](MapLoaderTest&, MapLayerData& l) { WriteSparse(l.IndexFile, kOverLargest); }, "SBB-"},
    {"data_missing_loads_index_alone", [](MapLoaderTest&, MapLayerData& l) { std::filesystem::remove(l.ObjectsFile); },
     "SBBI"},
    {"index_missing_loads_nothing", [](MapLoaderTest&, MapLayerData& l) { std::filesystem::remove(l.IndexFile); },
     "SBB-"},
    {"folder_for_data_counts_as_missing",
     [](MapLoaderTest&, MapLayerData& l) {
       std::filesystem::remove(l.ObjectsFile);
       std::filesystem::create_directory(l.ObjectsFile);
     },
     "SBBI"},
    {"empty_data_loads_index_alone", [](MapLoaderTest&, MapLayerData& l) { WriteFileBytes(l.ObjectsFile, ""); },
     "SBBI"},
    {"empty_index_loads_nothing", [](MapLoaderTest&, MapLayerData& l) { WriteFileBytes(l.IndexFile, ""); }, "SBB-"},
};

TEST_P(MapLoaderOddFileTest, OtherLayersLoadAsUsual) {
  const OddFileRow& row = GetParam();
  AddShape("borders.shp", 500);
  AddObjects(73, 1000, 200);
  AddObjects(72, 1000, 200);
  MapLayerData& odd = AddObjects(71, 1000, 200);
  row.spoil(*this, odd);
  ScopedEnvVar budget(platform::kMemoryBudgetVariable, Budget(int64_t{1} << 40));
  Load();
  EXPECT_EQ(States(), row.states);
}

INSTANTIATE_TEST_SUITE_P(Rows, MapLoaderOddFileTest, testing::ValuesIn(kOddFileRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapLoaderTest, ShapefileOverLargestIsSkippedAndTheNextOneLoaded) {
  AddShape("states.shp", 300);
  WriteSparse(AddShape("borders.shp", 0).ShapeFile, kOverLargest);
  AddShape("missing.shp", -1);
  ScopedEnvVar budget(platform::kMemoryBudgetVariable, Budget(int64_t{1} << 40));
  Load();
  EXPECT_EQ(States(), "S--");
  EXPECT_EQ(progressDone2_.load(), 1);
}

// ---- Bounds ----

std::string BoundsBytes(int32_t south, int32_t west, int32_t north, int32_t east) {
  return Le32(south) + Le32(west) + Le32(north) + Le32(east);
}

struct BoundsRow {
  const char* name;
  std::optional<std::string> file;  // nullopt: no bounds file
  bool read;
  PlainRect64 bounds;  // MinLat, MinLon, MaxLon, MaxLat
};

void PrintTo(const BoundsRow& row, std::ostream* out) { *out << row.name; }

const PlainRect64 kUntouched{1, 2, 3, 4};

const BoundsRow kBoundsRows[] = {
    {"sixteen_bytes",
     BoundsBytes(470000000, 55000000, 550000000, 150000000),
     true,
     {470000000, 55000000, 150000000, 550000000}},
    {"negative_values_sign_extended", BoundsBytes(-350000000, -1000, -1, 2), true, {-350000000, -1000, 2, -1}},
    {"longer_file_uses_first_sixteen", BoundsBytes(1, 2, 3, 4) + "trailing", true, {1, 2, 4, 3}},
    {"twelve_bytes_changes_nothing", BoundsBytes(1, 2, 3, 4).substr(0, 12), false, kUntouched},
    {"thirteen_bytes_fourth_from_one_byte", BoundsBytes(10, 20, 30, 0).substr(0, 12) + "\xFF", true, {10, 20, 255, 30}},
    // The missing high byte is 0, so the value stays positive.
    {"fifteen_bytes_not_sign_extended",
     BoundsBytes(10, 20, 30, 0).substr(0, 12) + "\xFF\xFF\xFF",
     true,
     {10, 20, 16777215, 30}},
    {"empty_file", std::string(), false, kUntouched},
    {"no_file", std::nullopt, false, kUntouched},
};

class BoundsFileTest : public testing::TestWithParam<BoundsRow> {};

TEST_P(BoundsFileTest, ReadsFourValuesInFileOrder) {
  const BoundsRow& row = GetParam();
  TempFolder folder;
  const MapFileSet set(folder / kMapMarkerName);
  if (row.file) WriteFileBytes(set.BoundsFile(), *row.file);
  PlainRect64 bounds = kUntouched;
  EXPECT_EQ(ReadBoundsFile(set.MarkerPath(), bounds), row.read);
  EXPECT_EQ(bounds, row.bounds);
}

INSTANTIATE_TEST_SUITE_P(Rows, BoundsFileTest, testing::ValuesIn(kBoundsRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoundsFileEdgeTest, NoMarkerOrAFolderReadsNothing) {
  TempFolder folder;
  const MapFileSet set(folder / kMapMarkerName);
  std::filesystem::create_directory(set.BoundsFile());
  PlainRect64 bounds = kUntouched;
  EXPECT_FALSE(ReadBoundsFile("", bounds));
  EXPECT_FALSE(ReadBoundsFile(set.MarkerPath(), bounds));
  EXPECT_EQ(bounds, kUntouched);
}

struct FitRow {
  const char* name;
  PlainRect64 bounds;  // MinLat, MinLon, MaxLon, MaxLat
  PlainRect64 view;
};

void PrintTo(const FitRow& row, std::ostream* out) { *out << row.name; }

constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();

const FitRow kFitRows[] = {
    {"fifth_of_each_span_added",
     {470000000, 55000000, 150000000, 550000000},
     {454000000, 36000000, 169000000, 566000000}},
    {"whole_world_stays_clamped",
     {-900000000, -1800000000, 1800000000, 900000000},
     {-900000000, -1800000000, 1800000000, 900000000}},
    {"clamped_on_one_side_only",
     {850000000, 1700000000, 1790000000, 895000000},
     {841000000, 1682000000, 1800000000, 900000000}},
    // Spans of 7 give margins of 1; reversed spans of -7 give -1 (toward zero, not -2).
    {"margins_truncate_toward_zero", {0, 0, 7, 7}, {-1, -1, 8, 8}},
    {"reversed_spans_truncate_toward_zero", {10, 0, -7, 3}, {11, 1, -8, 2}},
    {"absurd_values_stay_in_the_world",
     {kI64Min, kI64Min, kI64Max, kI64Max},
     {-900000000, -1800000000, 1800000000, 900000000}},
};

class FitViewTest : public testing::TestWithParam<FitRow> {};

TEST_P(FitViewTest, WidensAndClamps) {
  const FitRow& row = GetParam();
  EXPECT_EQ(FitViewToBounds(row.bounds), row.view);
}

INSTANTIATE_TEST_SUITE_P(Rows, FitViewTest, testing::ValuesIn(kFitRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
