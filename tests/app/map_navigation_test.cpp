// Navigation on the real main window by synthesized input: drag, wheel, zoom
// buttons, zoom box with its rubber band, right button and the read-out.
#include "tests/app/main_window_fixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QToolBar>

#include <gtest/gtest.h>

TEST_F(MainWindowTest, WithoutBoundsTheFirstDrawingShowsTheWorldAndTheRightButtonToo) {
  WriteMapSet(false);
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->Engine.BoundsKnown, 0);
  EXPECT_EQ(dlg->Engine.ViewRect, DefaultWorldRect());

  dlg->OnCommand(1009);
  ASSERT_NE(dlg->Engine.ViewRect, DefaultWorldRect());
  RightClick(*dlg, AreaCentre(*dlg));
  EXPECT_EQ(dlg->Engine.ViewRect, DefaultWorldRect());
}

TEST_F(MainWindowTest, DragPansByTheDistanceOfTheDragAlone) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  const QPoint centre = AreaCentre(*dlg);

  // A click without movement leaves the view.
  Drag(*dlg, centre, centre);
  EXPECT_EQ(dlg->Engine.ViewRect, kFittedView);
  EXPECT_EQ(dlg->Pressed, 0);

  struct Row {
    QPoint by;
  };
  const Row rows[] = {{QPoint(100, 0)}, {QPoint(-37, 52)}, {QPoint(0, -120)}};
  for (const Row& row : rows) {
    const COSMRect64 before = dlg->Engine.ViewRect;
    const COSMPoint64 grabbed = WorldAt(*dlg, centre);
    Drag(*dlg, centre, centre + row.by);
    const COSMRect64& after = dlg->Engine.ViewRect;
    EXPECT_EQ(LonSpan(after), LonSpan(before));
    EXPECT_EQ(LatSpan(after), LatSpan(before));
    // What was under the press point is now under the release point.
    const QPointF now = WindowAt(*dlg, grabbed);
    EXPECT_NEAR(now.x(), centre.x() + row.by.x(), 1.5) << row.by.x() << "," << row.by.y();
    EXPECT_NEAR(now.y(), centre.y() + row.by.y(), 1.5) << row.by.x() << "," << row.by.y();
  }

  // A drag of 100 pixels to the right: both longitudes decrease, latitudes stay.
  const COSMRect64 before = dlg->Engine.ViewRect;
  Drag(*dlg, centre, centre + QPoint(100, 0));
  EXPECT_LT(dlg->Engine.ViewRect.MinLon, before.MinLon);
  EXPECT_EQ(dlg->Engine.ViewRect.MinLat, before.MinLat);
  EXPECT_NEAR(static_cast<double>(before.MinLon - dlg->Engine.ViewRect.MinLon),
              static_cast<double>(LonSpan(before)) * 100 / dlg->Engine.AreaWidth, LonSpan(before) / 400.0);
}

TEST_F(MainWindowTest, WheelHalvesAndDoublesAroundThePointer) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  // The map area's centre, where the view's centre is drawn.
  const QPoint clientCentre = AreaCentre(*dlg);
  const COSMRect64 start = dlg->Engine.ViewRect;

  Wheel(*dlg, *dlg, clientCentre, 120);
  EXPECT_EQ(LonSpan(dlg->Engine.ViewRect), LonSpan(start) / 2);
  EXPECT_EQ(LatSpan(dlg->Engine.ViewRect), LatSpan(start) / 2);
  EXPECT_EQ(dlg->Engine.ViewRect.MinLon + LonSpan(dlg->Engine.ViewRect) / 2, start.MinLon + LonSpan(start) / 2);
  EXPECT_EQ(dlg->Engine.ViewRect.MinLat + LatSpan(dlg->Engine.ViewRect) / 2, start.MinLat + LatSpan(start) / 2);
  Wheel(*dlg, *dlg, clientCentre, -120);
  EXPECT_EQ(dlg->Engine.ViewRect, start);

  // Off the centre: the point under the pointer moves toward the centre when
  // zooming in, and one step back returns to the view before.
  const QPoint pointer = clientCentre + QPoint(200, 60);
  Wheel(*dlg, *dlg, pointer, 120);
  const COSMRect64& in = dlg->Engine.ViewRect;
  EXPECT_GT(in.MinLon + LonSpan(in) / 2, start.MinLon + LonSpan(start) / 2);
  EXPECT_LT(in.MinLat + LatSpan(in) / 2, start.MinLat + LatSpan(start) / 2);
  Wheel(*dlg, *dlg, pointer, -120);
  const COSMRect64& back = dlg->Engine.ViewRect;
  EXPECT_EQ(LatSpan(back), LatSpan(start));
  EXPECT_NEAR(static_cast<double>(back.MinLon), static_cast<double>(start.MinLon), LonSpan(start) / 1000.0);
  EXPECT_NEAR(static_cast<double>(back.MinLat), static_cast<double>(start.MinLat), LatSpan(start) / 1000.0);

  // The point under the pointer stays under it, wherever the pointer is.
  for (const QPoint at : {clientCentre + QPoint(-150, -70), clientCentre + QPoint(230, 90), clientCentre}) {
    for (int delta : {120, -120}) {
      const COSMPoint64 under = WorldAt(*dlg, at);
      Wheel(*dlg, *dlg, at, delta);
      const QPointF now = WindowAt(*dlg, under);
      EXPECT_NEAR(now.x(), at.x(), 1.5) << at.x() << "," << at.y() << " " << delta;
      EXPECT_NEAR(now.y(), at.y(), 1.5) << at.x() << "," << at.y() << " " << delta;
    }
  }
  dlg->Engine.ViewRect = start;

  // Over a list the wheel zooms the map and leaves the list's selection.
  dlg->SpanCombo->setCurrentIndex(1);
  Wheel(*dlg->SpanCombo, *dlg, clientCentre, 120);
  EXPECT_EQ(dlg->SpanCombo->currentIndex(), 1);
  EXPECT_EQ(LatSpan(dlg->Engine.ViewRect), LatSpan(start) / 2);
  Wheel(*dlg->Toolbar, *dlg, clientCentre, -120);
  EXPECT_EQ(LatSpan(dlg->Engine.ViewRect), LatSpan(start));
}

TEST_F(MainWindowTest, WheelAndButtonStopAtALatitudeSpanOf1000) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  const QPoint clientCentre(dlg->width() / 2, dlg->height() / 2);
  struct Row {
    int64_t latSpan;
    int64_t afterZoomIn;
  };
  const Row rows[] = {{1000, 1000}, {1002, 502}, {4000, 2000}};
  for (const Row& row : rows) {
    dlg->Engine.ViewRect = COSMRect64(0, 0, 2 * row.latSpan, row.latSpan);
    Wheel(*dlg, *dlg, clientCentre, 120);
    EXPECT_EQ(LatSpan(dlg->Engine.ViewRect), row.afterZoomIn) << "wheel " << row.latSpan;
    dlg->Engine.ViewRect = COSMRect64(0, 0, 2 * row.latSpan, row.latSpan);
    dlg->OnCommand(1009);
    EXPECT_EQ(LatSpan(dlg->Engine.ViewRect), row.afterZoomIn) << "button " << row.latSpan;
  }

  // Zooming out ends at twice the world's spans, however often it is asked.
  dlg->Engine.ViewRect = kFittedView;
  for (int i = 0; i < 64; ++i) dlg->OnCommand(1010);
  EXPECT_EQ(LatSpan(dlg->Engine.ViewRect), 2293760000);  // 1,120,000 doubled eleven times
  for (int i = 0; i < 64; ++i) Wheel(*dlg, *dlg, clientCentre, -120);
  EXPECT_LE(LatSpan(dlg->Engine.ViewRect), 3600000000);
  EXPECT_LE(LonSpan(dlg->Engine.ViewRect), 7200000000);
  dlg->OnCommand(1009);
  EXPECT_EQ(LatSpan(dlg->Engine.ViewRect), 1146880000);
}

TEST_F(MainWindowTest, WheelDoesNothingWhileADropDownIsOpen) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  dlg->SpanCombo->setCurrentIndex(1);
  dlg->SpanCombo->showPopup();
  ASSERT_TRUE(PumpUntil([&] { return dlg->SpanCombo->view()->isVisible(); }, 5000));
  const COSMRect64 before = dlg->Engine.ViewRect;
  Wheel(*dlg, *dlg, QPoint(dlg->width() / 2, dlg->height() / 2), 120);
  Wheel(*dlg->SpanCombo->view()->viewport(), *dlg, dlg->SpanCombo->mapTo(dlg.get(), QPoint(20, 40)), -120);
  Wheel(*dlg->SpanCombo, *dlg, dlg->SpanCombo->mapTo(dlg.get(), QPoint(20, 10)), -120);
  EXPECT_EQ(dlg->Engine.ViewRect, before);
  EXPECT_EQ(dlg->SpanCombo->currentIndex(), 1);
  dlg->SpanCombo->hidePopup();
  ASSERT_TRUE(PumpUntil([&] { return !dlg->SpanCombo->view()->isVisible(); }, 5000));
  Wheel(*dlg, *dlg, QPoint(dlg->width() / 2, dlg->height() / 2), 120);
  EXPECT_EQ(LatSpan(dlg->Engine.ViewRect), LatSpan(before) / 2);
}

TEST_F(MainWindowTest, ZoomBoxZoomsInOnlyWhenTheBoxIsSmallEnough) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  dlg->ButtonAction(1011)->trigger();
  ASSERT_EQ(dlg->ModeZoomBox, 1);
  EXPECT_TRUE(dlg->ButtonAction(1011)->isChecked());

  const QPoint centre = AreaCentre(*dlg);
  const int w = static_cast<int>(dlg->Engine.AreaWidth);
  const int h = static_cast<int>(dlg->Engine.AreaHeight);
  struct Row {
    int boxWidth, boxHeight;
    bool zoomsIn;
  };
  const Row rows[] = {
      {w / 4, h / 4, true},
      {w * 3 / 5, h * 3 / 5, true},  // within two thirds both ways
      {w * 9 / 10, h / 4, false},    // too wide: only centred
      {w / 4, h * 9 / 10, false},    // too tall
  };
  for (const Row& row : rows) {
    dlg->Engine.ViewRect = kFittedView;
    const QPoint half(row.boxWidth / 2, row.boxHeight / 2);
    Drag(*dlg, centre - half, centre + half);
    const COSMRect64& view = dlg->Engine.ViewRect;
    if (row.zoomsIn) {
      EXPECT_LE(LatSpan(view), LatSpan(kFittedView) - 2 * (LatSpan(kFittedView) / 6)) << row.boxWidth;
      EXPECT_LE(LonSpan(view), LonSpan(kFittedView) - 2 * (LonSpan(kFittedView) / 6)) << row.boxWidth;
    } else {
      EXPECT_EQ(LatSpan(view), LatSpan(kFittedView)) << row.boxWidth;
      EXPECT_EQ(LonSpan(view), LonSpan(kFittedView)) << row.boxWidth;
    }
    EXPECT_EQ(dlg->ModeZoomBox, 1) << "the mode stays on";
  }

  // The same box dragged the other way gives the same view.
  dlg->Engine.ViewRect = kFittedView;
  Drag(*dlg, centre - QPoint(60, 30), centre + QPoint(60, 30));
  const COSMRect64 forward = dlg->Engine.ViewRect;
  dlg->Engine.ViewRect = kFittedView;
  Drag(*dlg, centre + QPoint(60, 30), centre - QPoint(60, 30));
  EXPECT_EQ(dlg->Engine.ViewRect, forward);

  // The right button ends the mode and keeps the view.
  RightClick(*dlg, centre);
  EXPECT_EQ(dlg->ModeZoomBox, 0);
  EXPECT_FALSE(dlg->ButtonAction(1011)->isChecked());
  EXPECT_EQ(dlg->Engine.ViewRect, forward);
}

TEST_F(MainWindowTest, RubberBandIsADottedOutlineWhicheverWayItIsDragged) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  dlg->OnCommand(1011);
  const QPoint a = AreaCentre(*dlg) - QPoint(80, 40);
  const QPoint b = AreaCentre(*dlg) + QPoint(80, 40);

  auto bandWhileHeld = [&](QPoint from, QPoint to) {
    SendMouse(*dlg, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(*dlg, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Let go with the right button first so that the release does not zoom.
    dlg->Pressed = 0;
    return shot;
  };
  const QImage forward = bandWhileHeld(a, b);
  const QImage backward = bandWhileHeld(b, a);
  const QImage none = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);

  // The left edge alternates dark and light pixels.
  const int top = std::min(a.y(), b.y()) + 6;
  int dark = 0, light = 0;
  for (int y = top; y < top + 20; ++y) {
    const QRgb px = forward.pixel(a.x(), y) & 0xFFFFFF;
    if (px == 0x101010) ++dark;
    if (px == 0xFFFFFF) ++light;
  }
  EXPECT_GE(dark, 8);
  EXPECT_GE(light, 8);
  EXPECT_EQ(forward, backward);
  EXPECT_NE(forward, none);
}

TEST_F(MainWindowTest, RightButtonShowsTheBoundsWidenedByAFifth) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  const QPoint centre = AreaCentre(*dlg);
  Drag(*dlg, centre, centre + QPoint(150, 40));
  dlg->OnCommand(1009);
  ASSERT_NE(dlg->Engine.ViewRect, kFittedView);
  RightClick(*dlg, centre);
  EXPECT_EQ(dlg->Engine.ViewRect, kFittedView);
}

TEST_F(MainWindowTest, PositionReadOutFollowsThePointer) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  SendMouse(*dlg, QEvent::MouseMove, AreaCentre(*dlg), Qt::NoButton, Qt::NoButton);
  const QString text = dlg->PositionText->text();
  const QStringList parts = text.split(' ');
  ASSERT_EQ(parts.size(), 5) << text.toStdString();
  EXPECT_EQ(parts[0], QStringLiteral("Position:"));
  EXPECT_TRUE(parts[1] == "N" || parts[1] == "S");
  EXPECT_TRUE(parts[3] == "E" || parts[3] == "W");
  // The view is centred on 0° / 0°; a few pixels are a few thousandths of a degree.
  EXPECT_LT(parts[2].toDouble(), 0.01);
  EXPECT_LT(parts[4].toDouble(), 0.01);
  EXPECT_EQ(parts[2].section('.', 1).size(), 7);

  // A point north-east of the centre reads north and east.
  SendMouse(*dlg, QEvent::MouseMove, AreaCentre(*dlg) + QPoint(100, -100), Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(dlg->PositionText->text().startsWith("Position: N ")) << dlg->PositionText->text().toStdString();
  EXPECT_TRUE(dlg->PositionText->text().contains(" E ")) << dlg->PositionText->text().toStdString();

  // A repaint over the cached map keeps the read-out; a new map picture
  // may lie differently under the pointer and puts the bare label back.
  dlg->repaint();
  EXPECT_TRUE(dlg->PositionText->text().startsWith("Position: N ")) << dlg->PositionText->text().toStdString();
  dlg->Engine.Dirty = 1;
  dlg->repaint();
  EXPECT_EQ(dlg->PositionText->text(), QStringLiteral("Position:"));

  // Beyond the world's edge there is no position.
  dlg->Engine.ViewRect = COSMRect64(-1800000000, -3600000000, 3600000000, 1800000000);
  SendMouse(*dlg, QEvent::MouseMove, AreaToWindow(*dlg, 2, 2), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(dlg->PositionText->text(), QStringLiteral("Position:"));
}

TEST_F(MainWindowTest, PointerMovesShowTheirPositionAndComposeNoMap) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  QApplication::processEvents();
  const uint64_t before = dlg->MapCompositions;
  const uint64_t drawings = dlg->Engine.MapDrawings;
  const QPoint centre = AreaCentre(*dlg);
  // Over the map, over its margin and over the strip.
  for (const QPoint at :
       {centre + QPoint(40, -30), centre + QPoint(-90, 60), QPoint(dlg->width() / 2, 5), AreaToWindow(*dlg, 3, 3)}) {
    SendMouse(*dlg, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    const QString written = dlg->PositionText->text();
    // The label's own repaint runs here, as it does after a move on screen.
    QApplication::processEvents();
    EXPECT_EQ(dlg->PositionText->text(), written) << at.x() << "," << at.y();
    EXPECT_EQ(dlg->MapCompositions, before) << at.x() << "," << at.y();
  }
  SendMouse(*dlg, QEvent::MouseMove, centre + QPoint(40, -30), Qt::NoButton, Qt::NoButton);
  QApplication::processEvents();
  EXPECT_TRUE(dlg->PositionText->text().startsWith("Position: N ")) << dlg->PositionText->text().toStdString();

  // Other texts of the strip change without touching the map either.
  dlg->StatusText->setText(QStringLiteral("Strecke Original: 12.00 km"));
  dlg->MapInfoText->repaint();
  QApplication::processEvents();
  EXPECT_EQ(dlg->MapCompositions, before);
  EXPECT_EQ(dlg->Engine.MapDrawings, drawings);

  // A repaint of the map itself composes it once, from the cached picture.
  dlg->repaint();
  EXPECT_EQ(dlg->MapCompositions, before + 1);
  EXPECT_EQ(dlg->Engine.MapDrawings, drawings);
}

TEST_F(MainWindowTest, PointerReadsTheLatitudeOfTheRoadDrawnUnderIt) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  dlg->OnCommand(1009);
  const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const int x = AreaCentre(*dlg).x();
  int first = -1, last = -1;
  for (int y = 0; y < shot.height(); ++y) {
    if (shot.pixel(x, y) != kMotorway) continue;
    if (first < 0) first = y;
    last = y;
  }
  ASSERT_GE(first, 0) << "the road along the equator is drawn";
  ASSERT_LE(last - first, 4) << "one thin road";
  const double pixel = static_cast<double>(LatSpan(dlg->Engine.ViewRect)) / dlg->Engine.AreaHeight / 1e7;  // [deg]
  for (const int y : {first, last}) {
    SendMouse(*dlg, QEvent::MouseMove, QPoint(x, y), Qt::NoButton, Qt::NoButton);
    const QStringList parts = dlg->PositionText->text().split(' ');
    ASSERT_EQ(parts.size(), 5) << dlg->PositionText->text().toStdString();
    // The road's pixels lie on latitude 0, give or take the road's width.
    EXPECT_LE(parts[2].toDouble(), 2.5 * pixel) << "row " << y << ": " << parts[1].toStdString();
  }
}

TEST_F(MainWindowTest, ZoomBoxBringsItsCentreToTheCentreOfTheView) {
  auto dlg = Open();
  ASSERT_TRUE(dlg);
  dlg->OnCommand(1011);
  struct Row {
    QSize window;   // empty: as the window opened
    QPoint offset;  // of the box's centre from the area's centre [px]
    QSize box;
  };
  const Row rows[] = {
      {QSize(), QPoint(120, 60), QSize(60, 30)},
      {QSize(), QPoint(-200, -90), QSize(40, 40)},
      {QSize(), QPoint(0, 100), QSize(300, 40)},  // too wide to zoom: only centred
      {QSize(1000, 700), QPoint(-150, 80), QSize(50, 24)},
      {QSize(760, 720), QPoint(90, -50), QSize(20, 12)},  // margins left and right as well
  };
  for (const Row& row : rows) {
    if (!row.window.isEmpty()) {
      dlg->setWindowState(Qt::WindowNoState);
      dlg->resize(row.window);
      QApplication::processEvents();
      dlg->repaint();  // the drawing area follows the new size
    }
    dlg->Engine.ViewRect = kFittedView;
    const QPoint centre = AreaCentre(*dlg);
    const QPoint target = centre + row.offset;
    const COSMPoint64 world = WorldAt(*dlg, target);
    const QPoint half(row.box.width() / 2, row.box.height() / 2);
    Drag(*dlg, target - half, target + half);
    const QPointF now = WindowAt(*dlg, world);
    SCOPED_TRACE(::testing::Message() << dlg->width() << "x" << dlg->height() << " box at " << row.offset.x() << ","
                                      << row.offset.y());
    EXPECT_NEAR(now.x(), centre.x(), 2.0);
    EXPECT_NEAR(now.y(), centre.y(), 2.0);
  }
}
