#pragma once
// The real main window on a small map set written by the test, with helpers
// that synthesize pointer and wheel input and map between pixels and the world.

#include "app/quorvane_dlg.h"
#include "render/coordinates.h"
#include "tests/support/map_folder_setting.h"
#include "tests/support/map_writer.h"
#include "tests/support/pump.h"
#include "tests/support/temp_folder.h"
#include "tests/support/user_folders.h"

#include <QApplication>
#include <QMouseEvent>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

constexpr QRgb kMotorway = 0xFFE98F9F;
constexpr QRgb kMargin = 0xFF6A6AF6;
constexpr QRgb kLoadingFill = 0xFFBCF66A;

inline int64_t LatSpan(const COSMRect64& r) { return r.MaxLat - r.MinLat; }
inline int64_t LonSpan(const COSMRect64& r) { return r.MaxLon - r.MinLon; }

inline void SendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

inline void Drag(QWidget& w, QPoint from, QPoint to) {
  SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

inline void RightClick(QWidget& w, QPoint at) {
  SendMouse(w, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  SendMouse(w, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
}

// A wheel step over `target` at a point given in the coordinates of `window`.
inline void Wheel(QWidget& target, QWidget& window, QPoint atInWindow, int delta) {
  const QPointF global(window.mapToGlobal(atInWindow));
  QWheelEvent event(target.mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&target, &event);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
  int Count = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override { WriteMapSet(true); }

  // A motorway along the equator from 0.08° W to 0.08° E.
  void WriteMapSet(bool withBounds) {
    const std::string folder = dir / "karte";
    std::filesystem::create_directories(folder);
    const std::string base = folder + "/MELVOMapData.";
    WriteTestLayer(base, 1, {{1, {{0, -800000}, {0, 800000}}, ""}});
    if (withBounds) {
      WriteTestBounds(base, -400000, -800000, 400000, 800000);
    } else {
      std::filesystem::remove(base + "bounds");
    }
    WriteMapFolderSetting(dir / "HKLM.ini", folder);
  }

  // A window after OnInitDialog, shown, not yet loaded.
  std::unique_ptr<CQuorvaneDlg> Start() {
    auto dlg = std::make_unique<CQuorvaneDlg>("");
    dlg->InstancePath = dir / ("programm-" + std::to_string(++starts));
    if (!dlg->OnInitDialog()) return nullptr;
    dlg->show();
    return dlg;
  }

  // A window that has loaded the map set and is usable.
  std::unique_ptr<CQuorvaneDlg> Open() {
    auto dlg = Start();
    if (dlg && !PumpUntil([&] { return dlg->InputEnabled(); })) return nullptr;
    return dlg;
  }

  // Client point of a pixel of the drawing area; the map starts right below the strip.
  static QPoint AreaToWindow(const CQuorvaneDlg& dlg, int ax, int ay) {
    const int y0 = dlg.Toolbar->height();
    const FittedArea fit = FitDrawArea(dlg.width(), dlg.height() - y0);
    return QPoint(fit.X + ax, y0 + fit.Y + ay);
  }

  // The world point drawn at a client pixel.
  static COSMPoint64 WorldAt(const CQuorvaneDlg& dlg, QPoint client) {
    const QPoint origin = AreaToWindow(dlg, 0, 0);
    const ::DrawArea area{0, 0, dlg.Engine.AreaWidth, dlg.Engine.AreaHeight};
    return ScreenToWorld(area, dlg.Engine.ViewRect, client.x() - origin.x(),
                         static_cast<double>(dlg.Engine.AreaHeight) - (client.y() - origin.y()));
  }

  // The client pixel at which a world point is drawn.
  static QPointF WindowAt(const CQuorvaneDlg& dlg, const COSMPoint64& world) {
    const QPoint origin = AreaToWindow(dlg, 0, 0);
    const ::DrawArea area{0, 0, dlg.Engine.AreaWidth, dlg.Engine.AreaHeight};
    const PixelPointF p = WorldToScreen(area, dlg.Engine.ViewRect, static_cast<double>(world.Lon),
                                        static_cast<double>(world.Lat));
    return QPointF(origin.x() + p.X, origin.y() + p.Y);
  }

  static QPoint AreaCentre(const CQuorvaneDlg& dlg) {
    return AreaToWindow(dlg, static_cast<int>(dlg.Engine.AreaWidth) / 2, static_cast<int>(dlg.Engine.AreaHeight) / 2);
  }

  TempFolder dir;
  IsolatedUserFolders isolated{dir};
  int starts = 0;
};

const COSMRect64 kFittedView(-560000, -1120000, 1120000, 560000);  // the bounds widened by a fifth
