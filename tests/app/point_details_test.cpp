// Point details on the real main window: the tool-tip boxes of a point and
// of a segment, the blinking marker and the legend under the pointer.
#include "tests/app/main_window_fixture.h"

#include "gps/gps_data.h"
#include "tools/mapset/writer/gps_file_writer.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr QRgb kMarkerCentre = 0xFFFFFF00;
constexpr QRgb kMarkerRing = 0xFFFFA21D;

class PointDetailsTest : public MainWindowTest {
protected:
  // A lorry's last positions, newest first, as the tachograph viewer writes
  // them: one day of Fahrer A, then a day with no driver recorded.
  std::unique_ptr<CQuorvaneDlg> OpenWithTour() {
    const std::vector<mapset::GpsPosition> tour = {
        {100000, 300000, 0, "05.03.2024 12:00:00", "Fahrer A", 0xFF2060C0, 20450},
        {0, 0, 0, "05.03.2024 11:30:00", "Fahrer A", 0xFF2060C0, 20435},
        {-100000, -300000, 0, "05.03.2024 11:00:00", "Fahrer A", 0xFF2060C0, 20410},
        {-200000, -500000, 0, "04.03.2024 16:00:00", "", 0xFF30A030, 20380},
    };
    const std::string path = dir / "Tour.xml";
    mapset::WriteGpsFile(path, tour, {});
    auto dlg = std::make_unique<CQuorvaneDlg>("\"" + path + "\"");
    dlg->InstancePath = dir / "programm-tour";
    if (!dlg->OnInitDialog()) return nullptr;
    dlg->show();
    if (!PumpUntil([&] { return dlg->InputEnabled(); })) return nullptr;
    return dlg;
  }

  static QPoint At(const CQuorvaneDlg& dlg, int64_t lon, int64_t lat) {
    return WindowAt(dlg, COSMPoint64(lon, lat)).toPoint();
  }

  static void MoveTo(CQuorvaneDlg& dlg, QPoint at) {
    SendMouse(dlg, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  }

  static void Click(CQuorvaneDlg& dlg, QPoint at) {
    SendMouse(dlg, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }

  static QRgb PixelAt(CQuorvaneDlg& dlg, int x, int y) { return dlg.grab().toImage().pixel(x, y); }
};

TEST_F(PointDetailsTest, PointerOnAPointShowsItsBoxAndMakesTheMarkerBlink) {
  auto dlg = OpenWithTour();
  ASSERT_TRUE(dlg);
  ASSERT_NE(FindGpsLayerData(dlg->Engine), nullptr);

  MoveTo(*dlg, At(*dlg, 0, 0));
  const CGpsTipState& tips = dlg->Tips;
  EXPECT_EQ(tips.TipIndex, 1);
  EXPECT_EQ(tips.TipVisible, 1);
  EXPECT_EQ(tips.TipLines, std::vector<std::string>{"Punkt 3 ( 2 - 3 - 4 )\r\n"
                                                    "05.03.2024 11:30:00\r\n"
                                                    "Fahrer A\r\n"
                                                    "Lon: 0.000000\r\n"
                                                    "Lat: 0.000000\r\n"
                                                    "Km-Stand: 20435 km\r\n"
                                                    "Km-Differenz: 25 km ( 2 - 3 )"});
  EXPECT_TRUE(dlg->BlinkTimerActive());
  EXPECT_EQ(tips.MarkerBlink, 1);

  // The marker blinks on the newer point before it in the list.
  const QPoint previous = At(*dlg, 300000, 100000);
  EXPECT_NEAR(tips.MarkerX, previous.x(), 4);
  EXPECT_NEAR(tips.MarkerY, previous.y(), 8);
  EXPECT_EQ(PixelAt(*dlg, tips.MarkerX, tips.MarkerY), kMarkerCentre);
  EXPECT_EQ(PixelAt(*dlg, tips.MarkerX + 6, tips.MarkerY), kMarkerRing);

  // A tick of the timer hides the marker and reuses the map picture.
  const uint64_t drawings = dlg->Engine.MapDrawings;
  dlg->OnTimer(CQuorvaneDlg::kBlinkTimer);
  EXPECT_EQ(tips.MarkerBlink, 0);
  EXPECT_NE(PixelAt(*dlg, tips.MarkerX, tips.MarkerY), kMarkerCentre);
  EXPECT_EQ(dlg->Engine.MapDrawings, drawings);
  dlg->OnTimer(CQuorvaneDlg::kBlinkTimer);
  EXPECT_EQ(PixelAt(*dlg, tips.MarkerX, tips.MarkerY), kMarkerCentre);

  // Away from every point and segment: box, marker and timer go.
  MoveTo(*dlg, At(*dlg, -300000, 100000));
  EXPECT_EQ(tips.TipIndex, -1);
  EXPECT_EQ(tips.TipVisible, 0);
  EXPECT_EQ(tips.MarkerBlink, 0);
  EXPECT_FALSE(dlg->BlinkTimerActive());
}

TEST_F(PointDetailsTest, PointerOnASegmentShowsTheShortBoxWithoutMarker) {
  auto dlg = OpenWithTour();
  ASSERT_TRUE(dlg);
  CGpsEngineData* gps = FindGpsLayerData(dlg->Engine);
  ASSERT_NE(gps, nullptr);

  const QPoint middle = At(*dlg, -150000, -50000);  // between the second and the third point
  MoveTo(*dlg, middle);
  EXPECT_EQ(dlg->Tips.TipIndex, -1);
  EXPECT_EQ(dlg->Tips.TipVisible, 1);
  EXPECT_EQ(dlg->Tips.TipLines, std::vector<std::string>{"2 - 3\r\nFahrer A\r\nKm-Differenz: 25 km "});
  EXPECT_EQ(gps->HoverSegment, 1);
  EXPECT_FALSE(dlg->BlinkTimerActive());
  EXPECT_EQ(dlg->Tips.MarkerBlink, 0);

  // With the lines switched off there is no segment hover.
  MoveTo(*dlg, At(*dlg, -300000, 100000));
  EXPECT_EQ(gps->HoverSegment, -1);
  dlg->OnCommand(1001);
  MoveTo(*dlg, middle);
  EXPECT_EQ(gps->HoverSegment, -1);
  EXPECT_EQ(dlg->Tips.TipVisible, 0);
}

TEST_F(PointDetailsTest, PointsSwitchedOffTakeTheBoxAway) {
  auto dlg = OpenWithTour();
  ASSERT_TRUE(dlg);
  MoveTo(*dlg, At(*dlg, 0, 0));
  ASSERT_EQ(dlg->Tips.TipVisible, 1);
  dlg->OnCommand(1000);
  EXPECT_EQ(dlg->Tips.TipVisible, 0);
  EXPECT_EQ(dlg->Tips.MarkerBlink, 0);
  EXPECT_FALSE(dlg->BlinkTimerActive());
  MoveTo(*dlg, At(*dlg, 300000, 100000));
  EXPECT_EQ(dlg->Tips.TipVisible, 0);
  dlg->OnCommand(1000);
  MoveTo(*dlg, At(*dlg, 300000, 100000));
  EXPECT_EQ(dlg->Tips.TipIndex, 0);
  EXPECT_TRUE(dlg->BlinkTimerActive());
}

TEST_F(PointDetailsTest, HoverRightAfterAPanStillDrawsThePannedMap) {
  auto dlg = OpenWithTour();
  ASSERT_TRUE(dlg);
  const QPoint empty = At(*dlg, -300000, 100000);
  Drag(*dlg, empty, empty + QPoint(40, 0));
  ASSERT_EQ(dlg->Engine.Dirty, 1);
  const uint64_t before = dlg->Engine.MapDrawings;
  // The segment repaint comes before the pan's own repaint has run.
  MoveTo(*dlg, At(*dlg, -150000, -50000));
  ASSERT_EQ(FindGpsLayerData(dlg->Engine)->HoverSegment, 1);
  EXPECT_EQ(dlg->Engine.Dirty, 0);
  EXPECT_NE(dlg->Engine.MapDrawings, before) << "the map was drawn anew for the new view";
}

TEST_F(PointDetailsTest, LegendEntryUnderThePointerFiltersAndAClickPinsIt) {
  auto dlg = OpenWithTour();
  ASSERT_TRUE(dlg);
  CGpsEngineData* gps = FindGpsLayerData(dlg->Engine);
  ASSERT_NE(gps, nullptr);
  // The legend as the last drawing left it; where it has none, an entry in
  // the empty corner of the map.
  if (gps->Legend.empty()) gps->Legend.push_back({40.0f, 40.0f, 80, 30, "Fahrer A", gps->GpsPoints[0].get()});
  const GpsLegendEntry entry = gps->Legend[0];
  const QPoint onEntry = AreaToWindow(*dlg, static_cast<int>(entry.X) + entry.Width / 2,
                                      static_cast<int>(entry.Y) + entry.Height / 2);

  MoveTo(*dlg, onEntry);
  EXPECT_EQ(gps->HoverLegend, 0);
  EXPECT_TRUE(dlg->OverLegend);

  // A click on the entry pins it and neither pans nor records a press.
  const COSMRect64 view = dlg->Engine.ViewRect;
  SendMouse(*dlg, QEvent::MouseButtonPress, onEntry, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(gps->PinnedLegend, 0);
  EXPECT_EQ(dlg->Pressed, 0);
  SendMouse(*dlg, QEvent::MouseButtonRelease, onEntry, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(gps->PinnedLegend, 0);
  EXPECT_EQ(dlg->Engine.ViewRect, view);

  // A map drag that ends on the legend does not pan either.
  const QPoint empty = AreaToWindow(*dlg, static_cast<int>(dlg->Engine.AreaWidth) / 4, 10);
  MoveTo(*dlg, empty);
  EXPECT_EQ(gps->HoverLegend, -1);
  EXPECT_FALSE(dlg->OverLegend);
  EXPECT_EQ(gps->PinnedLegend, 0);
  Drag(*dlg, empty, onEntry);
  EXPECT_EQ(dlg->Pressed, 0);
  EXPECT_EQ(dlg->Engine.ViewRect, view);
  EXPECT_EQ(gps->PinnedLegend, 0);

  MoveTo(*dlg, empty);
  // A click on the map without movement unpins.
  Click(*dlg, empty);
  EXPECT_EQ(gps->PinnedLegend, -1);
  EXPECT_EQ(dlg->Engine.ViewRect, view);
}

TEST_F(PointDetailsTest, WithoutGpsDataThePointerShowsNothing) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  for (const QPoint at : {AreaCentre(*dlg), AreaToWindow(*dlg, 5, 5), QPoint(dlg->width() - 2, dlg->height() - 2)}) {
    MoveTo(*dlg, at);
    Click(*dlg, at);
  }
  EXPECT_EQ(dlg->Tips.TipVisible, 0);
  EXPECT_EQ(dlg->Tips.TipIndex, -1);
  EXPECT_FALSE(dlg->OverLegend);
  EXPECT_FALSE(dlg->BlinkTimerActive());
}

}  // namespace

namespace {

// The rubber band of the zoom box: a white outline under dark dots, the same
// rectangle whichever way it is dragged.
TEST_F(PointDetailsTest, ZoomBandOutlinesTheDraggedBox) {
  auto dlg = OpenWithTour();
  ASSERT_TRUE(dlg);
  dlg->OnCommand(1011);
  ASSERT_EQ(dlg->ModeZoomBox, 1);
  const int32_t top = dlg->Toolbar->height() + 60;
  for (const auto& [from, to] :
       {std::pair{QPoint(100, top), QPoint(300, top + 100)}, std::pair{QPoint(300, top + 100), QPoint(100, top)}}) {
    SendMouse(*dlg, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(*dlg, QEvent::MouseMove, to, Qt::LeftButton, Qt::LeftButton);
    const QImage shot = dlg->grab().toImage();
    auto onBand = [](QRgb c) { return c == 0xFFFFFFFFu || c == 0xFF101010u; };
    int edge = 0;
    for (int x = 100; x < 300; ++x) edge += onBand(shot.pixel(x, top)) && onBand(shot.pixel(x, top + 99)) ? 1 : 0;
    EXPECT_EQ(edge, 200);
    int dark = 0;
    for (int x = 100; x < 300; ++x) dark += shot.pixel(x, top) == 0xFF101010u ? 1 : 0;
    EXPECT_GT(dark, 50);
    EXPECT_LT(dark, 150) << "dotted, not solid";
    EXPECT_FALSE(onBand(shot.pixel(200, top + 50)) && onBand(shot.pixel(201, top + 50))) << "inside is the map";
    SendMouse(*dlg, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    dlg->OnCommand(1011);  // the release zoomed and the mode stays: switch it off and on again
    dlg->OnCommand(1011);
  }
}

}  // namespace
