// The day summary panel on the real main window with the sample map set and
// its GPS file: it fills when loading ends, a chosen row sets the filter
// lists, a double-clicked stop centres the map.
//
// With QUORVANE_DAY_SUMMARY_PICTURE set to a file name, the picture test also
// saves the window with the panel there (the README's picture).
#include "tests/app/main_window_fixture.h"

#include "app/day_summary_dock.h"
#include "gps/gps_data.h"
#include "tools/mapset/sample/sample.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace {

class DaySummaryWindowTest : public MainWindowTest {
protected:
  // The sample map set and its tours, and a window started on them.
  std::unique_ptr<CQuorvaneDlg> OpenSample() {
    mapset::SampleOptions options;
    options.Folder = dir / "musterland";
    options.Scale = 0.2;
    const mapset::SampleSummary sample = mapset::WriteSample(options);
    std::ofstream(dir / "HKLM.ini") << "[Software\\TURVEN\\Tachograph]\nMapPath=" << options.Folder << "\n";
    auto dlg = std::make_unique<CQuorvaneDlg>("\"" + sample.GpsFile + "\"");
    dlg->InstancePath = dir / "programm-muster";
    if (!dlg->OnInitDialog()) return nullptr;
    dlg->show();
    if (!PumpUntil([&] { return dlg->InputEnabled(); })) return nullptr;
    return dlg;
  }

  static const CGpsEngineData& Gps(const CQuorvaneDlg& dlg) { return *FindGpsLayerData(dlg.Engine); }

  // A real double click on a cell of a table.
  static void DoubleClickCell(QTableWidget& table, int row, int column) {
    QWidget& view = *table.viewport();
    const QPoint at = table.visualItemRect(table.item(row, column)).center();
    SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }

  // The first row with a stop, -1 none.
  static int RowWithStops(const CDaySummaryDock& dock) {
    for (size_t r = 0; r < dock.Summary().Rows.size(); ++r) {
      if (!dock.Summary().Rows[r].Stops.empty()) return static_cast<int>(r);
    }
    return -1;
  }
};

TEST_F(DaySummaryWindowTest, FillsWhenTheSampleHasLoaded) {
  auto dlg = OpenSample();
  ASSERT_TRUE(dlg);
  ASSERT_NE(dlg->DaySummary, nullptr);
  const CDaySummaryDock& dock = *dlg->DaySummary;
  EXPECT_TRUE(dock.isVisible());
  EXPECT_EQ(dock.windowTitle(), QStringLiteral("Tagesübersicht"));

  // One row per date and driver of the file, in the order they first appear.
  const CGpsEngineData& gps = Gps(*dlg);
  std::vector<std::pair<std::string, std::string>> expected;
  std::set<std::pair<std::string, std::string>> seen;
  for (size_t i = 0; i < gps.GpsPoints.size(); ++i) {
    const std::string_view name = gps.GpsPoints[i]->Name;
    const std::string_view driver = gps.GpsPoints[i]->Driver;
    std::pair<std::string, std::string> key{std::string(name.substr(0, 10)), std::string(driver)};
    if (seen.insert(key).second) expected.push_back(std::move(key));
  }
  ASSERT_EQ(dock.Summary().Rows.size(), expected.size());
  ASSERT_EQ(dock.DayTable->rowCount(), static_cast<int>(expected.size()));
  for (size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(dock.Summary().Rows[r].Date, expected[r].first);
    EXPECT_EQ(dock.Summary().Rows[r].Driver, expected[r].second);
    EXPECT_EQ(dock.DayTable->item(static_cast<int>(r), 0)->text().toStdString(), expected[r].first);
  }
  // The lorry unloads at customers every day, and the sample's places name them.
  const int row = RowWithStops(dock);
  ASSERT_GE(row, 0);
  EXPECT_FALSE(dock.Summary().Rows[static_cast<size_t>(row)].Stops.front().Place.empty());
  EXPECT_GT(dock.Summary().Rows[static_cast<size_t>(row)].OdometerKm, 0.0);
  EXPECT_EQ(dock.Summary().BadTimeStamps, 0);
  // Nothing is chosen yet, so no stops are listed.
  EXPECT_EQ(dock.ChosenRow(), -1);
  EXPECT_EQ(dock.StopTable->rowCount(), 0);
}

TEST_F(DaySummaryWindowTest, ChoosingARowSetsTheFilters) {
  auto dlg = OpenSample();
  ASSERT_TRUE(dlg);
  CDaySummaryDock& dock = *dlg->DaySummary;
  dlg->SpanCombo->setCurrentIndex(2);
  emit dlg->SpanCombo->activated(2);
  // A row of the second driver of a day with two, so the driver list moves too.
  int row = -1;
  for (size_t r = 1; r < dock.Summary().Rows.size() && row < 0; ++r) {
    if (dock.Summary().Rows[r].Date == dock.Summary().Rows[r - 1].Date) row = static_cast<int>(r);
  }
  ASSERT_GE(row, 0);
  const DaySummaryRow& chosen = dock.Summary().Rows[static_cast<size_t>(row)];
  const uint64_t before = dlg->MapCompositions;

  dock.DayTable->selectRow(row);

  const CGpsEngineData& gps = Gps(*dlg);
  ASSERT_GT(gps.SelectedDay, 0);
  EXPECT_EQ(std::string_view(gps.Days[static_cast<size_t>(gps.SelectedDay)]->Name), chosen.Date);
  ASSERT_GT(gps.SelectedDriver, 0);
  EXPECT_EQ(std::string_view(*gps.Drivers[static_cast<size_t>(gps.SelectedDriver)]), chosen.Driver);
  EXPECT_EQ(dlg->DayCombo->currentIndex(), gps.SelectedDay);
  EXPECT_EQ(dlg->DriverCombo->currentIndex(), gps.SelectedDriver);
  EXPECT_EQ(dlg->DayCombo->currentText().toStdString(), chosen.Date);
  EXPECT_EQ(dlg->SpanCombo->currentIndex(), 0);
  EXPECT_EQ(gps.DaySpan, 0);
  EXPECT_GT(dlg->MapCompositions, before);
  // The row's stops are listed below.
  EXPECT_EQ(dock.ChosenRow(), row);
  EXPECT_EQ(dock.StopTable->rowCount(), static_cast<int>(chosen.Stops.size()));
}

TEST_F(DaySummaryWindowTest, DoubleClickOnAStopCentresTheMap) {
  auto dlg = OpenSample();
  ASSERT_TRUE(dlg);
  CDaySummaryDock& dock = *dlg->DaySummary;
  const int row = RowWithStops(dock);
  ASSERT_GE(row, 0);
  dock.DayTable->selectRow(row);
  ASSERT_GT(dock.StopTable->rowCount(), 0);
  const DayStop& stop = dock.Summary().Rows[static_cast<size_t>(row)].Stops.back();
  const COSMRect64 view = dlg->Engine.ViewRect;
  const uint64_t before = dlg->MapCompositions;

  DoubleClickCell(*dock.StopTable, dock.StopTable->rowCount() - 1, 0);

  const COSMRect64& now = dlg->Engine.ViewRect;
  EXPECT_EQ(LonSpan(now), LonSpan(view));
  EXPECT_EQ(LatSpan(now), LatSpan(view));
  EXPECT_LE(std::llabs((now.MinLon + now.MaxLon) / 2 - stop.Lon), 1);
  EXPECT_LE(std::llabs((now.MinLat + now.MaxLat) / 2 - stop.Lat), 1);
  EXPECT_GT(dlg->MapCompositions, before);
  // The stop is drawn at the centre of the map.
  const QPointF drawn = WindowAt(*dlg, COSMPoint64(stop.Lon, stop.Lat));
  const QPoint centre = AreaCentre(*dlg);
  EXPECT_NEAR(drawn.x(), centre.x(), 1.5);
  EXPECT_NEAR(drawn.y(), centre.y(), 1.5);
}

TEST_F(DaySummaryWindowTest, ThresholdsFromTheUserSettings) {
  std::ofstream(dir / "HKCU.ini") << "[Software\\TURVEN\\MELVO-Kartix]\nStopRadiusMeters=80\nStopMinutes=2,5\n"
                                     "GapMinutes=-3\n";
  const DaySummarySettings settings = ReadDaySummarySettings();
  EXPECT_DOUBLE_EQ(settings.StopRadiusMeters, 80.0);
  EXPECT_EQ(settings.StopSeconds, 150);
  EXPECT_EQ(settings.GapSeconds, 15 * 60);  // not a positive number: the default
}

TEST_F(DaySummaryWindowTest, PictureOfThePanel) {
  auto dlg = OpenSample();
  ASSERT_TRUE(dlg);
  // The map keeps to the screen, which is 800 x 600 pixels offscreen; the
  // panel floats beside it.
  dlg->setWindowState(Qt::WindowNoState);
  dlg->resize(800, 600);
  PumpUntil([&] { return dlg->width() == 800; }, 5000);
  CDaySummaryDock& dock = *dlg->DaySummary;
  const int row = RowWithStops(dock);
  ASSERT_GE(row, 0);
  dock.DayTable->selectRow(row);
  dock.resize(700, 440);
  QApplication::processEvents();

  const QImage window = dlg->grab().toImage();
  const QImage panel = dock.grab().toImage();
  QImage picture(window.width() + 12 + panel.width(), std::max(window.height(), panel.height()), QImage::Format_RGB32);
  picture.fill(QColor(0x50, 0x50, 0x50));
  {
    QPainter painter(&picture);
    painter.drawImage(0, 0, window);
    painter.drawImage(window.width() + 12, 0, panel);
  }
  EXPECT_EQ(window.size(), dlg->size());
  EXPECT_EQ(panel.size(), dock.size());
  if (const char* out = std::getenv("QUORVANE_DAY_SUMMARY_PICTURE")) {
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(out), "PNG", 9));
  }
}

}  // namespace
