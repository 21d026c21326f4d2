// The receiving side of a GPS hand-off from a second start of the program.
#include "app/quorvane_dlg.h"

#include "app/single_instance.h"
#include "app/window_actions.h"
#include "gps/gps_load.h"

#include <QComboBox>

int CQuorvaneDlg::OnOpenGps() {
  // The sender frees the block as soon as this returns, so it is read now in
  // any case.
  std::string path;
  const bool blockRead = ReadHandOffBlock(path);
  if (Engine.Loading.load(std::memory_order_acquire) != 0) {
    // The loader owns the engine's GPS fields and layers until it clears
    // Loading; the timer applies the hand-off once it sees the loader end.
    HandOffPending = true;
    HandOffBlockRead = blockRead;
    HandOffPath = std::move(path);
    return 0;
  }
  // A hand-off held from the loading is older than this one.
  HandOffPending = false;
  HandOffPath.clear();
  ApplyGpsHandOff(blockRead, path);
  return 0;
}

void CQuorvaneDlg::ApplyGpsHandOff(bool blockRead, const std::string& path) {
  Engine.GpsFile.clear();
  if (!blockRead) return;
  if (::OpenGpsFile(Engine, path) != 0) {
    GpsNotice = GpsFileNotice(GpsFileStatus::Missing, path);
    UpdateRouteStatus();
    return;
  }
  // A file that was not taken leaves the previous data, which is shown anew.
  GpsNotice = GpsLayerNotice(Engine);
  Actions->OnGpsFileTaken();
  ApplyTipAction(Tips.Hide());
  OverLegend = false;
  FillFilterCombos();
  for (QComboBox* list : {DayCombo, DriverCombo}) {
    if (list != nullptr && list->count() > 0) list->setCurrentIndex(0);
  }
  LastDaySel = 0;
  LastDriverSel = 0;
  UpdateRouteStatus();
  FitToGpsData();
  Engine.Dirty = 1;
  update();
  repaint();
}
