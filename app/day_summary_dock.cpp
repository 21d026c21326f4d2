/*
 * Lists the days and drivers of the loaded GPS data in one table and the stops of the chosen row
 * in a second one. Update calls Refresh, which compares the GPS layer with what the last summary
 * was made of and, on a change, computes a new one for SetSummary. A selection runs through
 * OnDaySelectionChanged to ShowStops and then to the RowChosen callback, which
 * AttachDaySummaryDock ties to the window's filter lists. Table row numbers serve directly as
 * indices into summary_, so tables and summary_ must be replaced together and the rows must keep
 * their order.
 */
#include "app/day_summary_dock.h"

#include "app/quorvane_dlg.h"
#include "app/settings.h"
#include "gps/gps_data.h"
#include "platform/file_io.h"
#include "render/layer.h"
#include "render/name_text.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kPanelWidth = 640;   // [px] when it first opens
constexpr int kPanelHeight = 460;  // [px]
constexpr int kPanelMargin = 16;   // [px] from the window's right edge and the strip

// A positive decimal setting, or the fallback.
double PositiveSetting(const char* name, double fallback) {
  // A decimal comma is accepted: "2,5" is read as 2.5. Text after the number is ignored, so "5
  // min" gives 5, while "abc", "0" and "-3" give the fallback.
  const std::string text = ReadSetting(name, "");
  if (text.empty()) return fallback;
  std::string dotted = text;
  for (char& c : dotted) {
    if (c == ',') c = '.';
  }
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // reject a good setting.
  errno = 0;
  const double value = std::strtod(dotted.c_str(), &end);
  // Written as !(value > 0.0) so that NaN, which fails every comparison, is turned away too.
  if (end == dotted.c_str() || errno != 0 || !(value > 0.0) || !std::isfinite(value)) return fallback;
  return value;
}

QString Decoded(std::string_view raw) { return QString::fromStdU16String(DecodeNameText(raw)); }

QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Coordinates are in units of 1e-7 degree, and the letter carries the sign: lat 525200000 and lon
// -134050000 give "N 52.52000 W 13.40500". Zero counts as N and E. Even the extremes of int32_t
// need only 23 characters, well within the buffer.
QString PositionText(int32_t lon, int32_t lat) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %0.5f %s %0.5f", lat >= 0 ? "N" : "S", std::fabs(lat / 10000000.0),
                lon >= 0 ? "E" : "W", std::fabs(lon / 10000000.0));
  return QString::fromLatin1(text);
}

// The flags leave out ItemIsEditable. The table takes ownership of the item in setItem.
QTableWidgetItem* Cell(const QString& text, bool number = false) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// Sorting stays switched off: the handlers use a table row number as the index into the summary's
// vectors, and sorted rows would lead to the wrong day or stop.
QTableWidget* MakeTable(QWidget* parent, const QStringList& headers) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->setVisible(false);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setAlternatingRowColors(true);
  table->setWordWrap(false);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

// Selects an entry of a filter list the way the user does, so the window
// runs its own handling of that list.
void ChooseInList(QComboBox* list, int index) {
  // An index of -1 would clear the list's current entry, so it is stopped here together with a
  // missing list.
  if (list == nullptr || index < 0 || index >= list->count()) return;
  list->setCurrentIndex(index);
  // QComboBox sends activated only for user input, not for setCurrentIndex, so it is emitted by
  // hand.
  emit list->activated(index);
}

}  // namespace

DaySummarySettings ReadDaySummarySettings() {
  DaySummarySettings settings;
  settings.StopRadiusMeters = PositiveSetting("StopRadiusMeters", settings.StopRadiusMeters);
  // The settings are in minutes and may be fractions: "2,5" becomes 150 seconds. The fallbacks
  // here are in minutes too, whereas the radius falls back to the default in DaySummarySettings.
  settings.StopSeconds = std::llround(PositiveSetting("StopMinutes", 5.0) * 60.0);
  settings.GapSeconds = std::llround(PositiveSetting("GapMinutes", 15.0) * 60.0);
  return settings;
}

std::vector<NamedPlace> MapSetPlaces(const CVUVErir& mainEngine) {
  std::vector<NamedPlace> places;
  for (const auto& layer : mainEngine.Layers) {
    // The lists belong to the layer's own engine, not to the main one, so a layer without an
    // engine has nothing to give.
    if (layer->Kind != 3 || !layer->Engine) continue;
    const CVUVErir& lists = *layer->Engine;
    for (const CityList* list :
         {&lists.CityPlaces0, &lists.CityPlaces1, &lists.CityPlaces2, &lists.CityPlaces3, &lists.CityPlaces4}) {
      for (const COSMCityValues* place : *list) {
        // The name the map shows by default.
        const std::string& name = place->DefaultName.empty() ? place->Name : place->DefaultName;
        // ShowStops takes an empty place name to mean that no place was found, so a nameless place
        // must not become a candidate.
        if (name.empty()) continue;
        places.push_back({place->Lon, place->Lat, name});
      }
    }
  }
  return places;
}

CDaySummaryDock::CDaySummaryDock(QWidget* parent) : QDockWidget(QStringLiteral("Tagesübersicht"), parent) {
  setObjectName(QStringLiteral("DaySummaryDock"));
  // With no dock area allowed the panel can only float; AttachDaySummaryDock makes it do so.
  setAllowedAreas(Qt::NoDockWidgetArea);
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  // The panel must not take the keyboard from the map window when it opens.
  setAttribute(Qt::WA_ShowWithoutActivating);

  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* splitter = new QSplitter(Qt::Vertical, body);
  DayTable = MakeTable(splitter, {QStringLiteral("Datum"), QStringLiteral("Fahrer"), QStringLiteral("Beginn"),
                                  QStringLiteral("Ende"), QStringLiteral("Km Tacho"), QStringLiteral("Km Luftlinie"),
                                  QStringLiteral("Stopps"), QStringLiteral("Standzeit")});
  StopTable = MakeTable(splitter, {QStringLiteral("Beginn"), QStringLiteral("Ende"), QStringLiteral("Dauer"),
                                   QStringLiteral("Position"), QStringLiteral("Nächster Ort"), QStringLiteral("Art")});
  splitter->addWidget(DayTable);
  splitter->addWidget(StopTable);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  Note = new QLabel(body);
  Note->setWordWrap(true);
  layout->addWidget(splitter, 1);
  layout->addWidget(Note);
  setWidget(body);

  connect(DayTable, &QTableWidget::itemSelectionChanged, this, [this] { OnDaySelectionChanged(); });
  connect(StopTable, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    // chosen_ is -1 while no day is selected, and both indices are checked against the current
    // summary before use.
    if (chosen_ < 0 || static_cast<size_t>(chosen_) >= summary_.Rows.size()) return;
    const auto& stops = summary_.Rows[static_cast<size_t>(chosen_)].Stops;
    if (row >= 0 && static_cast<size_t>(row) < stops.size() && StopChosen) StopChosen(stops[static_cast<size_t>(row)]);
  });

  QAction* toggle = toggleViewAction();
  toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  toggle->setShortcutContext(Qt::WindowShortcut);
  // Ctrl+T also closes it from within.
  addAction(toggle);
}

void CDaySummaryDock::SetSummary(DaySummary summary, const DaySummarySettings& settings) {
  summary_ = std::move(summary);
  // The old index refers to the rows just replaced.
  chosen_ = -1;
  {
    // Clearing and resizing the table can change the selection. Unblocked, that would run
    // OnDaySelectionChanged on a half-filled table and could move the window's filters without the
    // user choosing anything.
    const QSignalBlocker quiet(DayTable);
    DayTable->clearSelection();
    DayTable->setRowCount(static_cast<int>(summary_.Rows.size()));
    for (size_t r = 0; r < summary_.Rows.size(); ++r) {
      const DaySummaryRow& row = summary_.Rows[r];
      const int y = static_cast<int>(r);
      // Only the cell gets the substitute name. row.Driver keeps its raw text, which RowChosen
      // needs to find the driver again.
      const std::string driver = row.Driver.find_first_not_of(" \t\r\n") == std::string::npos
                                     ? std::string("Unbekannter Fahrer")
                                     : row.Driver;
      DayTable->setItem(y, 0, Cell(QString::fromStdString(row.Date)));
      DayTable->setItem(y, 1, Cell(Decoded(driver)));
      DayTable->setItem(y, 2, Cell(QString::fromStdString(ClockText(row.First))));
      DayTable->setItem(y, 3, Cell(QString::fromStdString(ClockText(row.Last))));
      DayTable->setItem(y, 4, Cell(row.HasOdometer ? Fixed(row.OdometerKm, 0) : QStringLiteral("–"), true));
      DayTable->setItem(y, 5, Cell(Fixed(row.StraightKm, 1), true));
      DayTable->setItem(y, 6, Cell(QString::number(row.Stops.size()), true));
      DayTable->setItem(y, 7, Cell(QString::fromStdString(DurationText(row.StandingSeconds)) + " h", true));
    }
    DayTable->resizeColumnsToContents();
  }
  // The blocked signals did not reach OnDaySelectionChanged, so the stops of the old summary are
  // cleared here.
  ShowStops(-1);
  // The note states the thresholds in force, fallbacks included, with the seconds turned back into
  // minutes: 300 shows as 5 and 150 as 2.5.
  QString note = QStringLiteral("Stopp: ab %1 min innerhalb %2 m oder ab %3 min ohne Position.")
                     .arg(QString::number(static_cast<double>(settings.StopSeconds) / 60.0))
                     .arg(QString::number(settings.StopRadiusMeters))
                     .arg(QString::number(static_cast<double>(settings.GapSeconds) / 60.0));
  if (summary_.BadTimeStamps > 0) {
    note +=
        QStringLiteral(" %1 Positionen ohne gültigen Zeitstempel nicht berücksichtigt.").arg(summary_.BadTimeStamps);
  }
  Note->setText(note);
}

bool CDaySummaryDock::Refresh(const CVUVErir& mainEngine) {
  // Without a GPS file the filter lists stay empty, and so does the summary.
  const bool haveFile = platform::PathExists(mainEngine.GpsFile);
  const CGpsEngineData* data = haveFile ? FindGpsLayerData(mainEngine) : nullptr;
  const uint64_t revision = data != nullptr ? data->Revision : 0;
  const size_t count = data != nullptr ? data->GpsPoints.size() : 0;
  // made_ lets the first call through, since without GPS data the other four values equal their
  // initial ones. source_ is compared as an address and not dereferenced. The settings are not
  // compared, so a changed threshold takes effect only when the GPS data or the file next changes.
  if (made_ && source_ == data && revision_ == revision && count_ == count && file_ == mainEngine.GpsFile) return false;
  made_ = true;
  source_ = data;
  revision_ = revision;
  count_ = count;
  file_ = mainEngine.GpsFile;
  const DaySummarySettings settings = ReadDaySummarySettings();
  // An empty summary is still shown, so that rows of an earlier file disappear.
  if (data == nullptr) {
    SetSummary(DaySummary{}, settings);
    return true;
  }
  const CPlaceFinder places(MapSetPlaces(mainEngine));
  SetSummary(SummariseDays(*data, settings, &places), settings);
  return true;
}

void CDaySummaryDock::OnDaySelectionChanged() {
  const QList<QTableWidgetItem*> items = DayTable->selectedItems();
  // Selection is by single whole rows, so any selected item gives the row.
  const int32_t row = items.isEmpty() ? -1 : items.front()->row();
  // Runs before RowChosen, so the stops are listed even if the callback finds nothing to select.
  ShowStops(row);
  if (row >= 0 && RowChosen) RowChosen(summary_.Rows[static_cast<size_t>(row)]);
}

void CDaySummaryDock::ShowStops(int32_t row) {
  // A row outside the summary counts as none, which keeps chosen_ either -1 or a valid index.
  chosen_ = row >= 0 && static_cast<size_t>(row) < summary_.Rows.size() ? row : -1;
  const QSignalBlocker quiet(StopTable);
  StopTable->clearSelection();
  if (chosen_ < 0) {
    StopTable->setRowCount(0);
    return;
  }
  const auto& stops = summary_.Rows[static_cast<size_t>(chosen_)].Stops;
  StopTable->setRowCount(static_cast<int>(stops.size()));
  for (size_t s = 0; s < stops.size(); ++s) {
    const DayStop& stop = stops[s];
    const int y = static_cast<int>(s);
    StopTable->setItem(y, 0, Cell(QString::fromStdString(ClockText(stop.Start)).left(5)));
    StopTable->setItem(y, 1, Cell(QString::fromStdString(ClockText(stop.End)).left(5)));
    StopTable->setItem(y, 2, Cell(QString::fromStdString(DurationText(stop.Seconds())) + " h", true));
    StopTable->setItem(y, 3, Cell(PositionText(stop.Lon, stop.Lat)));
    StopTable->setItem(
        y, 4, Cell(stop.Place.empty() ? QString() : Decoded(stop.Place) + " (" + Fixed(stop.PlaceKm, 1) + " km)"));
    // A stop is either a run of positions standing still or a stretch of time without positions.
    StopTable->setItem(y, 5, Cell(stop.Standing ? QStringLiteral("Stand") : QStringLiteral("Lücke")));
  }
  StopTable->resizeColumnsToContents();
}

CDaySummaryDock* AttachDaySummaryDock(CQuorvaneDlg& dlg) {
  auto* dock = new CDaySummaryDock(&dlg);
  dock->setFloating(true);
  dock->hide();
  // The window carries the action as well, so the shortcut also works while the panel is hidden.
  dlg.addAction(dock->toggleViewAction());

  dock->RowChosen = [&dlg](const DaySummaryRow& row) {
    // The loader owns the engine until it stores 0 in Loading with release order; this acquire
    // load makes its results visible here.
    if (!dlg.InputEnabled() || dlg.Engine.Loading.load(std::memory_order_acquire) != 0) return;
    const CGpsEngineData* data = FindGpsLayerData(dlg.Engine);
    if (data == nullptr) return;
    // The list entries are the day and driver lists' entries in order.
    int day = -1, driver = -1;
    // Entry 0 of the day list is "alle Tage", so the search starts at 1. The index found is used
    // unchanged for the combo box: a match at Days[3] selects entry 3.
    for (size_t i = 1; i < data->Days.size() && day < 0; ++i) {
      if (std::string_view(data->Days[i]->Name) == row.Date) day = static_cast<int>(i);
    }
    for (size_t i = 1; i < data->Drivers.size() && driver < 0; ++i) {
      if (std::string_view(*data->Drivers[i]) == row.Driver) driver = static_cast<int>(i);
    }
    // Both indices must be known before a list is touched, so a failed search leaves the filters
    // as they were. It also means row, a reference into summary_, is no longer needed once the
    // window's own handling starts.
    if (day < 0 || driver < 0) return;
    // One day: the row's stops are exactly what the map then shows.
    if (dlg.SpanCombo != nullptr && dlg.SpanCombo->currentIndex() != 0) ChooseInList(dlg.SpanCombo, 0);
    ChooseInList(dlg.DayCombo, day);
    ChooseInList(dlg.DriverCombo, driver);
  };

  dock->StopChosen = [&dlg](const DayStop& stop) {
    if (!dlg.InputEnabled() || dlg.Engine.Loading.load(std::memory_order_acquire) != 0) return;
    COSMRect64& view = dlg.Engine.ViewRect;
    const int64_t lonSpan = view.MaxLon - view.MinLon;
    const int64_t latSpan = view.MaxLat - view.MinLat;
    // The far edges are computed from the near ones, so the span and with it the scale survive the
    // integer division: a span of 105 around 300 gives 248 to 353, still 105.
    view.MinLon = stop.Lon - lonSpan / 2;
    view.MaxLon = view.MinLon + lonSpan;
    view.MinLat = stop.Lat - latSpan / 2;
    view.MaxLat = view.MinLat + latSpan;
    dlg.Engine.Dirty = 1;
    dlg.repaint();
  };
  return dock;
}

void CDaySummaryDock::Update(CQuorvaneDlg& dlg) {
  if (!Refresh(dlg.Engine)) return;
  // openedFor_ is not set in these cases, so a file without rows or a window not yet visible does
  // not use up the automatic opening.
  if (summary_.Rows.empty() || file_ == openedFor_ || !dlg.isVisible()) return;
  openedFor_ = file_;
  // The file is already noted at this point, so a panel the user closes stays closed through later
  // changes to the same file.
  if (isVisible() || ReadSetting("DaySummary", "1") == "0") return;
  // Beside the map's right edge, below the strip.
  const int top = dlg.Toolbar != nullptr ? dlg.Toolbar->height() : 0;
  // In a window 1000 wide the panel gets its full 640, in one 600 wide it gets 568. The lower
  // limit wins in very small windows: at 210 the panel is 200 wide and starts 6 pixels left of the
  // window.
  const int width = std::min(kPanelWidth, std::max(200, dlg.width() - 2 * kPanelMargin));
  const int height = std::min(kPanelHeight, std::max(150, dlg.height() - top - 2 * kPanelMargin));
  // A floating panel is placed in screen coordinates, hence the mapping from the window's own.
  const QPoint corner = dlg.mapToGlobal(QPoint(dlg.width() - width - kPanelMargin, top + kPanelMargin));
  setGeometry(QRect(corner, QSize(width, height)));
  show();
}
