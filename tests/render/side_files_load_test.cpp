// The ten side files loaded in parallel into a layer engine's lists.
#include "render/engine.h"
#include "render/layer_loaders.h"
#include "tests/support/map_folder_setting.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// One line of a place file, nine tab-separated fields with three empty ones after the name. The
// coordinates are degrees × 10^7, near 48° and 9°, and differ by i so that records stay distinct.
std::string Place(int i, const std::string& name, const char* word) {
  return std::to_string(i) + "\t" + std::to_string(480000000 + i) + "\t" + std::to_string(90000000 + i) + "\t0\t" +
         name + "\t\t\t\t" + word + "\n";
}

// One line of a symbol file, also nine fields, but here the text comes before the coordinates.
std::string Symbol(int i, const std::string& text) {
  return std::to_string(i) + "\tmotorway\t1\t0\t\t\t" + text + "\t480000000\t90000000\n";
}

}  // namespace

TEST(SideFilesLoad, EveryFileGoesToItsOwnList) {
  TempFolder dir;
  ScopedMapFolderSetting setting(dir, dir.Path());
  const std::string base = dir / "MELVOMapData.";
  // List n gets n + 1 records, so a mix-up shows in the counts.
  const char* places[] = {"oceans", "c0", "c1", "c2", "c3", "c4", "cs", "cs1"};
  for (int n = 0; n < 8; ++n) {
    std::string text;
    // Names start with A, B, C and so on, followed by the file's ending, so a name tells both its
    // record and its file.
    for (int i = 0; i <= n; ++i) text += Place(i, std::string(1, static_cast<char>('A' + i)) + places[n], "town");
    WriteFileBytes(base + places[n], text);
  }
  const char* symbols[] = {"ss1", "ss2", "ss3"};
  for (int n = 0; n < 3; ++n) {
    std::string text;
    // The symbol files go on with 9, 10 and 11 records, so no count equals that of a place list.
    for (int i = 0; i <= n + 8; ++i) text += Symbol(i, "B " + std::to_string(n));
    WriteFileBytes(base + symbols[n], text);
  }

  CVUVErir engine;
  EXPECT_EQ(LoadSideFilesParallel(engine), 0);
  EXPECT_EQ(engine.OceanPlaces.size(), 1u);
  EXPECT_EQ(engine.CityPlaces0.size(), 2u);
  EXPECT_EQ(engine.CityPlaces1.size(), 3u);
  EXPECT_EQ(engine.CityPlaces2.size(), 4u);
  EXPECT_EQ(engine.CityPlaces3.size(), 5u);
  EXPECT_EQ(engine.CityPlaces4.size(), 6u);
  EXPECT_EQ(engine.CsPlaces.size(), 7u);
  EXPECT_EQ(engine.Cs1Places.size(), 8u);
  // The third record of file c1.
  EXPECT_EQ(engine.CityPlaces1[2]->Name, "Cc1");
  // The seven names in cs begin with A to G, one each, so every letter's first place is at its own
  // position.
  EXPECT_EQ(engine.CsLetterIndex, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(engine.StreetSymbols1.size(), 9u);
  EXPECT_EQ(engine.StreetSymbols2.size(), 10u);
  EXPECT_EQ(engine.StreetSymbols3.size(), 11u);
  EXPECT_EQ(engine.StreetSymbols3[0]->Text, "B 2");
  // The shared scratch lists must not keep records after the load.
  EXPECT_TRUE(engine.PlaceScratch.empty());
  EXPECT_TRUE(engine.SymbolScratch.empty());

  // Loading again replaces the lists; a file gone leaves its list empty.
  std::remove((base + "c3").c_str());
  // A missing file is no error: the result is still 0.
  EXPECT_EQ(LoadSideFilesParallel(engine), 0);
  // Appending instead of replacing would give 4.
  EXPECT_EQ(engine.CityPlaces0.size(), 2u);
  EXPECT_TRUE(engine.CityPlaces3.empty());
}
