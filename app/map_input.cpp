// Pointer and wheel input on the map area of the main window.
#include "app/navigation.h"
#include "app/quorvane_dlg.h"
#include "app/window_actions.h"
#include "gps/gps_details.h"
#include "gps/gps_filters.h"
#include "locations/location_tools.h"
#include "platform/file_io.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QToolBar>
#include <QWheelEvent>

bool CQuorvaneDlg::IsListOpen() const {
  for (const QComboBox* list : {DayCombo, DriverCombo, SpanCombo}) {
    if (list != nullptr && list->view() != nullptr && list->view()->isVisible()) return true;
  }
  return false;
}

bool CQuorvaneDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel || WheelZoom != 1 || !watched->isWidgetType()) {
    return QDialog::eventFilter(watched, event);
  }
  auto* target = static_cast<QWidget*>(watched);
  bool ours = target == this || isAncestorOf(target);
  const bool listOpen = IsListOpen();
  if (!ours && listOpen) {
    // The drop-down of a list is a window of its own.
    for (const QComboBox* list : {DayCombo, DriverCombo, SpanCombo}) {
      if (list != nullptr && list->view() != nullptr && target->window() == list->view()->window()) ours = true;
    }
  }
  if (!ours) return QDialog::eventFilter(watched, event);
  // Consumed in every case: no list scrolls its selection by the wheel.
  if (listOpen || !InputEnabled()) return true;
  OnWheel(static_cast<QWheelEvent*>(event));
  return true;
}

void CQuorvaneDlg::OnWheel(QWheelEvent* event) {
  const QPoint client = mapFromGlobal(event->globalPosition()).toPoint();
  // Around the map area's centre, which is the view's centre, so that the
  // point under the pointer stays there; over the strip as well.
  const int32_t h = ToolbarHeight();
  ::WheelZoom(Engine, event->angleDelta().y(), client.x(), client.y() - h, width(), height() - h);
  Engine.Dirty = 1;
  update();
}

void CQuorvaneDlg::mousePressEvent(QMouseEvent* event) {
  if (!InputEnabled()) return;
  if (event->button() == Qt::LeftButton) {
    const uint8_t mapPending = Engine.Dirty;
    if (LegendButtonDown(Engine, OverLegend)) {
      // A click on a legend entry pins or unpins it and starts no drag.
      RepaintOverMap(mapPending);
    } else if (Pressed == 0) {
      const QPoint p = event->position().toPoint();
      PressX = p.x();
      PressY = p.y();
      Pressed = 1;
    }
  }
  QDialog::mousePressEvent(event);
}

void CQuorvaneDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click records nothing.
  event->accept();
}

void CQuorvaneDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (!InputEnabled()) return;
  const QPoint p = event->position().toPoint();
  const int32_t h = ToolbarHeight();
  if (event->button() == Qt::LeftButton) {
    if (Pressed == 1) {
      if (OverLegend) {
        // Released over the legend: neither a tool click nor a pan.
      } else if (ModeRoutePoint || ModeAddLocation || ModeMoveLocation || ModeLocationToRoute || ModeDeleteLocation) {
        OnLeftClickInMode(p.x(), p.y() - h);
        Engine.Dirty = 0;
      } else {
        ReleaseX = p.x();
        ReleaseY = p.y();
        if (ModeZoomBox == 1) {
          ApplyZoomBox(Engine, PressX, PressY - h, ReleaseX, ReleaseY - h, width(), height() - h);
          Engine.Dirty = 1;
        } else if (ReleaseX != PressX || ReleaseY != PressY) {
          PanByPixels(Engine, ReleaseX - PressX, ReleaseY - PressY);
          Engine.Dirty = 1;
        } else {
          LegendButtonUpWithoutDrag(Engine);
        }
      }
      Pressed = 0;
      update();
    }
  } else if (event->button() == Qt::RightButton) {
    const bool toolMode = ModeZoomBox || ModeMoveLocation || ModeRoutePoint || ModeLocationToRoute;
    if (ModeZoomBox == 1) {
      ModeZoomBox = 0;
      UpdateCheckMarks();
    } else if (toolMode) {
      OnRightClickInMode(p.x(), p.y() - h);
    }
    if (toolMode) {
      UpdateRouteStatus();
      Engine.Dirty = 0;
    } else {
      ShowWholeMap(Engine);
      if (platform::PathExists(Engine.GpsFile)) FitToGpsData();
      Engine.Dirty = 1;
    }
    update();
  }
  QDialog::mouseReleaseEvent(event);
}

void CQuorvaneDlg::mouseMoveEvent(QMouseEvent* event) {
  if (!InputEnabled()) return;
  const QPoint p = event->position().toPoint();
  const int32_t h = ToolbarHeight();
  const int32_t mapY = p.y() - h;
  HoverGps(p.x(), mapY);
  PointerX = p.x();
  PointerY = mapY;

  const ClientRect mapRect{0, h, width(), height()};
  PixelPoint point{p.x(), mapY};
  const int32_t areaHeight = PointToArea(mapRect, point);
  const ::DrawArea area{0.0f, 0.0f, Engine.AreaWidth, Engine.AreaHeight};
  const COSMPoint64 world = ScreenToWorld(area, Engine.ViewRect, point.X, static_cast<double>(areaHeight) - point.Y);
  if (Pressed == 1 && (ModeZoomBox == 1 || Actions->DragPreviewActive())) update();
  if (PositionText != nullptr) PositionText->setText(QString::fromStdString(FormatPosition(world)));
  QDialog::mouseMoveEvent(event);
}

void CQuorvaneDlg::HoverGps(int32_t x, int32_t mapY) {
  const ClientRect mapRect{0, ToolbarHeight(), width(), height()};
  const uint8_t mapPending = Engine.Dirty;
  const int32_t entry = LegendHitTest(Engine, mapRect, PixelPointF{static_cast<float>(x), static_cast<float>(mapY)});
  if (LegendMouseMove(Engine, OverLegend, entry)) RepaintOverMap(mapPending);
  if (ShowPoints) ApplyTipAction(Tips.HoverPoints(Engine, mapRect, PixelPoint{x, mapY}, ToolbarHeight()));
  if (ShowLines && ShowPoints && Tips.TipIndex == -1) {
    ApplyTipAction(Tips.HoverSegments(Engine, mapRect, PixelPoint{x, mapY}));
  }
}

void CQuorvaneDlg::ApplyTipAction(const GpsTipAction& action) {
  if (action.StopBlink) BlinkTimer.stop();
  if (action.StartBlink) BlinkTimer.start(CGpsTipState::kBlinkPeriodMs);
  if (action.RepaintNow) {
    RepaintOverMap(Engine.Dirty);
  } else if (action.Invalidate) {
    update();
  }
}

void CQuorvaneDlg::RepaintOverMap(uint8_t mapPending) {
  // Only the GPS layer or the overlays changed, so the cached map picture
  // serves; a map redraw still pending from before (a pan whose repaint has
  // not run yet) must not be lost to this repaint.
  Engine.Dirty = mapPending != 0 ? 1 : 0;
  repaint();
}

void CQuorvaneDlg::OnLeftClickInMode(int32_t x, int32_t y) {
  const ClientRect mapRect{0, ToolbarHeight(), width(), height()};
  const PixelPoint point{x, y};
  if (ModeRoutePoint) {
    SelectSegmentAt(Engine, mapRect, point);
  } else if (ModeAddLocation) {
    AddLocationAt(Engine, mapRect, point);
  } else if (ModeMoveLocation) {
    PickForMove(Engine, mapRect, point);
  } else if (ModeLocationToRoute) {
    SelectLocationAt(Engine, mapRect, point);
    // The segment may have been chosen first; then this click changes the
    // track, and the distances with it.
    if (ChangeRoute(Engine) == 0) UpdateRouteStatus();
  } else if (ModeDeleteLocation) {
    DeleteAt(Engine, mapRect, point);
    UpdateRouteStatus();
  }
}

void CQuorvaneDlg::OnRightClickInMode(int32_t x, int32_t y) {
  const ClientRect mapRect{0, ToolbarHeight(), width(), height()};
  const PixelPoint point{x, y};
  if (ModeMoveLocation) {
    MoveSelectionTo(Engine, mapRect, point);
  } else if (ModeRoutePoint) {
    InsertPositionAt(Engine, mapRect, point);
  } else if (ModeLocationToRoute) {
    SelectSegmentAt(Engine, mapRect, point);
    ChangeRoute(Engine);
  }
}
