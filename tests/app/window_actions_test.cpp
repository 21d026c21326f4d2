// The window's file and keyboard features on the real main window: export
// by Ctrl+E, open and drop, the keys, the scale bar, the drag preview and
// the window kept for the next start.
#include "tests/app/main_window_fixture.h"

#include "app/settings.h"
#include "app/window_actions.h"
#include "render/scale_bar.h"
#include "tests/support/files.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// Two days, two drivers, newest first, north of the test map.
const char kTwoDays[] =
    "<?xml version=\"1.0\"?>\n<gpx>\n"
    "<wpt lat=\"0,02\" lon=\"0.03\" user=\"0\"><name>03.02.2024 12:00:00</name>"
    "<driver>Fahrer B</driver><color>-13570000</color><km>1200</km></wpt>\n"
    "<wpt lat=\"0.01\" lon=\"0.02\" user=\"0\"><name>02.02.2024 10:00:00</name>"
    "<driver>Fahrer A</driver><color>-16776961</color><km>1100</km></wpt>\n"
    "<wpt lat=\"0.0\" lon=\"0.01\" user=\"0\"><name>02.02.2024 08:00:00</name>"
    "<driver>Fahrer A</driver><color>-16776961</color><km>1000</km></wpt>\n"
    "</gpx>\n";

// Metres of one degree of longitude at the equator on the distances' sphere.
const double kMetresPerDegree = 6378388.0 * std::acos(-1.0) / 180.0;

class WindowActionsTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    gpsPath = dir / "fahrt.xml";
    WriteFileBytes(gpsPath, kTwoDays);
  }

  // A loaded window started with a command line, messages recorded.
  std::unique_ptr<CQuorvaneDlg> OpenWith(const std::string& commandLine) {
    auto dlg = std::make_unique<CQuorvaneDlg>(commandLine);
    dlg->InstancePath = dir / ("programm-" + std::to_string(++starts));
    dlg->ShowMessage = [this](const QString&, const QString& text) { messages.push_back(text); };
    if (!dlg->OnInitDialog()) return nullptr;
    dlg->show();
    if (!PumpUntil([&] { return dlg->InputEnabled(); })) return nullptr;
    return dlg;
  }

  static void Key(QWidget& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&w, &press);
  }

  // Ctrl+E as the user types it, through the window's shortcuts.
  static void CtrlE(CQuorvaneDlg& dlg) {
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(&dlg, Qt::Key_E, Qt::ControlModifier);
  }

  // Answers of the file dialog: the path, with the filter left as offered.
  static void AnswerFile(CQuorvaneDlg& dlg, const std::string& path) {
    dlg.Actions->ChooseFile = [path](bool, const QString&, const QString&, QString*) {
      return QString::fromStdString(path);
    };
  }

  std::string gpsPath;
  std::vector<QString> messages;
};

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

TEST_F(WindowActionsTest, CtrlEWritesEachFormat) {
  auto dlg = OpenWith(Quoted(gpsPath));
  ASSERT_TRUE(dlg);
  ASSERT_EQ(dlg->Engine.GpsFile, gpsPath);
  QSize asked;
  dlg->Actions->ChooseImageSize = [&asked](QSize& size, QSize) {
    asked = size;
    return true;
  };
  struct Row {
    const char* name;
    const char* start;  // the file's first bytes
  };
  const Row rows[] = {{"tour.gpx", "<?xml"}, {"tour.kml", "<?xml"}, {"karte.png", "\x89PNG"}, {"karte.pdf", "%PDF"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir / row.name;
    AnswerFile(*dlg, path);
    CtrlE(*dlg);
    const std::string bytes = ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.rfind(row.start, 0), 0u);
  }
  EXPECT_NE(ReadFileBytes(dir / "tour.gpx").find("<gpx"), std::string::npos);
  EXPECT_NE(ReadFileBytes(dir / "tour.kml").find("<kml"), std::string::npos);
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();

  // The picture has the map area's size and shows the map and the GPS points.
  const QSize mapArea(dlg->width(), dlg->height() - dlg->Toolbar->height());
  EXPECT_EQ(asked, mapArea);
  const QImage png(QString::fromStdString(dir / "karte.png"));
  ASSERT_EQ(png.size(), mapArea);
  int motorway = 0;
  for (int y = 0; y < png.height(); ++y) {
    for (int x = 0; x < png.width(); ++x) motorway += (png.pixel(x, y) | 0xFF000000) == kMotorway ? 1 : 0;
  }
  EXPECT_GT(motorway, 20);
  // A name without extension takes the filter's.
  dlg->Actions->ChooseFile = [this](bool, const QString&, const QString&, QString* filter) {
    *filter = QStringLiteral("PNG-Bild (*.png)");
    return QString::fromStdString(dir / "ohne-endung");
  };
  CtrlE(*dlg);
  EXPECT_EQ(QImage(QString::fromStdString(dir / "ohne-endung.png")).size(), mapArea);
}

TEST_F(WindowActionsTest, PictureAtAChosenSizeWithoutTipBoxes) {
  auto dlg = OpenWith(Quoted(gpsPath));
  ASSERT_TRUE(dlg);
  // The tip boxes share their colour with the legend, which belongs to the picture.
  const auto tipColoured = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) | 0xFF000000) == 0xFFFFFF88u ? 1 : 0;
    }
    return n;
  };
  const int y0 = dlg->Toolbar->height();
  const auto mapOf = [y0](const QImage& window) { return window.copy(0, y0, window.width(), window.height() - y0); };
  dlg->repaint();
  const int withoutTip = tipColoured(mapOf(dlg->grab().toImage()));
  dlg->Tips.TipVisible = 1;
  dlg->Tips.TipX = 50;
  dlg->Tips.TipY = y0 + 80;
  dlg->Tips.TipLines = {"Nr. 1"};
  dlg->repaint();
  ASSERT_GT(tipColoured(mapOf(dlg->grab().toImage())), withoutTip + 20) << "the window shows the box";
  const std::string whole = dir / "fenster.png";
  ASSERT_EQ(dlg->Actions->ExportView(whole, ViewExportFormat::Png), 0);
  EXPECT_EQ(tipColoured(QImage(QString::fromStdString(whole))), withoutTip);

  const float areaWidth = dlg->Engine.AreaWidth;
  const std::string path = dir / "klein.png";
  ASSERT_EQ(dlg->Actions->ExportView(path, ViewExportFormat::Png, QSize(300, 150)), 0);
  EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(300, 150));
  // The window's pointer conversions keep the window's area.
  EXPECT_EQ(dlg->Engine.AreaWidth, areaWidth);

  // Larger than the layers can draw: a message and no file.
  const QSize largest = dlg->Actions->LargestPicture();
  const std::string big = dir / "gross.png";
  EXPECT_EQ(dlg->Actions->ExportView(big, ViewExportFormat::Png, largest + QSize(1, 0)), -1);
  EXPECT_FALSE(std::filesystem::exists(big));
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(WindowActionsTest, FailedExportLeavesNoFileAndSaysSo) {
  auto dlg = OpenWith(Quoted(gpsPath));
  ASSERT_TRUE(dlg);
  // A folder under the target name, and a folder that is not there.
  std::filesystem::create_directories(dir / "belegt.png");
  std::filesystem::create_directories(dir / "ziel");
  struct Row {
    std::string path;
    ViewExportFormat format;
  };
  const Row rows[] = {{dir / "belegt.png", ViewExportFormat::Png},
                      {dir / "fehlt/karte.pdf", ViewExportFormat::Pdf},
                      {dir / "fehlt/tour.gpx", ViewExportFormat::Gpx}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    messages.clear();
    EXPECT_EQ(dlg->Actions->ExportView(row.path, row.format), -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("nicht"))) << messages.front().toStdString();
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "belegt.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "fehlt"));
  // Nothing was left beside the targets.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".belegt", 0), 0u) << entry.path();
  }
}

TEST_F(WindowActionsTest, TrackExportWithoutGpsDataSaysSo) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  std::vector<QString> shown;
  dlg->ShowMessage = [&shown](const QString&, const QString& text) { shown.push_back(text); };
  EXPECT_EQ(dlg->Actions->ExportView(dir / "leer.gpx", ViewExportFormat::Gpx), -1);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "leer.gpx"));
}

TEST_F(WindowActionsTest, KeysMoveTheView) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  dlg->setFocus();
  const COSMRect64 start = dlg->Engine.ViewRect;
  ASSERT_EQ(start, kFittedView);
  const int64_t q = LonSpan(start) / 4, p = LatSpan(start) / 4;
  struct Row {
    const char* what;
    int key;
    COSMRect64 expected;
  };
  const Row rows[] = {
      {"right", Qt::Key_Right, COSMRect64(start.MinLat, start.MinLon + q, start.MaxLon + q, start.MaxLat)},
      {"left", Qt::Key_Left, COSMRect64(start.MinLat, start.MinLon - q, start.MaxLon - q, start.MaxLat)},
      {"up", Qt::Key_Up, COSMRect64(start.MinLat + p, start.MinLon, start.MaxLon, start.MaxLat + p)},
      {"down", Qt::Key_Down, COSMRect64(start.MinLat - p, start.MinLon, start.MaxLon, start.MaxLat - p)},
      {"plus", Qt::Key_Plus,
       COSMRect64(start.MinLat + LatSpan(start) / 4, start.MinLon + q, start.MaxLon - q,
                  start.MaxLat - LatSpan(start) / 4)},
      {"minus", Qt::Key_Minus,
       COSMRect64(start.MinLat - LatSpan(start) / 2, start.MinLon - LonSpan(start) / 2,
                  start.MaxLon + LonSpan(start) / 2, start.MaxLat + LatSpan(start) / 2)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dlg->Engine.ViewRect = start;
    const uint64_t before = dlg->MapCompositions;
    Key(*dlg, row.key);
    EXPECT_EQ(dlg->Engine.ViewRect, row.expected);
    EXPECT_GT(dlg->MapCompositions, before) << "drawn anew at once";
  }
  // Home shows the whole map, from anywhere.
  Key(*dlg, Qt::Key_Right);
  Key(*dlg, Qt::Key_Plus);
  Key(*dlg, Qt::Key_Home);
  EXPECT_EQ(dlg->Engine.ViewRect, kFittedView);
  // With Ctrl the keys are not the map's.
  Key(*dlg, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(dlg->Engine.ViewRect, kFittedView);

  // The centre stays on the earth however often an arrow is pressed.
  dlg->Engine.ViewRect = DefaultWorldRect();
  for (int i = 0; i < 12; ++i) Key(*dlg, Qt::Key_Right);
  const COSMRect64& far = dlg->Engine.ViewRect;
  EXPECT_EQ(far.MinLon + LonSpan(far) / 2, DefaultWorldRect().MaxLon);
}

TEST_F(WindowActionsTest, FFitsToTheGpsData) {
  auto dlg = OpenWith(Quoted(gpsPath));
  ASSERT_TRUE(dlg);
  dlg->setFocus();
  const COSMRect64 fitted = dlg->Engine.ViewRect;
  Key(*dlg, Qt::Key_Home);
  ASSERT_NE(dlg->Engine.ViewRect, fitted);
  Key(*dlg, Qt::Key_F);
  EXPECT_EQ(dlg->Engine.ViewRect, fitted);
}

TEST_F(WindowActionsTest, EscapeLeavesTheToolModeBeforeItClosesTheWindow) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  dlg->OnCommand(1011);
  ASSERT_EQ(dlg->ModeZoomBox, 1);
  // Half a zoom box is dropped with its mode.
  const QPoint centre = AreaCentre(*dlg);
  SendMouse(*dlg, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  Key(*dlg, Qt::Key_Escape);
  EXPECT_EQ(dlg->ModeZoomBox, 0);
  EXPECT_FALSE(dlg->ButtonAction(1011)->isChecked());
  EXPECT_TRUE(dlg->isVisible());
  SendMouse(*dlg, QEvent::MouseButtonRelease, centre + QPoint(80, 40), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(dlg->Engine.ViewRect, kFittedView);

  // Without a mode Esc ends the window as before; Enter never does.
  Key(*dlg, Qt::Key_Return);
  EXPECT_TRUE(dlg->isVisible());
  Key(*dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(WindowActionsTest, ScaleBarTextMatchesTheSpan) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  dlg->setWindowState(Qt::WindowNoState);
  dlg->resize(1000, dlg->Toolbar->height() + 500);
  QApplication::processEvents();
  dlg->setFocus();
  dlg->Engine.Dirty = 1;
  dlg->repaint();
  // 0.224 degrees over 1000 px: 25 m a pixel, 200 px room.
  ASSERT_EQ(dlg->Engine.AreaWidth, 1000.0f);
  EXPECT_EQ(dlg->Actions->LastScaleBar.Text, "2 km");
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    dlg->Engine.Dirty = 1;
    dlg->repaint();
    // At the equator with a 2:1 view the longitude span fills the area's width.
    const COSMRect64& view = dlg->Engine.ViewRect;
    const double metresPerPixel = static_cast<double>(LonSpan(view)) / 1e7 * kMetresPerDegree / dlg->Engine.AreaWidth;
    const double room = std::clamp(dlg->Engine.AreaWidth / 5.0, 60.0, 200.0);
    int64_t expected = 0;
    for (int64_t power = 1; power <= 10000000; power *= 10) {
      for (int64_t f : {1, 2, 5}) {
        if (f * power <= 10000000 && static_cast<double>(f * power) / metresPerPixel <= room) expected = f * power;
      }
    }
    const ScaleBarLength& bar = dlg->Actions->LastScaleBar;
    EXPECT_EQ(bar.Metres, expected);
    EXPECT_EQ(bar.Text, ScaleBarText(expected));
    EXPECT_NEAR(bar.Pixels, static_cast<double>(expected) / metresPerPixel, 1.0);

    // Drawn in the window at the bottom left of the map, not into the cached picture.
    const QImage shown = dlg->grab().toImage();
    const QPoint barLeft = AreaToWindow(*dlg, 20, static_cast<int>(dlg->Engine.AreaHeight) - 17);
    EXPECT_EQ(shown.pixel(barLeft) | 0xFF000000, 0xFF101010u);
    ASSERT_TRUE(dlg->Engine.CachedImage);
    EXPECT_NE(dlg->Engine.CachedImage->Pixel(20, static_cast<int>(dlg->Engine.AreaHeight) - 17), 0xFF101010u);
    Key(*dlg, Qt::Key_Plus);
  }
  // A sixteenth of the span: 1.6 m a pixel.
  EXPECT_EQ(dlg->Actions->LastScaleBar.Text, "200 m");
}

TEST_F(WindowActionsTest, DraggedPictureFollowsThePointerAndTheReleaseDrawsAnew) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  dlg->repaint();
  const QImage before = dlg->grab().toImage();
  const QPoint centre = AreaCentre(*dlg);
  const QPoint by(60, 25);
  SendMouse(*dlg, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*dlg, QEvent::MouseMove, centre + by, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(dlg->Actions->DragPreviewActive());
  const uint64_t composed = dlg->MapCompositions;
  const QImage during = dlg->grab().toImage();
  EXPECT_EQ(dlg->MapCompositions, composed) << "no drawing while dragging";
  EXPECT_EQ(dlg->Engine.ViewRect, kFittedView);
  // The map moved with the pointer: the motorway row is 25 px lower.
  int same = 0, checked = 0;
  for (int x = centre.x() - 200; x <= centre.x() + 200; x += 7) {
    for (int y = centre.y() - 60; y <= centre.y() + 60; y += 5) {
      ++checked;
      same += during.pixel(x + by.x(), y + by.y()) == before.pixel(x, y) ? 1 : 0;
    }
  }
  EXPECT_GT(same, checked * 9 / 10);

  SendMouse(*dlg, QEvent::MouseButtonRelease, centre + by, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(dlg->Actions->DragPreviewActive());
  EXPECT_NE(dlg->Engine.ViewRect, kFittedView);
  dlg->repaint();
  EXPECT_GT(dlg->MapCompositions, composed);
}

TEST_F(WindowActionsTest, DroppedAndOpenedFilesLoadAndNameTheWindow) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("MELVO-Kartix"));
  const QPoint at = AreaCentre(*dlg);
  auto drop = [&](const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.get(), &enter);
    const bool accepted = enter.isAccepted();
    if (accepted) {
      QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(dlg.get(), &event);
    }
    return accepted;
  };

  // Not a GPS file: refused at the door.
  WriteFileBytes(dir / "notiz.txt", "hallo");
  EXPECT_FALSE(drop(dir / "notiz.txt"));
  EXPECT_EQ(dlg->Engine.GpsFile, "");

  ASSERT_TRUE(drop(gpsPath));
  EXPECT_EQ(dlg->Engine.GpsFile, gpsPath);
  EXPECT_EQ(dlg->DayCombo->count(), 3) << "alle Tage and two days";
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("MELVO-Kartix - fahrt.xml"));
  EXPECT_TRUE(messages.empty());

  // Ctrl+O takes the same path.
  const std::string other = dir / "zweite.xml";
  WriteFileBytes(other, kTwoDays);
  AnswerFile(*dlg, other);
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  QTest::keyClick(dlg.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dlg->Engine.GpsFile, other);
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("MELVO-Kartix - zweite.xml"));

  // A file that is gone says so, and the title keeps the file still shown.
  std::vector<QString> shown;
  dlg->ShowMessage = [&shown](const QString&, const QString& text) { shown.push_back(text); };
  EXPECT_EQ(dlg->Actions->OpenGpsPath(dir / "weg.xml"), -1);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("MELVO-Kartix - zweite.xml"));
}

TEST_F(WindowActionsTest, NextStartRestoresGeometryAndView) {
  // The very first start is maximised.
  auto first = Open();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->windowState() & Qt::WindowMaximized);
  first->setWindowState(Qt::WindowNoState);
  first->setGeometry(120, 90, 900, 640);
  QApplication::processEvents();
  const QRect left = first->geometry();
  Wheel(*first, *first, AreaCentre(*first) + QPoint(100, 30), 120);
  Key(*first, Qt::Key_Right);
  const COSMRect64 view = first->Engine.ViewRect;
  ASSERT_NE(view, kFittedView);
  Key(*first, Qt::Key_Escape);  // the window ends and keeps what it was
  ASSERT_FALSE(first->isVisible());
  first.reset();
  ASSERT_TRUE(!ReadSetting(CWindowActions::kLastView, "").empty());

  auto second = Open();
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(second->geometry(), left);
  EXPECT_EQ(second->Engine.ViewRect, view);
  second->close();
  second.reset();

  // A GPS file handed over at the start is fitted instead.
  auto third = OpenWith(Quoted(gpsPath));
  ASSERT_TRUE(third);
  EXPECT_NE(third->Engine.ViewRect, view);
  EXPECT_EQ(third->geometry(), left);
  third.reset();

  // Damaged settings are passed over.
  WriteFileBytes(dir / "HKCU.ini",
                 "[Software\\TURVEN\\MELVO-Kartix]\nWindowMaximized=0\nWindowGeometry=1,2,x\nLastView=5,4,3,2\n");
  auto fourth = Open();
  ASSERT_TRUE(fourth);
  EXPECT_TRUE(fourth->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(fourth->Engine.ViewRect, kFittedView);
}
