// The background loader of the main window and the timer that watches it.
#include "app/day_summary_dock.h"
#include "app/navigation.h"
#include "app/quorvane_dlg.h"
#include "app/window_actions.h"

#include "gps/gps_distance.h"
#include "gps/gps_filters.h"
#include "gps/gps_load.h"
#include "platform/file_io.h"

#include <QComboBox>
#include <QLabel>
#include <QThread>
#include <QToolBar>

#include <exception>
#include <system_error>
#include <thread>

void CQuorvaneDlg::StartLoader() {
  LoaderStart.Owner = this;
  LoaderStart.Engine = &Engine;
  LoaderStart.SideFileType = 0;
  LoaderStart.Running.store(1, std::memory_order_release);
  SetInputEnabled(false);
  try {
    LoaderThread = std::thread(&CQuorvaneDlg::LoaderThreadMain, &LoaderStart);
  } catch (const std::system_error&) {
    // Without a thread the map is loaded here; the window then simply stays
    // busy until it is done.
    LoaderThreadMain(&LoaderStart);
  }
  LoaderTimer.start();
}

int CQuorvaneDlg::LoaderThreadMain(COSMThreadInit* start) {
  static_cast<CQuorvaneDlg*>(start->Owner)->RunLoader();
  return 0;
}

template <typename Step>
void CQuorvaneDlg::RunOnWindowThread(Step step) {
  if (QThread::currentThread() == thread()) {
    step();
    return;
  }
  // The step travels in a member published by the flag, not inside the
  // posted call: the toolkit's own hand-over of a posted call is invisible to
  // the race checker, our flag's release and acquire are not.
  if (WindowStep.load(std::memory_order_acquire) != 0) return;
  PendingWindowStep = std::move(step);
  int32_t idle = 0;
  if (!WindowStep.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return;
  QMetaObject::invokeMethod(this, &CQuorvaneDlg::RunPendingWindowStep, Qt::QueuedConnection);
  WindowStepPosted.store(1, std::memory_order_release);
  int32_t state = WindowStep.load(std::memory_order_acquire);
  while (state == 1) {
    WindowStep.wait(1, std::memory_order_acquire);
    state = WindowStep.load(std::memory_order_acquire);
  }
  int32_t done = 2;
  WindowStep.compare_exchange_strong(done, 0, std::memory_order_acq_rel);
}

void CQuorvaneDlg::RunPendingWindowStep() {
  if (WindowStep.load(std::memory_order_acquire) != 1) return;
  // The posted call was made on the loader's thread and is freed on this one
  // after the step; the loader says so right after posting it.
  while (WindowStepPosted.load(std::memory_order_acquire) == 0) std::this_thread::yield();
  WindowStepPosted.store(0, std::memory_order_relaxed);
  std::function<void()> step = std::move(PendingWindowStep);
  PendingWindowStep = nullptr;
  if (step) step();
  int32_t posted = 1;
  WindowStep.compare_exchange_strong(posted, 2, std::memory_order_acq_rel);
  WindowStep.notify_all();
}

void CQuorvaneDlg::RunLoader() {
  try {
    Engine.SetUpLayers();
    Engine.LoadMapObjects();
    Engine.ProgressDone2.store(Engine.ProgressTotal2.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);

    RunOnWindowThread([this] {
      FillFilterCombos();
      for (QComboBox* list : {DayCombo, DriverCombo, SpanCombo}) {
        if (list != nullptr && list->count() > 0) list->setCurrentIndex(0);
      }
      LastDaySel = 0;
      for (QComboBox* list : {DayCombo, SpanCombo, DriverCombo}) {
        if (list != nullptr) list->setUpdatesEnabled(true);
      }
      if (DayCombo != nullptr) DayCombo->setFocus();
      // A GPS file named at the start that was not taken is reported.
      GpsNotice = Engine.GpsFile.empty() && !StartGpsFile.empty() ? GpsFileNotice(GpsFileStatus::Missing, StartGpsFile)
                                                                  : GpsLayerNotice(Engine);
      UpdateRouteStatus();
    });

    if (platform::PathExists(Engine.GpsFile)) FitToGpsData();
  } catch (const std::exception&) {
    // Whatever did not load stays empty; the window must still become usable.
  }
  Engine.ProgressDone2.store(Engine.ProgressTotal2.load(std::memory_order_relaxed), std::memory_order_relaxed);
  Engine.Loading.store(0, std::memory_order_release);
  LoaderStart.Running.store(0, std::memory_order_release);
}

void CQuorvaneDlg::OnTimer(uintptr_t id) {
  if (id == kBlinkTimer) {
    ApplyTipAction(Tips.FlipBlink());
    return;
  }
  if (id != kLoaderTimer) return;
  if (LoaderStart.Running.load(std::memory_order_acquire) == 1) {
    Engine.Dirty = 1;
    repaint();
    return;
  }
  SetInputEnabled(true);
  LoaderTimer.stop();
  Engine.Loading.store(0, std::memory_order_release);
  if (DayCombo != nullptr) {
    if (DayCombo->count() > 0) DayCombo->setCurrentIndex(0);
    LastDaySel = 0;
    DayCombo->setUpdatesEnabled(true);
    DayCombo->setFocus();
  }
  UpdateRouteStatus();
  activateWindow();
  setFocus();
  if (DayCombo != nullptr) {
    DayCombo->activateWindow();
    DayCombo->setFocus();
  }
  Actions->OnLoaded();
  Engine.Dirty = 1;
  repaint();
  // A file handed over while the loader owned the engine goes in now, as it
  // would have right after loading.
  if (HandOffPending) {
    HandOffPending = false;
    const std::string path = std::move(HandOffPath);
    HandOffPath.clear();
    ApplyGpsHandOff(HandOffBlockRead, path);
  }
}

void CQuorvaneDlg::SetInputEnabled(bool on) {
  // The dialog itself stays enabled so that Esc and the close box end the
  // program even while the map set loads; everything that reaches the engine
  // is shut instead.
  InputOpen = on;
  if (Toolbar != nullptr) Toolbar->setEnabled(on);
}

void CQuorvaneDlg::FillFilterCombos() {
  // Without a GPS file the lists stay empty, although the GPS layer's day
  // list always holds its "alle Tage" entry.
  const GpsComboTexts texts = platform::PathExists(Engine.GpsFile) ? ::FillFilterCombos(Engine) : GpsComboTexts{};
  if (DayCombo != nullptr) {
    DayCombo->clear();
    for (const std::u16string& day : texts.Days) DayCombo->addItem(QString::fromStdU16String(day));
  }
  if (DriverCombo != nullptr) {
    DriverCombo->clear();
    for (const std::u16string& driver : texts.Drivers) DriverCombo->addItem(QString::fromStdU16String(driver));
  }
  ComboState = GpsComboState{};
}

void CQuorvaneDlg::UpdateRouteStatus() {
  // The day summary follows the same changes of the GPS data as the status
  // text, once the loader has handed the engine over.
  if (DaySummary != nullptr && Engine.Loading.load(std::memory_order_acquire) == 0) DaySummary->Update(*this);
  if (StatusText == nullptr) return;
  const std::string text = GpsNotice.empty() ? ::UpdateRouteStatus(Engine) : GpsNotice;
  StatusText->setText(QString::fromStdString(text));
}

bool CQuorvaneDlg::GpsBounds(int64_t& minLon, int64_t& minLat, int64_t& maxLon, int64_t& maxLat) const {
  return ::GpsBounds(Engine, &minLon, &minLat, &maxLon, &maxLat) == 0;
}

void CQuorvaneDlg::FitToGpsData() {
  int64_t minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
  if (!GpsBounds(minLon, minLat, maxLon, maxLat)) return;
  Engine.ViewRect = FitRectToBounds(minLon, minLat, maxLon, maxLat);
}
