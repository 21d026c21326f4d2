/*
 * Exercises the map click tools that select, pick, move, delete and add locations and user
 * positions, and that bend a recorded track through a new position. Clicks are whole pixels on a
 * view whose projection is exact, so coordinates are compared without tolerance. The tools pass
 * state to each other through selection indices in the GPS data: a pick or segment click stores
 * one, and a later move, insertion or route change uses it and sets it back to -1. Track points
 * have to be followed by a rebuilt day list, because its entries hold index ranges into the
 * points.
 */
#include "locations/location_tools.h"

#include "gps/gps_distance.h"
#include "gps/gps_layer.h"
#include "gps/gps_load.h"
#include "platform/graphics.h"
#include "tests/gps/gps_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// A view of 1024 × 512 pixels of 3,276,800 world units each (about a third
// of a degree), wide enough for no stretch. Every division of the
// projection is exact, so pixel (x, y) is exactly the world point
// (LonAt(x), LatAt(y)) and back.
constexpr int64_t kUnit = 3276800;
// The rectangle handed over with each click. It has the same size as AreaWidth and AreaHeight in
// the fixture, so click pixels and map pixels coincide.
const ClientRect kMap{0, 0, 1024, 512};

// Column 512 is longitude 0. LonAt(100) is -412 × 3,276,800 = -1,350,041,600. The product is
// formed in 64 bits, and the cast keeps its value for every column of the map.
int32_t LonAt(int x) { return static_cast<int32_t>((x - 512) * kUnit); }
// Rows count downwards while latitude grows upwards, hence the reversed subtraction: LatAt(40) is
// 216 × 3,276,800 = 707,788,800.
int32_t LatAt(int y) { return static_cast<int32_t>((256 - y) * kUnit); }
// The outer two arguments bound the latitude, the inner two the longitude. 1024 units across and
// 512 down give one unit per pixel on this map, so a larger unit shows more world behind the same
// pixels.
COSMRect64 ViewOf(int64_t unit) { return COSMRect64(-256 * unit, -512 * unit, 512 * unit, 256 * unit); }

// Puts the pixel grid into the main view and offers short ways to fill the data. Tests that change
// data in a loop build a new one for each case, so no selection or removal carries over.
struct Tools : GpsFixture {
  Tools() {
    main.AreaWidth = 1024.0f;
    main.AreaHeight = 512.0f;
    main.ViewRect = ViewOf(kUnit);
    Drivers({"alle Fahrer"});
    // Gives the data a day list while it has no points, so tests that add only locations need no
    // Done. Without a day list the tools find no GPS data at all, as AddNeedsALayerWithADayList
    // checks.
    RebuildDayList(*gps);
  }
  // A track point at pixel (x, y); call Done after the last one.
  COSMGPS& Point(int x, int y, const std::string& name, const std::string& km = "", int32_t user = 0) {
    // The driver is the same for all points, so a position inserted later can be checked for
    // having taken it over. User 1 marks a position the tools may pick, move and delete; 0 marks a
    // recorded one.
    return Add(LonAt(x), LatAt(y), name, "Fahrer 1", km, user);
  }
  // Needs no Done afterwards, since the day list indexes track points and not locations. The
  // returned reference stays valid when the list grows, because the list holds pointers to the
  // records.
  COSMGPS& Location(int x, int y, const std::string& name, const std::string& deleteFlag = "") {
    auto l = std::make_unique<COSMGPS>();
    l->Lon = LonAt(x);
    l->Lat = LatAt(y);
    l->Name = name;
    l->DeleteFlag = deleteFlag;
    // The move leaves l empty, so the return below has to go through the list.
    gps->Locations.push_back(std::move(l));
    return *gps->Locations.back();
  }
  // Each day entry keeps its first point index in Lon and its last in Lat. Points added later stay
  // outside these ranges until this runs again.
  void Done() { RebuildDayList(*gps); }
  // Gives the names in stored order and includes records marked as deleted, so a test can tell a
  // flagged record from a removed one.
  std::vector<std::string> LocationNames() const {
    std::vector<std::string> names;
    for (const auto& l : gps->Locations) names.push_back(l->Name.str());
    return names;
  }
  std::vector<std::string> PointNames() const {
    std::vector<std::string> names;
    for (const auto& p : gps->GpsPoints) names.push_back(p->Name.str());
    return names;
  }
};

PixelPoint At(int x, int y) { return PixelPoint{x, y}; }

// "dd.mm.yyyy hh:mm:ss" with digits where the digits go.
bool HasTimeStampForm(const std::string& text) {
  const std::string form = "00.00.0000 00:00:00";
  // Equal length is checked first, so the loop can index both strings with the same i.
  if (text.size() != form.size()) return false;
  for (size_t i = 0; i < form.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A '0' in the form accepts any digit, and every other character has to match itself. Only the
    // shape counts: "99.99.9999 99:99:99" would pass.
    if (form[i] == '0' ? !digit : text[i] != form[i]) return false;
  }
  return true;
}

// Checks the premise of the other tests, that projecting to the screen and back is exact at a grid
// pixel. If this fails, failures further down say little about the tools themselves.
TEST(LocationTools, PixelGridOfTheFixture) {
  Tools t;
  const PixelPointF p = WorldToScreen(DrawArea{0, 0, 1024, 512}, t.main.ViewRect, LonAt(100), LatAt(40));
  EXPECT_EQ(p.X, 100.0f);
  EXPECT_EQ(p.Y, 40.0f);
  const COSMPoint64 w = WorldAtMapPoint(t.main, kMap, At(100, 40));
  EXPECT_EQ(w.Lon, LonAt(100));
  EXPECT_EQ(w.Lat, LatAt(40));
}

// The radius is inclusive and round, not a square: 6.3 px on both axes gives 79.38, within 9² =
// 81, while 6.4 px gives 81.92 and misses.
TEST(LocationTools, HitRadiusIsNinePixelsInFloat) {
  const struct {
    float dx, dy;
    bool hit;
  } cases[] = {
      {0.0f, 0.0f, true},   {9.0f, 0.0f, true},  {9.01f, 0.0f, false},  {0.0f, -9.0f, true},
      {0.0f, 9.01f, false}, {-6.3f, 6.3f, true}, {-6.4f, -6.4f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLocationHit(PixelPointF{100.0f + c.dx, 50.0f + c.dy}, PixelPointF{100.0f, 50.0f}), c.hit)
        << c.dx << ", " << c.dy;
  }
}

TEST(LocationTools, ClickDistanceDecidesSelectAndDelete) {
  // Screen positions are whole pixels, so just past 9 px is sqrt(82).
  const struct {
    int dx, dy;
    // In squares against 81: (6, 6) gives 72 and hits, (7, 6) gives 85 and misses.
    bool hit;
  } cases[] = {{9, 0, true}, {0, -9, true}, {9, 1, false}, {-1, 9, false}, {6, 6, true}, {7, 6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    Tools t;
    t.Location(300, 200, "Depot");
    // The 0 expected here is the index of the location. The 0 from DeleteAt below only reports
    // success, whatever index was removed.
    EXPECT_EQ(SelectLocationAt(t.main, kMap, At(300 + c.dx, 200 + c.dy)), c.hit ? 0 : -1);
    EXPECT_EQ(t.gps->SelectedLocation, c.hit ? 0 : -1);
    EXPECT_EQ(DeleteAt(t.main, kMap, At(300 + c.dx, 200 + c.dy)), c.hit ? 0 : -1);
    EXPECT_EQ(t.gps->Locations.size(), c.hit ? 0u : 1u);
  }
}

// The click at column 302 is 2 px from the first location and 3 px from the second, so both are
// hit. DeleteAt then takes the later one although it is farther away.
TEST(LocationTools, SelectTakesTheEarlierAndDeleteTheLaterOfOverlappingLocations) {
  Tools t;
  t.Location(300, 200, "erster");
  t.Location(305, 200, "zweiter");
  EXPECT_EQ(SelectLocationAt(t.main, kMap, At(302, 200)), 0);
  EXPECT_EQ(PickForMove(t.main, kMap, At(302, 200)), 0);
  EXPECT_EQ(t.gps->SelectedLocation, 0);
  EXPECT_EQ(DeleteAt(t.main, kMap, At(302, 200)), 0);
  EXPECT_EQ(t.LocationNames(), std::vector<std::string>{"erster"});
  // The selected record "erster" is still there, yet its selection is dropped: a deletion clears
  // the selected location even when another record was removed.
  EXPECT_EQ(t.gps->SelectedLocation, -1);
}

TEST(LocationTools, UserPositionComesBeforeALocationAtTheSameSpot) {
  Tools t;
  t.Point(100, 100, "01.01.2024 08:00:00", "500");
  t.Point(300, 200, "01.01.2024 09:00:00", "", 1);
  t.Point(500, 100, "01.01.2024 10:00:00", "450");
  t.Done();
  t.Location(300, 200, "Kunde");

  // The click is about 1.4 px from both items. The user position wins, and the index of the other
  // kind stays at -1, so a following move has one target only.
  EXPECT_EQ(PickForMove(t.main, kMap, At(301, 199)), 0);
  EXPECT_EQ(t.gps->SelectedUserPoint, 1);
  EXPECT_EQ(t.gps->SelectedLocation, -1);

  EXPECT_EQ(DeleteAt(t.main, kMap, At(301, 199)), 0);
  EXPECT_EQ(t.gps->GpsPoints.size(), 2u);
  EXPECT_EQ(t.gps->Locations.size(), 1u);
  EXPECT_EQ(t.gps->SelectedUserPoint, -1);
  // Two points remain, so the last index of the entry for all points falls from 2 to 1.
  EXPECT_EQ(t.gps->Days[0]->Lat, 1);  // the day list follows the removal

  // With the user position gone, the same click now reaches the location beneath it, and a third
  // click finds nothing.
  EXPECT_EQ(DeleteAt(t.main, kMap, At(301, 199)), 0);
  EXPECT_TRUE(t.gps->Locations.empty());
  EXPECT_EQ(DeleteAt(t.main, kMap, At(301, 199)), -1);
}

// Both points have User 0. The clicks fall exactly on the first one, so it is the kind of the
// point and not the distance that makes the tools refuse.
TEST(LocationTools, RecordedPositionsAreNeitherPickedNorDeleted) {
  Tools t;
  t.Point(100, 100, "01.01.2024 08:00:00", "500");
  t.Point(200, 100, "01.01.2024 09:00:00", "490");
  t.Done();
  EXPECT_EQ(PickForMove(t.main, kMap, At(100, 100)), -1);
  EXPECT_EQ(t.gps->SelectedUserPoint, -1);
  EXPECT_EQ(DeleteAt(t.main, kMap, At(100, 100)), -1);
  EXPECT_EQ(t.gps->GpsPoints.size(), 2u);
}

TEST(LocationTools, OnlyTheSelectedDayWithoutItsSpanIsReached) {
  const struct {
    int32_t day, span;
    // Entry 0 covers all points, entry 1 the first date and entry 2 the second, where the user
    // position sits at index 3. Day 1 with span 1 would take in the second date if spans counted,
    // yet the position stays out of reach.
    bool reached;
  } cases[] = {{0, 0, true}, {0, 6, true}, {1, 0, false}, {1, 1, false}, {1, 13, false}, {2, 0, true}, {7, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("day " + std::to_string(c.day) + " span " + std::to_string(c.span));
    Tools t;
    t.Point(100, 100, "01.01.2024 08:00:00", "500");
    t.Point(150, 100, "01.01.2024 09:00:00", "490");
    t.Point(200, 100, "02.01.2024 08:00:00", "480");
    t.Point(400, 300, "02.01.2024 08:30:00", "", 1);
    t.Point(250, 100, "02.01.2024 09:00:00", "470");
    t.Done();
    t.gps->SelectedDay = c.day;  // 7 is no entry: all points count
    t.gps->DaySpan = c.span;
    // The span is set both on the layer's data and on what GpsDataOf returns for main, so the
    // tested value is there whichever one is read.
    GpsDataOf(t.main).DaySpan = c.span;
    EXPECT_EQ(PickForMove(t.main, kMap, At(400, 300)), c.reached ? 0 : -1);
    EXPECT_EQ(t.gps->SelectedUserPoint, c.reached ? 3 : -1);
    EXPECT_EQ(DeleteAt(t.main, kMap, At(400, 300)), c.reached ? 0 : -1);
    EXPECT_EQ(t.gps->GpsPoints.size(), c.reached ? 4u : 5u);
  }
}

TEST(LocationTools, LocationsMarkedDeletedAreIgnoredByEveryTool) {
  Tools t;
  t.Point(100, 100, "01.01.2024 08:00:00", "500");
  t.Point(400, 100, "01.01.2024 09:00:00", "400");
  t.Done();
  t.Location(250, 250, "geloescht", "1");
  const PixelPoint on = At(250, 250);

  EXPECT_EQ(SelectLocationAt(t.main, kMap, on), -1);
  EXPECT_EQ(PickForMove(t.main, kMap, on), -1);
  // The failed pick left nothing selected, so the move has no target and the flagged record keeps
  // its place.
  EXPECT_EQ(MoveSelectionTo(t.main, kMap, At(10, 10)), -1);
  EXPECT_EQ(t.gps->Locations[0]->Lon, LonAt(250));
  // Chooses the segment so that only the location is missing for ChangeRoute. The -1 below
  // therefore comes from the flagged record being passed over.
  EXPECT_EQ(SelectSegmentAt(t.main, kMap, At(250, 100)), 0);
  EXPECT_EQ(SelectLocationAt(t.main, kMap, on), -1);
  EXPECT_EQ(ChangeRoute(t.main), -1);
  EXPECT_EQ(DeleteAt(t.main, kMap, on), -1);
  ASSERT_EQ(t.gps->Locations.size(), 1u);
  EXPECT_EQ(t.gps->GpsPoints.size(), 2u);

  // A live location under the deleted one is found through it.
  t.Location(251, 250, "Lager");
  // The index is 1 because the flagged record still occupies place 0. It is skipped by the search
  // but not left out of the count.
  EXPECT_EQ(SelectLocationAt(t.main, kMap, on), 1);
  EXPECT_EQ(DeleteAt(t.main, kMap, on), 0);
  EXPECT_EQ(t.LocationNames(), std::vector<std::string>{"geloescht"});
}

TEST(LocationTools, MoveWithNothingPickedMovesNothing) {
  Tools t;
  t.Point(300, 200, "01.01.2024 08:00:00", "", 1);
  t.Done();
  t.Location(300, 200, "Kunde");
  // The revision has to stay equal when nothing moves, just as it has to grow after a real move in
  // MoveKeepsEveryOtherMember.
  const uint64_t revision = t.gps->Revision;
  EXPECT_EQ(MoveSelectionTo(t.main, kMap, At(50, 60)), -1);
  EXPECT_EQ(t.gps->GpsPoints[0]->Lon, LonAt(300));
  EXPECT_EQ(t.gps->Locations[0]->Lon, LonAt(300));
  EXPECT_EQ(t.gps->Revision, revision);
  // A click beside everything clears what was picked before.
  EXPECT_EQ(PickForMove(t.main, kMap, At(300, 200)), 0);
  // A miss resets the earlier pick. Without that, the next click would move the user position
  // picked just before, far from where the user clicked.
  EXPECT_EQ(PickForMove(t.main, kMap, At(600, 20)), -1);
  EXPECT_EQ(MoveSelectionTo(t.main, kMap, At(50, 60)), -1);
  EXPECT_EQ(t.gps->GpsPoints[0]->Lon, LonAt(300));
}

TEST(LocationTools, MoveKeepsEveryOtherMember) {
  const struct {
    const char* what;
    bool userPoint;
  } cases[] = {{"location", false}, {"user position", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tools t;
    t.Point(100, 100, "01.01.2024 08:00:00", "500");
    // The item to move sits at (300, 200); the other one elsewhere.
    COSMGPS& user = t.Point(c.userPoint ? 300 : 200, c.userPoint ? 200 : 300, "01.01.2024 08:10:00", "", 1);
    t.Point(500, 100, "01.01.2024 09:00:00", "480");
    t.Done();
    COSMGPS& location = t.Location(c.userPoint ? 600 : 300, c.userPoint ? 300 : 200, "Kunde Nord");
    // Zip, Id and Color get values of their own, so a move that rebuilt the record instead of
    // changing its coordinates would show up below.
    location.Zip = "12345";
    location.Id = "77";
    location.Color = 0xFF123456;
    COSMGPS& moved = c.userPoint ? user : location;
    // A full copy from before the move. The variable moved is a reference to the live record, so
    // the comparisons below see what the tool did to it.
    const COSMGPS before = moved;

    ASSERT_EQ(PickForMove(t.main, kMap, At(300, 200)), 0);
    EXPECT_EQ(t.gps->SelectedUserPoint, c.userPoint ? 1 : -1);
    EXPECT_EQ(t.gps->SelectedLocation, c.userPoint ? -1 : 0);
    const uint64_t revision = t.gps->Revision;
    EXPECT_EQ(MoveSelectionTo(t.main, kMap, At(40, 330)), 0);
    EXPECT_EQ(moved.Lon, LonAt(40));
    EXPECT_EQ(moved.Lat, LatAt(330));
    EXPECT_EQ(moved.Name, before.Name);
    EXPECT_EQ(moved.Zip, before.Zip);
    EXPECT_EQ(moved.Id, before.Id);
    EXPECT_EQ(moved.Color, before.Color);
    EXPECT_EQ(moved.User, before.User);
    // Only growth is required, not a certain step.
    EXPECT_GT(t.gps->Revision, revision);
    // A move uses up the pick, so a second click on the map cannot shift the same item again.
    EXPECT_EQ(t.gps->SelectedUserPoint, -1);
    EXPECT_EQ(t.gps->SelectedLocation, -1);
    EXPECT_EQ(t.gps->GpsPoints.size(), 3u);
    EXPECT_EQ(t.gps->Locations.size(), 1u);
  }
}

TEST(LocationTools, PickedItemIsDrawnWithAHalo) {
  Tools t;
  t.Point(100, 100, "01.01.2024 08:00:00", "500");
  t.Point(300, 200, "01.01.2024 08:10:00", "", 1);
  t.Point(500, 100, "01.01.2024 09:00:00", "480");
  t.Done();
  t.Location(700, 300, "Kunde");
  COSMThread& layer = *t.main.Layers.front();
  layer.DrawArea = DrawArea{0.0f, 0.0f, 1024.0f, 512.0f};
  layer.LayerImage = std::make_unique<platform::Bitmap>(1024, 512);
  layer.LayerGraphics = std::make_unique<platform::Surface>(*layer.LayerImage);
  CVUVErir& own = *layer.Engine;
  // The layer's engine draws with its own view. It gets the one of main, so drawing and picking
  // agree on where pixel (300, 200) lies.
  own.ViewRect = t.main.ViewRect;
  own.AreaWidth = t.main.AreaWidth;
  own.AreaHeight = t.main.AreaHeight;
  own.ShowPoints = 1;
  // Lines and numbers are off because either could cover the pixel that is probed for the halo.
  own.ShowLines = 0;
  own.ShowNumbers = 0;
  // 8 px from a marker's centre is just outside the marker and inside the
  // 20 px halo around it.
  auto halo = [&](int x, int y) {
    // Paints everything black before each drawing, or the halo of an earlier call would still be
    // found.
    layer.LayerGraphics->FillRectangle(0xFF000000, platform::RectF{0, 0, 1024, 512});
    DrawGpsLayer(own, layer);
    const uint32_t pixel = layer.LayerImage->Pixel(x + 8, y);
    // The probe must be either untouched background or the halo colour. Any other value means that
    // a marker or a blended edge reached the pixel, and the true or false below would mean
    // nothing.
    EXPECT_TRUE(pixel == 0xFF101010 || pixel == 0xFF000000) << std::hex << pixel;
    return pixel == 0xFF101010;
  };
  EXPECT_FALSE(halo(300, 200));
  EXPECT_FALSE(halo(700, 300));
  ASSERT_EQ(PickForMove(t.main, kMap, At(300, 200)), 0);
  EXPECT_TRUE(halo(300, 200));
  EXPECT_FALSE(halo(700, 300));
  // Picking the location also drops the pick of the user position, so the halo moves over and
  // there are never two in this sequence.
  ASSERT_EQ(PickForMove(t.main, kMap, At(700, 300)), 0);
  EXPECT_FALSE(halo(300, 200));
  EXPECT_TRUE(halo(700, 300));
  ASSERT_EQ(MoveSelectionTo(t.main, kMap, At(700, 400)), 0);
  // The move cleared the selection, so the location is drawn at its new place without a halo.
  EXPECT_FALSE(halo(700, 400));
}

// Uses fixed times instead of the clock. One-digit parts are padded, so 7 March, 9:05:02 becomes
// "07.03.2024 09:05:02".
TEST(LocationTools, NewLocationIsNamedAfterTheLocalTime) {
  EXPECT_EQ(LocationTimeName(platform::LocalDateTime{2024, 3, 7, 9, 5, 2}), "07.03.2024 09:05:02");
  EXPECT_EQ(LocationTimeName(platform::LocalDateTime{2025, 12, 31, 23, 59, 59}), "31.12.2025 23:59:59");
}

TEST(LocationTools, AddNeedsALayerWithADayList) {
  CVUVErir bare;
  bare.AreaWidth = 1024.0f;
  bare.AreaHeight = 512.0f;
  bare.ViewRect = ViewOf(kUnit);
  // This engine has no layer at all, while the case below has a layer but no day list. Both have
  // to be refused in the same way.
  EXPECT_EQ(AddLocationAt(bare, kMap, At(10, 10)), -1);

  // A GPS layer whose data never got a day list is no GPS data either.
  GpsFixture fresh;
  fresh.main.AreaWidth = 1024.0f;
  fresh.main.AreaHeight = 512.0f;
  fresh.main.ViewRect = ViewOf(kUnit);
  EXPECT_EQ(AddLocationAt(fresh.main, kMap, At(10, 10)), -1);
  EXPECT_TRUE(fresh.gps->Locations.empty());
  EXPECT_EQ(FindToolGpsData(fresh.main), nullptr);
}

TEST(LocationTools, AddToAGpsFileWithoutPoints) {
  TempFolder dir;
  const std::string file = dir / "leer.gpx";
  WriteFileBytes(file, GpsDocument("<upt lat=\"1\" lon=\"2\"><name>Depot</name></upt>\n"));
  Tools t;
  t.gps->SelectedPoint = 4;
  t.main.Layers[0]->Engine->GpsFile = file;
  LoadGpsFile(*t.main.Layers[0]->Engine);
  ASSERT_TRUE(t.gps->GpsPoints.empty());
  // The entry for all points exists even though the file has none, and that is enough for the tool
  // to accept the data.
  ASSERT_EQ(t.gps->Days.size(), 1u);
  // Set again after loading, so that the -1 at the end can only come from AddLocationAt.
  t.gps->SelectedPoint = 4;

  std::string name;
  bool added = false;
  // The name is the time of the call: bracket it by the clock, and try again
  // in the rare case the seconds turn over in between.
  for (int attempt = 0; attempt < 3 && name.empty(); ++attempt) {
    const std::string before = LocationTimeName(platform::LocalNow());
    added = AddLocationAt(t.main, kMap, At(210, 70)) == 0;
    const std::string after = LocationTimeName(platform::LocalNow());
    // Equal readings before and after mean the call fell within that second, so its name is known
    // exactly.
    if (before == after) name = before;
    // Takes back a record whose second is uncertain before the next try. Otherwise the count of
    // two, one loaded and one added, would not hold.
    if (name.empty() && added) t.gps->Locations.pop_back();
  }
  ASSERT_TRUE(added);
  ASSERT_FALSE(name.empty());
  ASSERT_EQ(t.gps->Locations.size(), 2u);
  const COSMGPS& l = *t.gps->Locations.back();
  EXPECT_EQ(l.Name, name);
  EXPECT_TRUE(HasTimeStampForm(l.Name.str())) << l.Name;
  EXPECT_EQ(l.Lon, LonAt(210));
  EXPECT_EQ(l.Lat, LatAt(70));
  EXPECT_EQ(l.User, 1);
  EXPECT_EQ(l.Color, 0xFFF03030u);
  for (const CGpsText* text : {&l.Id, &l.Location, &l.Zip, &l.AddLocation, &l.AreaCode, &l.Type, &l.DeleteFlag,
                               &l.DeleteDate, &l.DeleteUser, &l.Driver, &l.Km}) {
    EXPECT_TRUE(text->empty());
  }
  EXPECT_EQ(t.gps->SelectedPoint, -1);
}

TEST(LocationTools, ClicksFarOutsideTheWorldAreHeldAtTheRecordRange) {
  Tools t;
  // Eight units per pixel put column 1023 at 511 × 8 × 3,276,800 = 13,395,558,400, far over the
  // 32-bit limit of 2,147,483,647. Simply narrowing that would land the record somewhere else in
  // the world, so the limit itself is expected.
  t.main.ViewRect = ViewOf(8 * kUnit);
  ASSERT_EQ(AddLocationAt(t.main, kMap, At(1023, 0)), 0);
  EXPECT_EQ(t.gps->Locations[0]->Lon, INT32_MAX);
  EXPECT_EQ(t.gps->Locations[0]->Lat, INT32_MAX);
  ASSERT_EQ(AddLocationAt(t.main, kMap, At(0, 511)), 0);
  EXPECT_EQ(t.gps->Locations[1]->Lon, INT32_MIN);
  EXPECT_EQ(t.gps->Locations[1]->Lat, INT32_MIN);
}

// Three recorded points in a row, 100 px apart.
struct ThreeReadings : Tools {
  // The readings run from 1200 to 1100, which makes an odometer distance of 100 km. Each point has
  // its own colour, so a test can tell which one an inserted position took its values from.
  ThreeReadings() {
    Point(100, 180, "01.01.2024 08:00:00", "1200").Color = 0xFF0000AA;
    Point(200, 180, "01.01.2024 09:00:00", "1150").Color = 0xFF0000BB;
    Point(300, 180, "01.01.2024 10:00:00", "1100").Color = 0xFF0000CC;
    Done();
  }
};

TEST(RouteTools, InsertedPositionKeepsTheOdometerDistance) {
  ThreeReadings t;
  const RouteKm plain = RouteDistances(t.main);
  EXPECT_DOUBLE_EQ(plain.Odometer, 100.0);

  // The click is 3 px below the track. The result is the index of the point where the segment
  // starts, here 0.
  EXPECT_EQ(SelectSegmentAt(t.main, kMap, At(150, 183)), 0);
  EXPECT_EQ(t.gps->SelectedPoint, 0);
  EXPECT_EQ(InsertPositionAt(t.main, kMap, At(150, 120)), 0);
  EXPECT_EQ(t.gps->SelectedPoint, -1);
  ASSERT_EQ(t.gps->GpsPoints.size(), 4u);
  const COSMGPS& inserted = *t.gps->GpsPoints[1];
  EXPECT_EQ(inserted.User, 1);
  EXPECT_EQ(inserted.Lon, LonAt(150));
  EXPECT_EQ(inserted.Lat, LatAt(120));
  EXPECT_EQ(inserted.Name, "01.01.2024 08:00:00");
  EXPECT_EQ(inserted.Driver, "Fahrer 1");
  EXPECT_EQ(inserted.Color, 0xFF0000AAu);
  // With no reading of its own the position leaves the odometer distance at 1200 - 1100 = 100,
  // while the straight-line length grows by the detour. Name, driver and colour come from the
  // start of the segment.
  EXPECT_TRUE(inserted.Km.empty());

  const RouteKm km = RouteDistances(t.main);
  EXPECT_DOUBLE_EQ(km.Odometer, 100.0);
  const auto& p = t.gps->GpsPoints;
  const double detour = StraightLineKm(*p[0], *p[1]) + StraightLineKm(*p[1], *p[2]) + StraightLineKm(*p[2], *p[3]);
  EXPECT_NEAR(km.StraightLine, detour, 1e-9);
  EXPECT_GT(km.StraightLine, plain.StraightLine + 1.0);
  // rfind from position 0 tests only the beginning of the text, so the straight-line figure after
  // it is left open.
  EXPECT_EQ(UpdateRouteStatus(t.main).rfind("Strecke Original: 100.00 km (Luftlinie: ", 0), 0u);
}

TEST(RouteTools, InsertWithoutASelectedSegmentDoesNothing) {
  ThreeReadings t;
  EXPECT_EQ(InsertPositionAt(t.main, kMap, At(150, 120)), -1);
  EXPECT_EQ(t.gps->GpsPoints.size(), 3u);
  // A click beside the track keeps the segment chosen before.
  EXPECT_EQ(SelectSegmentAt(t.main, kMap, At(250, 180)), 1);
  // Unlike PickForMove, a missed segment click does not clear the earlier choice.
  EXPECT_EQ(SelectSegmentAt(t.main, kMap, At(250, 250)), -1);
  EXPECT_EQ(t.gps->SelectedPoint, 1);
  // A selection left over from other data inserts nothing.
  t.gps->SelectedPoint = 3;
  // The three points have indices 0 to 2, so 3 lies past the end. It has to be refused before it
  // is used as an index, and it is cleared as well.
  EXPECT_EQ(InsertPositionAt(t.main, kMap, At(150, 120)), -1);
  EXPECT_EQ(t.gps->SelectedPoint, -1);
  EXPECT_EQ(t.gps->GpsPoints.size(), 3u);
}

TEST(RouteTools, InsertedPositionStaysInItsDay) {
  const struct {
    int segmentX;  // a pixel on the chosen segment
    // The position takes the time of the segment's start. At 250 the segment crosses midnight, so
    // the position joins the first day, which becomes 0 to 2. At 350 it joins the second, which
    // becomes 2 to 4.
    int32_t firstDayLast, secondDayFirst, secondDayLast;
  } cases[] = {{150, 2, 3, 4}, {250, 2, 3, 4}, {350, 1, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segmentX);
    Tools t;
    t.Point(100, 180, "01.01.2024 08:00:00", "300");
    t.Point(200, 180, "01.01.2024 18:00:00", "250");
    t.Point(300, 180, "02.01.2024 07:00:00", "200");
    t.Point(400, 180, "02.01.2024 12:00:00", "150");
    t.Done();
    ASSERT_NE(SelectSegmentAt(t.main, kMap, At(c.segmentX, 180)), -1);
    ASSERT_EQ(InsertPositionAt(t.main, kMap, At(c.segmentX, 100)), 0);
    ASSERT_EQ(t.gps->Days.size(), 3u);
    EXPECT_EQ(t.gps->Days[0]->Lat, 4);
    EXPECT_EQ(t.gps->Days[1]->Lon, 0);
    EXPECT_EQ(t.gps->Days[1]->Lat, c.firstDayLast);
    EXPECT_EQ(t.gps->Days[2]->Lon, c.secondDayFirst);
    EXPECT_EQ(t.gps->Days[2]->Lat, c.secondDayLast);
  }
}

TEST(RouteTools, LocationJoinsTheTrackInEitherClickOrder) {
  const struct {
    const char* what;
    bool locationFirst;
  } cases[] = {{"location, then segment", true}, {"segment, then location", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ThreeReadings t;
    t.Location(50, 50, "Lager Ost");
    COSMGPS& location = t.Location(250, 300, "Kunde West");
    location.Zip = "54321";
    location.Location = "Beispielstadt";
    location.Driver = "Niemand";
    location.Color = 0xFF777777;
    // Remembers the address of the record, which moves from one list to the other without being
    // copied.
    const COSMGPS* record = &location;

    // Each right or left click of the tool ends in ChangeRoute; the first
    // finds only one of the two chosen and keeps it.
    if (c.locationFirst) {
      EXPECT_EQ(SelectLocationAt(t.main, kMap, At(252, 298)), 1);
    } else {
      EXPECT_EQ(SelectSegmentAt(t.main, kMap, At(250, 181)), 1);
    }
    // One half is still missing, so nothing changes and the half already chosen has to survive
    // until the second click.
    EXPECT_EQ(ChangeRoute(t.main), -1);
    EXPECT_EQ(t.gps->Locations.size(), 2u);
    if (c.locationFirst) {
      EXPECT_EQ(SelectSegmentAt(t.main, kMap, At(250, 181)), 1);
    } else {
      EXPECT_EQ(SelectLocationAt(t.main, kMap, At(252, 298)), 1);
    }
    EXPECT_EQ(ChangeRoute(t.main), 0);

    EXPECT_EQ(t.LocationNames(), std::vector<std::string>{"Lager Ost"});
    ASSERT_EQ(t.gps->GpsPoints.size(), 4u);
    EXPECT_EQ(t.gps->GpsPoints[2].get(), record);  // the record itself, not a copy
    const COSMGPS& joined = *t.gps->GpsPoints[2];
    EXPECT_EQ(joined.User, 1);
    // Name, driver and colour are replaced by those of the segment's start, the point at index 1.
    // Address fields and coordinates stay those of the location.
    EXPECT_EQ(joined.Name, "01.01.2024 09:00:00");
    EXPECT_EQ(joined.Driver, "Fahrer 1");
    EXPECT_EQ(joined.Color, 0xFF0000BBu);
    EXPECT_EQ(joined.Zip, "54321");
    EXPECT_EQ(joined.Location, "Beispielstadt");
    EXPECT_EQ(joined.Lon, LonAt(250));
    EXPECT_EQ(joined.Lat, LatAt(300));
    EXPECT_EQ(t.gps->SelectedLocation, -1);
    EXPECT_EQ(t.gps->SelectedPoint, -1);
    EXPECT_EQ(t.gps->Days[0]->Lat, 3);
    EXPECT_DOUBLE_EQ(RouteDistances(t.main).Odometer, 100.0);
    // The first success cleared both selections, so calling again cannot join anything twice.
    EXPECT_EQ(ChangeRoute(t.main), -1);
  }
}

TEST(RouteTools, PickedUserPositionFollowsAnInsertionBeforeIt) {
  ThreeReadings t;
  t.Point(400, 300, "01.01.2024 11:00:00", "", 1);
  t.Done();
  ASSERT_EQ(PickForMove(t.main, kMap, At(400, 300)), 0);
  ASSERT_EQ(t.gps->SelectedUserPoint, 3);
  ASSERT_EQ(SelectSegmentAt(t.main, kMap, At(150, 180)), 0);
  ASSERT_EQ(InsertPositionAt(t.main, kMap, At(150, 100)), 0);
  // The insertion at index 1 pushes the picked position from 3 to 4. With a stale index, the move
  // below would shift the recorded point of 10:00 instead.
  EXPECT_EQ(t.gps->SelectedUserPoint, 4);
  EXPECT_EQ(MoveSelectionTo(t.main, kMap, At(420, 320)), 0);
  EXPECT_EQ(t.gps->GpsPoints[4]->Lon, LonAt(420));
  EXPECT_EQ(t.gps->GpsPoints[1]->Lon, LonAt(150));
}

}  // namespace
