/*
 * Exercises the set-up, map loading and release of a CVUVErir engine against a temp folder that
 * serves as the map folder. SetUpLayers turns the desktop size, the toolbar rectangle, the GPS
 * path and the configured folder into 25 layers, each with its own bitmap and engine.
 * LoadMapObjects then takes the map bounds from a file and fits the view to them. The fixture
 * fixes the desktop at 64 x 48 before each test, so expected sizes follow from that and the
 * toolbar height. Tests that watch the engine's release put it in an inner block and check the
 * result once the block has ended.
 */
#include "render/engine.h"

#include "mapdata/map_folder.h"
#include "render/layer.h"
#include "render/layer_loaders.h"
#include "render/styles.h"
#include "tests/support/map_folder_setting.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// A map folder named in a settings file of a temp folder.
class EngineTest : public ::testing::Test {
protected:
  void SetUp() override { platform::SetDesktopClientRect({0, 0, 64, 48}); }
  // The registered loader outlives a single test, so it is cleared here; otherwise RecordGpsLoad
  // would still be called by engines of later tests.
  void TearDown() override { SetGpsFileLoader(nullptr); }

  // Ends in a dot, so a test appends only the suffix: Base() + "s73" is the objects file of layer
  // 3 and Base() + "si73" its index.
  std::string Base() const { return dir.Path() + "/MELVOMapData."; }

  // Must stay the first member: the two below are initialised from its path, and members are
  // destroyed in reverse order, so the folder also outlasts them.
  TempFolder dir;
  ScopedMapFolderSetting setting{dir, dir.Path()};
  ScopedEnvVar hkcu{"QUORVANE_HKCU", dir / "HKCU.ini"};
};

// The loader is a plain function that carries no state, so the test passes its list through this
// pointer. Null means that calls are not recorded.
std::vector<std::string>* gLoadedGpsFiles = nullptr;

int RecordGpsLoad(CVUVErir& engine) {
  if (gLoadedGpsFiles != nullptr) gLoadedGpsFiles->push_back(engine.GpsFile);
  return 0;
}

}  // namespace

TEST_F(EngineTest, SetUpBuildsTheLayerTableInOrder) {
  CVUVErir engine;
  // Has to be set before SetUpLayers, which passes the path on to the last layer and that layer's
  // engine.
  engine.GpsFile = "/daten/woche.xml";
  engine.ToolbarRect[1] = 0;
  engine.ToolbarRect[3] = 30;
  ASSERT_EQ(engine.SetUpLayers(), 0);
  // Stops the test on a wrong count, because the checks below index the table up to 24.
  ASSERT_EQ(engine.Layers.size(), 25u);
  EXPECT_EQ(engine.ProgressDone.load(), 30);
  EXPECT_EQ(engine.ProgressTotal.load(), 30);
  EXPECT_EQ(engine.ProgressDone2.load(), 0);
  EXPECT_EQ(engine.ProgressTotal2.load(), 40);

  struct Row {
    int index;
    int kind;
    std::string first, second;
    int styleClass;
    uint32_t colour1, colour2;
    int64_t maxSpan, casingSpan;
  };
  const std::string base = Base();
  // A sample of the table by zero-based index. The file suffix does not always give the style
  // class: s7 has class 7, but s56 has 37 and s45 has 36, so both are spelled out.
  const Row rows[] = {
      {0, 1, dir.Path() + "/ne_10m_admin_1_states_provinces.shp", "", 0, 0xFFE1DED8, 0xFFE1DED8, 1800000000, 0},
      {1, 1, dir.Path() + "/ne_10m_admin_0_boundary_lines_land.shp", "", 0, 0, 0xFFD3C3CC, 1800000000, 0},
      {2, 2, base + "s73", base + "si73", 73, 0xFF6666FF, 0xFF101010, 1757812, 439453},
      {8, 2, base + "s67", base + "si67", 67, 0xFFDCDCE8, 0xFF101010, 1757812, 878906},
      {11, 2, base + "s7", base + "si7", 7, 0xFFFDFDFD, 0xFF101010, 3515625, 878906},
      {13, 2, base + "s56", base + "si56", 37, 0xFFFDFDFD, 0xFF101010, 14062500, 878906},
      {14, 2, base + "s5", base + "si5", 5, 0xFFFDFDFD, 0xFF101010, 14062500, 3515625},
      {15, 2, base + "s45", base + "si45", 36, 0xFFF5F9BB, 0xFF101010, 28125000, 3515625},
      {17, 2, base + "s34", base + "si34", 35, 0xFFFCD6A1, 0xFF101010, 225000000, 14062500},
      {21, 2, base + "s12", base + "si12", 33, 0xFFE98F9F, 0xFF101010, 225000000, 28125000},
      {22, 2, base + "s1", base + "si1", 1, 0xFFE98F9F, 0xFF101010, 225000000, 28125000},
  };
  for (const Row& row : rows) {
    const COSMThread& layer = *engine.Layers[row.index];
    SCOPED_TRACE("layer " + std::to_string(row.index + 1));
    EXPECT_EQ(layer.Kind, row.kind);
    EXPECT_EQ(row.kind == 1 ? layer.ShapeFile : layer.ObjectsFile, row.first);
    EXPECT_EQ(layer.IndexFile, row.second);
    EXPECT_EQ(layer.StyleClass, row.styleClass);
    EXPECT_EQ(layer.Colour1, row.colour1);
    EXPECT_EQ(layer.Colour2, row.colour2);
    EXPECT_EQ(layer.MaxSpan, row.maxSpan);
    EXPECT_EQ(layer.CasingMaxSpan, row.casingSpan);
    EXPECT_EQ(layer.CasingColour, row.kind == 2 ? 0xFF303030u : 0u);
    EXPECT_EQ(layer.CasingImage != nullptr, row.kind == 2);
  }
  const COSMThread& places = *engine.Layers[23];
  EXPECT_EQ(places.Kind, 3);
  EXPECT_EQ(places.OceansFile, base + "oceans");
  EXPECT_EQ(places.CitiesFile, base + "c1");
  EXPECT_EQ(places.Colour1, 0u);
  EXPECT_EQ(places.Colour2, 0xFF101010u);
  const COSMThread& gps = *engine.Layers[24];
  EXPECT_EQ(gps.Kind, 4);
  EXPECT_EQ(gps.ObjectsFile, "/daten/woche.xml");
  EXPECT_EQ(gps.Engine->GpsFile, "/daten/woche.xml");
  EXPECT_EQ(gps.Colour1, 0xFF30F030u);
  EXPECT_EQ(gps.Colour2, 0xFFFFFFFFu);

  // Every kind-2 layer takes the colour of its style class.
  const std::map<int32_t, uint32_t> classColours = {
      {1, 0xFFE98F9F},  {2, 0xFFFBBFAB},  {3, 0xFFFCD6A1},  {4, 0xFFF5F9BB},  {5, 0xFFFDFDFD},  {6, 0xFFFDFDFD},
      {7, 0xFFFDFDFD},  {33, 0xFFE98F9F}, {34, 0xFFFBBFAB}, {35, 0xFFFCD6A1}, {36, 0xFFF5F9BB}, {37, 0xFFFDFDFD},
      {65, 0xFFECEDEC}, {66, 0xFFFDFDFD}, {67, 0xFFDCDCE8}, {68, 0xFFFDFDFD}, {69, 0xFF6666FF}, {70, 0xFFDCDCDC},
      {71, 0xFFFFBFC9}, {72, 0xFFDCDCDC}, {73, 0xFF6666FF}};
  for (const auto& layer : engine.Layers) {
    if (layer->Kind == 2) {
      const auto colour = classColours.find(layer->StyleClass);
      // Ends the test for a class without an entry, as the next line dereferences the iterator.
      ASSERT_NE(colour, classColours.end()) << "style class " << layer->StyleClass;
      EXPECT_EQ(layer->Colour1, colour->second) << "style class " << layer->StyleClass;
    }
  }
}

TEST_F(EngineTest, LayerBitmapsHaveTheDesktopMapAreaSize) {
  CVUVErir engine;
  engine.AreaWidth = 17;  // the window's size plays no part
  engine.AreaHeight = 5;
  engine.ToolbarRect[1] = 2;
  engine.ToolbarRect[3] = 12;  // toolbar 10 px high
  platform::SetDesktopClientRect({0, 0, 64, 48});
  engine.SetUpLayers();
  ASSERT_NE(engine.WorkImage, nullptr);
  EXPECT_EQ(engine.WorkImage->Width(), 64);
  EXPECT_EQ(engine.WorkImage->Height(), 48 - 10);
  // Set-up touches no pixel memory: bitmaps stay zero until a drawing that
  // uses them clears them to the key.
  EXPECT_EQ(engine.WorkImage->Pixel(0, 0), 0u);
  for (const auto& layer : engine.Layers) {
    EXPECT_EQ(layer->LayerImage->Width(), 64);
    EXPECT_EQ(layer->LayerImage->Height(), 38);
    EXPECT_EQ(layer->LayerImage->Pixel(63, 37), 0u);
    // The offset is the toolbar's height, 12 - 2 = 10, not its lower edge at 12.
    EXPECT_FLOAT_EQ(layer->DrawArea.Y, 10.0f);
    EXPECT_FLOAT_EQ(layer->Engine->AreaHeight, 38.0f);
    EXPECT_EQ(layer->Busy.load(), 1);
    if (layer->CasingImage) {
      EXPECT_EQ(layer->CasingImage->Height(), 38);
    }
  }
}

TEST_F(EngineTest, WithoutMapFolderTheBareMarkerNamesTheFiles) {
  // With this source missing too, no folder is found, and the names carry neither a folder nor a
  // leading slash.
  ScopedEnvVar hklm("QUORVANE_HKLM", dir / "missing.ini");
  CVUVErir engine;
  engine.SetUpLayers();
  ASSERT_EQ(engine.Layers.size(), 25u);
  EXPECT_EQ(engine.Layers[2]->ObjectsFile, "MELVOMapData.s73");
  EXPECT_EQ(engine.Layers[0]->ShapeFile, "ne_10m_admin_1_states_provinces.shp");
}

TEST_F(EngineTest, GpsLayerEngineIsHandedToTheRegisteredReader) {
  std::vector<std::string> loaded;
  gLoadedGpsFiles = &loaded;
  SetGpsFileLoader(&RecordGpsLoad);
  {
    CVUVErir engine;
    engine.GpsFile = "/daten/woche.xml";
    engine.SetUpLayers();
  }
  // Cleared after the engine is gone, so that its load is recorded, and before the list goes out
  // of scope, so that no dangling pointer stays behind.
  gLoadedGpsFiles = nullptr;
  // Comparing the whole list also proves that the reader ran exactly once, so the main engine,
  // which holds the same path, did not call it as well.
  EXPECT_EQ(loaded, std::vector<std::string>{"/daten/woche.xml"});
}

TEST_F(EngineTest, ReleaseWritesOneTimingLinePerEngineLayersFirst) {
  testing::internal::CaptureStderr();
  {
    CVUVErir engine;
    engine.SetUpLayers();
  }
  const std::string out = testing::internal::GetCapturedStderr();
  int lines = 0;
  // The ++pos moves the search past the start of the last match; without it the same line would be
  // found forever.
  for (size_t pos = 0; (pos = out.find("Time for clearing memory = ", pos)) != std::string::npos; ++pos) ++lines;
  EXPECT_EQ(lines, 36);  // 10 side-file readers, 25 layer engines, then the main engine
  EXPECT_NE(out.find(" ms\r\n"), std::string::npos);
}

TEST_F(EngineTest, LoadingReadsTheBoundsAndFitsTheView) {
  // South, west, north, east.
  const int32_t bounds[4] = {470000000, 55000000, 550000000, 150000000};
  // The stream is a temporary that closes at the end of this statement, so the bounds are on disk
  // before LoadMapObjects reads them.
  std::ofstream(Base() + "bounds", std::ios::binary).write(reinterpret_cast<const char*>(bounds), sizeof bounds);
  CVUVErir engine;
  engine.SetUpLayers();
  ASSERT_EQ(engine.LoadMapObjects(), 0);
  EXPECT_EQ(engine.BoundsKnown, 1);
  // The rectangle takes south, west, east, north, while the file has north before east, so the
  // last two values swap places.
  EXPECT_EQ(engine.BoundsRect, COSMRect64(470000000, 55000000, 150000000, 550000000));
  // Widened by a fifth on each side to 45.4..56.6° N, 3.6..16.9° E, then east
  // and west, about the same centre, to the span ratio that a 2:1 drawing
  // area shows whole at 51° N.
  EXPECT_EQ(engine.ViewRect, COSMRect64(454000000, -38682907, 243682908, 566000000));
  EXPECT_EQ(engine.ProgressTotal2.load(), 40);
}
