// The oceans-and-places layer drawn into a real layer bitmap: pixels of the
// list colours are read back.
#include "render/engine.h"
#include "render/layer.h"
#include "render/layer_loaders.h"
#include "render/places_layer.h"
#include "tests/support/map_folder_setting.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>

namespace {

constexpr int kW = 1600;
constexpr int kH = 800;

constexpr platform::Argb kOcean = 0xFF2A535F;
// Indexed by the same n as PlaceList, so kFill[n] is the text colour expected from list n. No
// entry equals the black ground 0xFF000000, not even the dark 0xFF101010, so an exact match can
// only come from drawing.
constexpr platform::Argb kFill[5] = {0xFF303030, 0xFF101010, 0xFF707070, 0xFFA0A0A0, 0xFFB0B0B0};
constexpr platform::Argb kBlue = 0xFF0000FF;
constexpr platform::Argb kYellow = 0xFFFFFF00;

// A view centred on (0, 0) with the given latitude span (2:1).
COSMRect64 ViewOfSpan(int64_t span) { return COSMRect64(-(span / 2), -span, span, span - span / 2); }

// A thread with its engine, bitmap and surface, set up so that Draw can run without a window.
// Tests fill the engine's lists first, call Draw, then read pixels through Image. One world unit
// step per pixel is span / height, since the view is span high and twice as wide: span 8000000 on
// 800 rows gives 10000 units per pixel.
struct Layer {
  COSMThread thread;
  Layer(int64_t span, int width = kW, int height = kH) {
    thread.Kind = 3;
    thread.DrawArea = ::DrawArea{0, 0, static_cast<float>(width), static_cast<float>(height)};
    thread.LayerImage = std::make_unique<platform::Bitmap>(width, height);
    // The surface is built on the bitmap, so the bitmap has to exist first.
    thread.LayerGraphics = std::make_unique<platform::Surface>(*thread.LayerImage);
    thread.LayerGraphics->FillRectangle(0xFF000000,
                                        platform::RectF{0, 0, static_cast<float>(width), static_cast<float>(height)});
    // ViewOfSpan keeps odd spans exact: 900000001 runs from -450000000 to 450000001. The tests
    // that probe a limit by a single unit depend on that.
    thread.Engine->ViewRect = ViewOfSpan(span);
  }
  CVUVErir& Engine() { return *thread.Engine; }
  void Draw() { DrawOceansAndCities(Engine(), thread); }
  const platform::Bitmap& Image() const { return *thread.LayerImage; }
};

// An empty defaultName is replaced by name, so a place made with one name reads the same whichever
// of the two the layer picks. Only a test that passes both can tell them apart.
std::unique_ptr<COSMCityValues> MakePlace(int32_t lon, int32_t lat, const std::string& name,
                                          const std::string& defaultName = "", int32_t placeClass = 1) {
  auto p = std::make_unique<COSMCityValues>();
  p->Lon = lon;
  p->Lat = lat;
  p->Name = name;
  p->DefaultName = defaultName.empty() ? name : defaultName;
  p->PlaceClass = placeClass;
  return p;
}

std::unique_ptr<COSMStreetSymbols> MakeSymbol(int32_t lon, int32_t lat, const std::string& text) {
  auto s = std::make_unique<COSMStreetSymbols>();
  s->Lon = lon;
  s->Lat = lat;
  s->Text = text;
  return s;
}

// Bounding box of the pixels of one colour in a window; Right < Left when none.
struct Box {
  // Starts inverted, so the first matching pixel sets all four edges through min and max.
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1, Count = 0;
};
// Scans columns x0 to x1 - 1 and rows y0 to y1 - 1, but the box it returns includes its Right and
// Bottom pixels, so Right - Left is one less than the width. Only exact matches count: blended
// pixels at the edge of a glyph are skipped. The default window is the default size of Layer.
Box FindColour(const platform::Bitmap& bmp, platform::Argb colour, int x0 = 0, int y0 = 0, int x1 = kW, int y1 = kH) {
  Box b;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (bmp.Pixel(x, y) != colour) continue;
      b.Left = std::min(b.Left, x);
      b.Right = std::max(b.Right, x);
      b.Top = std::min(b.Top, y);
      b.Bottom = std::max(b.Bottom, y);
      ++b.Count;
    }
  }
  return b;
}

// n must be 0 to 4. The pointer leads to the engine's own list, so changes through it are what the
// next Draw sees.
CityList* PlaceList(CVUVErir& e, int n) {
  CityList* lists[] = {&e.CityPlaces0, &e.CityPlaces1, &e.CityPlaces2, &e.CityPlaces3, &e.CityPlaces4};
  return lists[n];
}

}  // namespace

// Each place limit is probed at its value and one unit above it: list 2 is there at 140625000 and
// gone at 140625001. The ocean names are pinned less tightly, as they show at 900000000 and are
// gone at 140625001, with nothing tested between.
TEST(PlacesLayer, EachListAppearsUpToItsSpan) {
  struct Case {
    int64_t Span;
    bool Ocean;
    bool Places[5];
  } cases[] = {
      {900000001, true, {false, false, false, false, false}}, {900000000, true, {true, true, false, false, false}},
      {140625001, false, {true, true, false, false, false}},  {140625000, false, {true, true, true, false, false}},
      {14062501, false, {true, true, true, false, false}},    {14062500, false, {true, true, true, true, false}},
      {8780001, false, {true, true, true, true, false}},      {8780000, false, {true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    // One list at a time, so no name hides another.
    {
      Layer layer(c.Span);
      layer.Engine().OceanPlaces.push_back(MakePlace(0, 0, "Stiller Ozean", "", 10));
      layer.Draw();
      EXPECT_EQ(FindColour(layer.Image(), kOcean).Count > 0, c.Ocean) << "oceans at span " << c.Span;
    }
    for (int n = 0; n < 5; ++n) {
      // A fresh layer for each list starts on black, so text from an earlier case cannot be
      // counted.
      Layer layer(c.Span);
      PlaceList(layer.Engine(), n)->push_back(MakePlace(0, 0, "Mittelstadt"));
      layer.Draw();
      EXPECT_EQ(FindColour(layer.Image(), kFill[n]).Count > 0, c.Places[n]) << "list " << n << " at span " << c.Span;
    }
  }
}

// At this span a pixel is 1800000000 / 800 = 2250000 units, so the label at longitude 600000000
// lies about 267 px right of the centre, near x 1066. The two labels at the centre compete for one
// spot, and the earlier one in the list gets it.
TEST(PlacesLayer, ContinentsShowInTheirColourAndOtherLabelsOnlyTakeRoom) {
  Layer layer(1800000000);
  layer.Engine().OceanPlaces.push_back(MakePlace(0, 0, "Sonstiges", "", 5));
  layer.Engine().OceanPlaces.push_back(MakePlace(0, 0, "Kontinent", "", 20));  // same spot: refused
  layer.Engine().OceanPlaces.push_back(MakePlace(600000000, 0, "Erdteil", "", 20));
  layer.Draw();
  const Box continent = FindColour(layer.Image(), 0xFF726F69);
  ASSERT_GT(continent.Count, 0);
  // Had the refused label been drawn, its text around x 800 would pull Left below 900.
  EXPECT_GT(continent.Left, kW / 2 + 100);  // only the one away from the first label
}

// Two narrow names in one list, the first of which claims its spot. At 15 px the second must
// vanish, at 60 px it must stay, so the least distance allowed lies somewhere between.
TEST(PlacesLayer, APlaceFifteenPixelsFromAnotherIsLeftOut) {
  const int64_t span = 8000000;  // 10,000 world units per pixel
  for (const int apart : {15, 60}) {
    Layer layer(span);
    layer.Engine().CityPlaces1.push_back(MakePlace(0, 0, "I"));
    layer.Engine().CityPlaces1.push_back(MakePlace(apart * 10000, 0, "I"));
    layer.Draw();
    // The windows are 12 px wide and do not overlap even at 15 px: columns 794 to 805 for the
    // first name, 809 to 820 for the second. A pixel is thus never credited to the wrong name.
    const Box first = FindColour(layer.Image(), kFill[1], kW / 2 - 6, 0, kW / 2 + 6, kH);
    const Box second = FindColour(layer.Image(), kFill[1], kW / 2 + apart - 6, 0, kW / 2 + apart + 6, kH);
    EXPECT_GT(first.Count, 0);
    EXPECT_EQ(second.Count > 0, apart == 60) << apart;
  }
}

TEST(PlacesLayer, OriginalNamesChooseNameElseDefaultName) {
  for (const uint8_t original : {0, 1}) {
    Layer layer(8000000);
    layer.Engine().ShowOriginalNames = original;
    layer.Engine().CityPlaces1.push_back(MakePlace(0, 0, "WWWWWWWWWW", "I"));
    layer.Draw();
    const Box text = FindColour(layer.Image(), kFill[1]);
    ASSERT_GT(text.Count, 0);
    EXPECT_EQ(text.Right - text.Left > 60, original == 1) << int(original);
  }
}

TEST(PlacesLayer, FarPlacesAreNotDrawnAndBrokenNamesDoNoHarm) {
  Layer layer(8000000);
  CityList& list = layer.Engine().CityPlaces1;
  // The extreme corner of the int32_t range, where position arithmetic in 32 bits would overflow.
  // The minimum is written as a subtraction because 2147483648 is not an int literal.
  list.push_back(MakePlace(2147483647, -2147483647 - 1, "Weit"));
  list.push_back(MakePlace(0, 0, ""));
  // This name and the two after it lie 200, 200 and 350 px from the centre at 10000 units per
  // pixel, on different rows, so they do not compete for room.
  list.push_back(MakePlace(0, 2000000, "\xF0\x9F"));            // cut-off UTF-8
  list.push_back(MakePlace(0, -2000000, "&#65;&amp;&#;\xC4"));  // entities and a Latin-1 letter
  // Wider than the 1600 px bitmap even at two pixels a letter.
  list.push_back(MakePlace(0, 3500000, std::string(1023, 'M')));
  layer.Draw();
  // The main point is that Draw returns at all; this adds that the odd records did not stop every
  // name from being drawn.
  EXPECT_GT(FindColour(layer.Image(), kFill[1]).Count, 0);
}

TEST(PlacesLayer, ShieldsShowTheirTextInTheirShape) {
  Layer layer(10000000);
  layer.Engine().StreetSymbols1.push_back(MakeSymbol(0, 0, "12"));
  layer.Draw();
  const Box shield = FindColour(layer.Image(), kBlue);
  ASSERT_GT(shield.Count, 0);
  // Wider than high: measured as "12A".
  EXPECT_GT(shield.Right - shield.Left, shield.Bottom - shield.Top);
  // The shield is centred on its point, give or take 2 px for rounding.
  EXPECT_LE(std::abs((shield.Left + shield.Right) / 2 - kW / 2), 2);
  EXPECT_LE(std::abs((shield.Top + shield.Bottom) / 2 - kH / 2), 2);
  // White border and white text inside.
  EXPECT_EQ(layer.Image().Pixel(shield.Left + 1, (shield.Top + shield.Bottom) / 2), 0xFFFFFFFFu);
  // Cuts three pixels off each side of the shield, which removes the white border checked above.
  // The white that remains belongs to the digits.
  const Box text = FindColour(layer.Image(), 0xFFFFFFFF, shield.Left + 3, shield.Top + 3, shield.Right - 2,
                              shield.Bottom - 2);
  EXPECT_GT(text.Count, 3);
}

// Refused are a lower-case first letter, a leading minus, eight characters and an empty text.
TEST(PlacesLayer, ShieldTextsOutsideTheRulesAreNotDrawn) {
  for (const char* text : {"a12", "-1", "12345678", ""}) {
    Layer layer(10000000);
    layer.Engine().StreetSymbols1.push_back(MakeSymbol(0, 0, text));
    layer.Draw();
    EXPECT_EQ(FindColour(layer.Image(), kBlue).Count, 0) << text;
  }
  // The counterpart at the length limit: seven characters are still drawn, so the eight above fail
  // by length and not because they are digits.
  Layer layer(10000000);
  layer.Engine().StreetSymbols1.push_back(MakeSymbol(0, 0, "1234567"));
  layer.Draw();
  EXPECT_GT(FindColour(layer.Image(), kBlue).Count, 0);
}

TEST(PlacesLayer, ShieldListsAppearUpToTheirSpans) {
  struct Case {
    int64_t Span;
    bool List1, List2, List3;
  } cases[] = {{56250001, false, false, false},
               {56250000, true, false, false},
               {30000000, true, false, false},
               {28125000, true, true, false},
               {14062500, true, true, true}};
  for (const Case& c : cases) {
    Layer layer(c.Span);
    // Scales with the span to keep the distance on screen constant: 28125000 / 800 = 35156 units
    // per pixel, times 200. The shields stand near x 600, 800 and 1000 in each case and do not
    // push each other out.
    const int32_t apart = static_cast<int32_t>(c.Span / 800 * 200);  // 200 px between lists
    layer.Engine().StreetSymbols1.push_back(MakeSymbol(-apart, 0, "A1"));
    layer.Engine().StreetSymbols2.push_back(MakeSymbol(0, 0, "B2"));
    layer.Engine().StreetSymbols3.push_back(MakeSymbol(apart, 0, "K3"));
    layer.Draw();
    EXPECT_EQ(FindColour(layer.Image(), kBlue).Count > 0, c.List1) << c.Span;
    // Lists 2 and 3 both draw in yellow, so only the window tells them apart: columns 700 to 899
    // for list 2, from 900 on for list 3. List 1 is the only blue one and can be sought
    // everywhere.
    EXPECT_EQ(FindColour(layer.Image(), kYellow, kW / 2 - 100, 0, kW / 2 + 100, kH).Count > 0, c.List2) << c.Span;
    EXPECT_EQ(FindColour(layer.Image(), kYellow, kW / 2 + 100, 0, kW, kH).Count > 0, c.List3) << c.Span;
  }
}

// Both would show alone at this span, so a missing shield means the name had already claimed the
// spot.
TEST(PlacesLayer, NamesComeBeforeShieldsAtTheSameSpot) {
  Layer layer(8000000);
  layer.Engine().CityPlaces1.push_back(MakePlace(0, 0, "Stadt"));
  layer.Engine().StreetSymbols1.push_back(MakeSymbol(0, 0, "A5"));
  layer.Draw();
  EXPECT_GT(FindColour(layer.Image(), kFill[1]).Count, 0);
  EXPECT_EQ(FindColour(layer.Image(), kBlue).Count, 0);
}

// Imports an OpenStreetMap extract with the map-set tool and loads its side
// files into the layer's engine; false when the extract is not there.
bool ImportAndLoad(const std::string& name, const TempFolder& dir, Layer& layer) {
  const std::string extract = std::string(QUORVANE_TEST_DATA_DIR) + "/osm/" + name;
  // Checked before the tool runs, so a missing extract makes the caller skip while a failing
  // import counts as a test failure.
  if (!std::ifstream(extract).good()) return false;
  const std::string set = dir / "set";
  const std::string command = std::string(QUORVANE_TEST_BIN_DIR "/quorvane-mapset import '") + extract + "' --out '" +
                              set + "' --date 2024-01-01 > '" + (dir / "log.txt") + "' 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, whose exit code means something only after WIFEXITED.
  // EXPECT is used because the ASSERT macros return without a value and do not compile in a
  // function that returns bool.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  // A named local, so it lives through the load below; an unnamed temporary would end before it.
  ScopedMapFolderSetting setting(dir, set);
  LoadSideFilesParallel(layer.Engine());
  return true;
}

// A view of the given span centred on a world point.
COSMRect64 ViewAround(int64_t lon, int64_t lat, int64_t span) {
  // The rectangle takes bottom latitude, left longitude, right longitude, top latitude. Halving
  // the span twice loses one unit when it is odd, unlike ViewOfSpan; the callers pass an even
  // 2000000.
  return COSMRect64(lat - span / 2, lon - span, lon + span, lat + span / 2);
}

// An imported extract: the name of a known village stands where it lies.
TEST(PlacesLayerRealData, VillageNameIsWrittenAtItsPlace) {
  // Declared before the layer and so destroyed after it: the folder outlasts whatever the layer
  // loaded from it.
  TempFolder dir;
  const int64_t span = 2000000;  // about 22 km north to south
  Layer layer(span);
  if (!ImportAndLoad("north-bayreuth.osm.pbf", dir, layer)) GTEST_SKIP() << "no extract";
  const COSMCityValues* village = nullptr;
  int list = -1;
  // The inner break leaves one list only, so the outer condition must stop the search too;
  // otherwise list would go on past the village's own list and pick the wrong colour.
  for (int n = 0; n < 5 && village == nullptr; ++n) {
    for (const auto& p : *PlaceList(layer.Engine(), n)) {
      if (p->DefaultName == "Neudrossenfeld") {
        village = p;
        list = n;
        break;
      }
    }
  }
  ASSERT_NE(village, nullptr);
  // Set only now, because the village's position is known only after the import. The record
  // belongs to the layer's list, so the lists must stay unchanged while village is in use.
  layer.Engine().ViewRect = ViewAround(village->Lon, village->Lat, span);
  layer.Draw();
  const Box name = FindColour(layer.Image(), kFill[list], kW / 2 - 120, kH / 2 - 20, kW / 2 + 120, kH / 2 + 20);
  EXPECT_GT(name.Count, 20);
  // The text must reach more than 20 px to both sides of the centre, which shows it is centred on
  // the place and not merely near it.
  EXPECT_LT(name.Left, kW / 2 - 20);
  EXPECT_GT(name.Right, kW / 2 + 20);
}

// An imported extract: the motorway's number stands on a shield at its place.
TEST(PlacesLayerRealData, MotorwayShieldIsDrawnAtItsPlace) {
  TempFolder dir;
  const int64_t span = 2000000;
  Layer layer(span);
  if (!ImportAndLoad("heidelberg.test.osm.pbf", dir, layer)) GTEST_SKIP() << "no extract";
  // Stops the test before element 0 of an empty list is read.
  ASSERT_FALSE(layer.Engine().StreetSymbols1.empty());
  const COSMStreetSymbols& first = *layer.Engine().StreetSymbols1[0];
  layer.Engine().ViewRect = ViewAround(first.Lon, first.Lat, span);
  layer.Draw();
  const Box shield = FindColour(layer.Image(), kBlue, kW / 2 - 40, kH / 2 - 20, kW / 2 + 40, kH / 2 + 20);
  ASSERT_GT(shield.Count, 20);
  EXPECT_GT(
      FindColour(layer.Image(), 0xFFFFFFFF, shield.Left + 3, shield.Top + 3, shield.Right - 2, shield.Bottom - 2).Count,
      3);
}

TEST(PlacesLayer, LongListsDrawTheSamePixelsByGridAsWalkedWhole) {
  // Lists long enough for their grids, spread over 20° x 10°, so views of
  // under a degree take a small part of each; names crowd enough that the
  // order of the records decides which are left out. The reference also
  // builds every candidate's outline to test its room.
  const auto fill = [](CVUVErir& e, uint32_t seed) {
    // The seed alone decides the records, so two layers filled with the same seed hold equal
    // lists.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> lon(-100000000, 100000000), lat(-50000000, 50000000);
    for (int n = 0; n < 5; ++n) {
      CityList& list = *PlaceList(e, n);
      // The grid layer is filled twice, and the second set must replace the first, not extend it.
      ClearCityList(list);
      // The compiler may draw longitude and latitude in either order, but both layers run this
      // same code and still get the same points.
      for (int i = 0; i < 4500; ++i) list.push_back(MakePlace(lon(random), lat(random), "Ort " + std::to_string(i)));
    }
    for (SymbolList* list : {&e.StreetSymbols1, &e.StreetSymbols2, &e.StreetSymbols3}) {
      ClearSymbolList(*list);
      for (int i = 0; i < 5000; ++i) list->push_back(MakeSymbol(lon(random), lat(random), "B " + std::to_string(i)));
    }
  };
  // At span 8000000 a view covers 16000000 by 8000000 units, 0.64 % of the area, or about 29 of
  // 4500 places. The others reach over the edge of the lists, take a quarter of them (50000000) or
  // hold them whole (140000000).
  struct View {
    int64_t Lon, Lat, Span;
  } views[] = {
      {0, 0, 8000000},         {95000000, 48000000, 8000000}, {-99000000, -49000000, 3000000},
      {0, 0, 14000000},        {30000000, 0, 50000000},       {0, 0, 140000000},
      {400000000, 0, 8000000},  // off the lists
  };
  for (const uint32_t seed : {1u, 2u}) {
    Layer byGrid(1);
    Layer whole(1);
    // The reference layer. The grids object is made here because its flag has to be set before the
    // first Draw.
    whole.Engine().ListGrids = std::make_unique<PlaceListGrids>();
    whole.Engine().ListGrids->WalkWholeLists = true;
    whole.Engine().MeasureEveryName = true;
    fill(whole.Engine(), seed);
    // The grid layer draws the first lists too, so its grids must notice
    // when the lists are replaced.
    fill(byGrid.Engine(), 1);
    byGrid.Draw();
    // The new lists are as long as the old ones, so their size does not give the change away. With
    // seed 2 the records differ as well, and a grid kept from seed 1 would name the wrong ones.
    fill(byGrid.Engine(), seed);
    for (const View& v : views) {
      const COSMRect64 view(v.Lat - v.Span / 2, v.Lon - v.Span, v.Lon + v.Span, v.Lat + v.Span - v.Span / 2);
      // Twice over: the first drawing of a text in the process may differ
      // in a few glyph pixels from later ones, whichever layer draws it.
      for (int round = 0; round < 2; ++round) {
        for (Layer* layer : {&byGrid, &whole}) {
          // Without a new black ground, pixels of the previous view or round would remain. Only
          // the second round is left to compare.
          layer->thread.LayerGraphics->FillRectangle(0xFF000000, platform::RectF{0, 0, kW, kH});
          layer->Engine().ViewRect = view;
          layer->Draw();
        }
      }
      int differing = 0;
      // Guards against a hollow pass, as two black bitmaps would also have no differing pixels.
      int coloured = 0;
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          differing += byGrid.Image().Pixel(x, y) != whole.Image().Pixel(x, y) ? 1 : 0;
          coloured += whole.Image().Pixel(x, y) != 0xFF000000 ? 1 : 0;
        }
      }
      EXPECT_EQ(differing, 0) << "seed " << seed << ", view at " << v.Lon << "," << v.Lat << " span " << v.Span;
      // Leaves out the view at longitude 400000000, whose left edge 392000000 lies far beyond the
      // lists' end at 100000000.
      if (v.Lon < 200000000) {
        EXPECT_GT(coloured, 0) << "view at " << v.Lon << "," << v.Lat;
      }
    }
  }
}
