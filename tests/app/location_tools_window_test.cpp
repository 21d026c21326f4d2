// The location tools on the real main window: a click of the add tool and
// the setting that shows the route-editing buttons.
#include "tests/app/main_window_fixture.h"
#include "tests/support/scoped_env.h"

#include "gps/gps_data.h"
#include "locations/location_tools.h"

#include <QAction>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using LocationToolsWindowTest = MainWindowTest;

TEST_F(LocationToolsWindowTest, AddToolClickAddsALocationWhereClicked) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  // No GPS file: the GPS layer still has its day list, so the tool works.
  CGpsEngineData* data = FindToolGpsData(dlg->Engine);
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->Locations.empty());

  dlg->OnCommand(1004);
  ASSERT_EQ(dlg->ModeAddLocation, 1);
  const QPoint click = AreaCentre(*dlg) + QPoint(37, -23);
  const COSMPoint64 expected = WorldAt(*dlg, click);
  const COSMRect64 viewBefore = dlg->Engine.ViewRect;
  SendMouse(*dlg, QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*dlg, QEvent::MouseButtonRelease, click, Qt::LeftButton, Qt::NoButton);

  ASSERT_EQ(data->Locations.size(), 1u);
  const COSMGPS& added = *data->Locations[0];
  const double pixelLon = static_cast<double>(LonSpan(dlg->Engine.ViewRect)) / dlg->Engine.AreaWidth;
  const double pixelLat = static_cast<double>(LatSpan(dlg->Engine.ViewRect)) / dlg->Engine.AreaHeight;
  EXPECT_NEAR(static_cast<double>(added.Lon), static_cast<double>(expected.Lon), pixelLon);
  EXPECT_NEAR(static_cast<double>(added.Lat), static_cast<double>(expected.Lat), pixelLat);
  EXPECT_EQ(added.User, 1);
  EXPECT_EQ(added.Color, 0xFFF03030u);
  EXPECT_EQ(dlg->Engine.ViewRect, viewBefore);  // a tool click does not pan

  // The new marker is drawn where the click was: red at its centre.
  const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QPointF drawn = WindowAt(*dlg, COSMPoint64(added.Lon, added.Lat));
  EXPECT_EQ(shot.pixel(drawn.toPoint()), 0xFFF03030u);
  EXPECT_EQ(shot.pixel(click), 0xFFF03030u);
}

TEST_F(LocationToolsWindowTest, SettingsShowTheLocationAndRouteEditingButtons) {
  const struct {
    const char* file;  // user settings; null: no file at all
    bool route;        // 1003 and 1006 shown
    bool locations;    // 1004, 1005, 1007 and 1008 shown
  } cases[] = {
      {"[Software\\TURVEN\\MELVO-Kartix]\nRouteTools=1\n", true, false},
      {"[Software\\TURVEN\\MELVO-Kartix]\nLocationTools=1\n", false, true},
      {"[Software\\TURVEN\\MELVO-Kartix]\nLocationTools=1\nRouteTools=1\n", true, true},
      {"[Software\\TURVEN\\MELVO-Kartix]\nRouteTools=0\nLocationTools=0\n", false, false},
      {"[Software\\TURVEN\\MELVO-Kartix]\nRouteTools=ja\n", false, false},
      {"[Software\\TURVEN\\Tachograph]\nRouteTools=1\nLocationTools=1\n", false, false},
      {nullptr, false, false},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "no settings file");
    const std::string ini = dir / ("benutzer-" + std::to_string(++row) + ".ini");
    if (c.file != nullptr) std::ofstream(ini) << c.file;
    const ScopedEnvVar settings("QUORVANE_HKCU", ini);
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    for (int id : {1003, 1004, 1005, 1006, 1007, 1008}) {
      const bool shown = (id == 1003 || id == 1006) ? c.route : c.locations;
      QAction* action = dlg->ButtonAction(id);
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->isVisible(), shown) << id;
      EXPECT_EQ(action->isEnabled(), shown) << id;
      EXPECT_EQ(dlg->Toolbar->widgetForAction(action)->isVisibleTo(dlg.get()), shown) << id;
    }
  }
}

}  // namespace
