#pragma once
// The main window: owns the map engine, runs the start-up steps, builds the
// toolbar strip, starts the background loader and turns input into view
// changes and repaints. Receives GPS files handed over by later starts of the
// program.

#include "app/toolbar.h"
#include "gps/gps_details.h"
#include "gps/gps_filters.h"
#include "platform/instance_channel.h"
#include "render/engine.h"
#include "render/layer.h"

#include <QDialog>
#include <QIcon>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CDaySummaryDock;
class CStripLayout;
class CWindowActions;
class QAction;
class QComboBox;
class QLabel;
class QToolBar;

class CQuorvaneDlg : public QDialog {
public:
  explicit CQuorvaneDlg(std::string commandLine, QWidget* parent = nullptr);
  ~CQuorvaneDlg() override;

  // Start-up: command line, single-instance check, then the window itself
  // with its toolbar, and the loader. Returns false when another instance
  // runs and has taken over; the window must then not be shown.
  bool OnInitDialog();

  // Handler of a GPS hand-off from a second instance. Returns 0. While the
  // map set loads, the path is only held and applied when loading ends.
  int OnOpenGps();

  // The status-line notice of the last GPS file that was not taken, e.g.
  // "GPS-Datei unvollständig: fahrten.xml"; shown instead of the distances
  // until the user picks another selection. Empty when the file was taken.
  std::string GpsNotice;

  void OnOK() {}  // Enter never closes the window
  void OnCancel() { QDialog::reject(); }

  // A toolbar command by its id.
  void OnCommand(int id);

  // Command 1008: hands the locations to the location editor (setting
  // "LocationEditor") in a temporary file and waits for it without blocking
  // the window; only a file that still holds an olc element replaces the
  // locations. Returns 0 when they were replaced, -1 otherwise.
  int EditLocationsExternally();
  // Shows a message box (caption, text); tests put a recorder here so that
  // nothing waits for a click.
  std::function<void(const QString& caption, const QString& text)> ShowMessage;

  // A tick of timer 1000 (loader) or 1234567 (marker blink).
  void OnTimer(uintptr_t id);

  static constexpr uintptr_t kLoaderTimer = 1000;
  static constexpr uintptr_t kBlinkTimer = 1234567;

  // Program file whose single instance this window is; the running executable
  // unless set before OnInitDialog.
  std::string InstancePath;

  QComboBox* DayCombo = nullptr;     // control 1200
  QComboBox* DriverCombo = nullptr;  // control 1201
  QComboBox* SpanCombo = nullptr;    // control 1206
  int32_t LastDaySel = -1;
  int32_t LastDriverSel = -1;
  // The point and segment tool-tips with their blinking marker: TipIndex,
  // TipVisible, TipX, TipY, MarkerX, MarkerY, MarkerBlink, TipLines.
  CGpsTipState Tips;
  QIcon Icon;
  uint8_t WheelZoom = 1;
  int32_t LastWidth = 0, LastHeight = 0;  // client size of the last resize [px]
  uint8_t Pressed = 0;
  int32_t PressX = 0, PressY = 0;      // client [px]
  int32_t ReleaseX = 0, ReleaseY = 0;  // client [px]
  int32_t PointerX = 0, PointerY = 0;  // x client, y map area [px]
  COSMThreadInit LoaderStart;
  CVUVErir Engine;
  int32_t ToolbarRect[4] = {0, 0, 0, 0};  // left, top, right, bottom [px]
  QToolBar* Toolbar = nullptr;
  std::vector<QPixmap> ImagesNormal, ImagesHot, ImagesDisabled;

  int32_t ShowPoints = 1;
  int32_t ShowLines = 1;
  int32_t ShowNumbers = 1;
  int32_t ModeRoutePoint = 0;
  int32_t ModeAddLocation = 0;
  int32_t ModeLocationToRoute = 0;
  int32_t ModeDeleteLocation = 0;
  int32_t ModeMoveLocation = 0;
  int32_t ModeZoomBox = 0;
  bool OverLegend = false;  // the pointer is over a legend entry

  QLabel* StatusText = nullptr;
  QLabel* MapInfoText = nullptr;
  QLabel* PositionText = nullptr;
  // Widths of the lists and labels on the strip; owned by the strip.
  CStripLayout* StripLayout = nullptr;

  // False from the start of the loader until the timer has seen it end: the
  // strip is disabled and the map takes no input meanwhile.
  bool InputEnabled() const { return InputOpen; }

  // The toolbar action of a button id, or null.
  QAction* ButtonAction(int id) const;

  // True while timer 1234567 makes the marker blink.
  bool BlinkTimerActive() const { return BlinkTimer.isActive(); }

  // Map pictures composed into the window so far. A repaint of the strip
  // alone composes none.
  uint64_t MapCompositions = 0;

  // The day summary panel ("Tagesübersicht"); owned by the window as a child.
  CDaySummaryDock* DaySummary = nullptr;

  // Open, drop, export, keys, scale bar, drag preview and the window kept
  // for the next start (app/window_actions.h).
  std::unique_ptr<CWindowActions> Actions;

protected:
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  friend class CWindowActions;
  void OnActivateRequest();
  void OnInstanceMessage(const std::string& message);

  // Toolbar, lists and labels; false when the strip could not be built.
  bool CreateToolbar();
  bool CreateControls();
  void UpdateCheckMarks();
  void ToggleMode(int32_t& mode);
  void OnWheel(QWheelEvent* event);
  bool IsListOpen() const;
  // Height of the strip [px]. The map starts right below it: drawing and
  // every pointer conversion use this one offset.
  int32_t ToolbarHeight() const;
  void OnLeftClickInMode(int32_t x, int32_t y);
  void OnRightClickInMode(int32_t x, int32_t y);
  // The rubber band of the zoom box, on a surface in client pixels.
  void DrawZoomBand(platform::Surface& surface, int32_t mapTop) const;
  // Pointer moves over the GPS data: legend, points, segments.
  void HoverGps(int32_t x, int32_t mapY);
  void ApplyTipAction(const GpsTipAction& action);
  // Repaints at once after a change of the GPS layer or the overlays only.
  void RepaintOverMap(uint8_t mapPending);
  void OnHelp();
  void OnAbout();
  void Message(const QString& text);
  std::string MapInfo() const;

  // Loader: started at the end of initialisation, runs once.
  void StartLoader();
  static int LoaderThreadMain(COSMThreadInit* start);
  void RunLoader();
  // Runs a step on the window's thread and waits for it; skipped once the
  // window is going away.
  template <typename Step>
  void RunOnWindowThread(Step step);
  void RunPendingWindowStep();

  void SetInputEnabled(bool on);

  // A selection the user made in one of the filter lists.
  void OnDaySelected(int index);
  void OnDriverSelected(int index);
  void OnSpanSelected(int index);
  void ApplyGpsAction(GpsViewAction action);
  GpsComboState ComboState;

  // The window's side of the GPS data: the filter lists, the status line and
  // the view fitted to the positions.
  void FillFilterCombos();
  void UpdateRouteStatus();
  void FitToGpsData();

  // GPS hand-off: the data steps for a path read from the hand-off block
  // (blockRead false: the block could not be read).
  void ApplyGpsHandOff(bool blockRead, const std::string& path);
  // A hand-off that arrived while the loader owned the engine; the last one
  // wins. Touched only in the window's thread.
  bool HandOffPending = false;
  bool HandOffBlockRead = false;
  std::string HandOffPath;
  // The command line's plain argument, even when no file is there.
  std::string StartGpsFile;
  bool GpsBounds(int64_t& minLon, int64_t& minLat, int64_t& maxLon, int64_t& maxLat) const;

  std::string CommandLine;
  platform::InstanceServer InstanceChannel;
  QTimer LoaderTimer;
  QTimer BlinkTimer;
  std::thread LoaderThread;
  // Hand-over of a window step from the loader: 0 idle, 1 posted, 2 done,
  // 3 the window is closing and runs no more steps.
  std::atomic<int32_t> WindowStep{0};
  std::function<void()> PendingWindowStep;  // written by the loader before WindowStep becomes 1
  // Set by the loader once its posted call is made, so the window's thread
  // sees the toolkit's record of that call made before it frees it.
  std::atomic<int32_t> WindowStepPosted{0};
  CToolbar24bitColor ImageMaker;
  bool InputOpen = true;
};
