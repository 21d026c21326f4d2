#pragma once
// The day summary panel ("Tagesübersicht"): a table with one row per day and
// driver of the loaded GPS file and, below it, the stops of the chosen row.
// Choosing a row selects its day and driver in the filter lists; a double
// click on a stop centres the map on it.
//
// The main window is a dialog whose map fills its client area, so the panel
// floats beside the map as a tool window of the main window. Ctrl+T shows
// and hides it.
//
// Settings (user key Software\TURVEN\MELVO-Kartix):
//   StopRadiusMeters  positions this close to a run's first one stand still (150)
//   StopMinutes       a run standing this long is a stop (5)
//   GapMinutes        this long without a position is a stop (15)
//   DaySummary        "0": the panel opens only on Ctrl+T, not after loading

#include "gps/day_summary.h"

#include <QDockWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CQuorvaneDlg;
class CVUVErir;
class QLabel;
class QTableWidget;

// The thresholds from the user settings; a missing, unreadable or
// non-positive value gives the default.
DaySummarySettings ReadDaySummarySettings();

// The places of the map set's place lists (the five size classes) held by
// the layer of oceans and places, by their shown name.
std::vector<NamedPlace> MapSetPlaces(const CVUVErir& mainEngine);

class CDaySummaryDock : public QDockWidget {
public:
  explicit CDaySummaryDock(QWidget* parent = nullptr);

  // Shows a summary: all rows, none chosen, no stops listed.
  void SetSummary(DaySummary summary, const DaySummarySettings& settings);
  const DaySummary& Summary() const { return summary_; }

  // Recomputes the summary from the main engine's GPS layer when its data or
  // file changed since the last time. True when it did.
  bool Refresh(const CVUVErir& mainEngine);

  // Refresh for the main window, after loading and after every change of
  // the GPS data: opens the panel beside the map when a GPS file other than
  // the last one brought rows (unless the setting DaySummary is "0").
  void Update(CQuorvaneDlg& dlg);

  // The row whose stops are listed, -1 none.
  int32_t ChosenRow() const { return chosen_; }

  QTableWidget* DayTable = nullptr;
  QTableWidget* StopTable = nullptr;
  QLabel* Note = nullptr;

  // The user chose a row of the day table.
  std::function<void(const DaySummaryRow&)> RowChosen;
  // The user double-clicked a stop.
  std::function<void(const DayStop&)> StopChosen;

private:
  void OnDaySelectionChanged();
  void ShowStops(int32_t row);

  DaySummary summary_;
  int32_t chosen_ = -1;
  // What the summary shown was made of.
  const void* source_ = nullptr;
  uint64_t revision_ = 0;
  size_t count_ = 0;
  std::string file_;
  bool made_ = false;
  std::string openedFor_;  // the GPS file the panel last opened by itself for
};

// Creates the panel of the main window and wires it to the window's filter
// lists and view.
CDaySummaryDock* AttachDaySummaryDock(CQuorvaneDlg& dlg);
