#pragma once
// Day, driver and legend selections of the GPS data, the predicates every
// GPS drawing, hit test and distance uses, and the window-facing handlers of
// the filter lists. Handlers change engine state only; they tell the window
// what to do through their result, so no widget is touched here.

#include "gps/gps_data.h"
#include "render/coordinates.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Point range [first, end) of the day entries d1 .. d2 (d2 clamped to the
// last entry). False when d1 is no entry of Days.
bool DayRangeToPointRange(const CGpsEngineData& data, int32_t d1, int32_t d2, int32_t& first, int32_t& end);
// The same on the GPS layer of the main engine; false without one.
bool DayRangeToPointRange(const CVUVErir& mainEngine, int32_t d1, int32_t d2, int32_t& first, int32_t& end);

// Range of the current day selection: "alle Tage" gives all points whatever
// the span; a day gives it and the next DaySpan entries.
bool SelectedPointRange(const CGpsEngineData& data, int32_t& first, int32_t& end);

// False without a GPS layer; true for "alle Tage"; else whether point i lies
// in the selected range.
bool IsPointInSelectedDays(const CVUVErir& mainEngine, int32_t index);

// True while no legend entry is hovered or pinned; else whether the point's
// driver is the hovered or the pinned one. An index outside Legend is none.
bool PointPassesLegendFilter(const CGpsEngineData& data, int32_t index);

// True when the text is empty after trimming white space.
bool IsBlank(std::string_view text);
// "Unbekannter Fahrer" for a blank driver, else the text itself (raw bytes).
std::string DisplayDriverName(std::string_view text);

// Colour of point i and of the segment starting there: its own with full
// alpha, or grey 0xFFC0C0C0 when another driver is chosen in the list.
uint32_t TrackColour(const CGpsEngineData& data, int32_t index);

// Bounds of the points of the selected days that pass the legend filter
// (world units). -1 when the main engine's GpsFile names no file, an output
// is missing, there is no GPS layer, the day range fails or no point passes.
int GpsBounds(const CVUVErir& mainEngine, int64_t* minLon, int64_t* minLat, int64_t* maxLon, int64_t* maxLat);

// Texts for the day and driver lists, in list order.
struct GpsComboTexts {
  std::vector<std::u16string> Days;
  std::vector<std::u16string> Drivers;
};

// Fills the list texts from the first GPS layer with a day list. Drivers are
// shown transliterated (Ä -> Ae, ...); the unknown driver is moved to
// position 1 in the texts and in the engine's Drivers alike, so a list index
// stays a Drivers index. Both lists empty when no layer has data. The window
// then selects entry 0 of each list and sets its remembered selections to 0.
GpsComboTexts FillFilterCombos(CVUVErir& mainEngine);

// The last indices the window saw in its day and driver lists.
struct GpsComboState {
  int32_t LastDaySel = 0;
  int32_t LastDriverSel = 0;
};

// What the window must do after a filter or legend change.
enum class GpsViewAction {
  None,             // nothing changed
  Repaint,          // update the status text, repaint at once (Dirty already cleared)
  RefitAndRepaint,  // update the status text, FitToGpsData, repaint at once (Dirty already set)
};

GpsViewAction OnDaySelected(CVUVErir& mainEngine, GpsComboState& state, int32_t index);
GpsViewAction OnDriverSelected(CVUVErir& mainEngine, GpsComboState& state, int32_t index);
// Indices 0..3 are 1, 2, 7 and 14 days; any other index (no selection)
// stores minus the index.
GpsViewAction OnSpanSelected(CVUVErir& mainEngine, int32_t index);

// Index of the legend entry under the pointer (map-area pixels), or -1.
int32_t LegendHitTest(const CVUVErir& mainEngine, const ClientRect& mapRect, PixelPointF pointer);

// Mouse move with the legend hit `hit`; overLegend is the window's flag.
// True when the window must repaint (Dirty is cleared then).
bool LegendMouseMove(CVUVErir& mainEngine, bool& overLegend, int32_t hit);
// Left button down: toggles the pin while over the legend. True when it was
// over the legend: repaint, and start no map drag.
bool LegendButtonDown(CVUVErir& mainEngine, bool overLegend);
// Left button released without a drag, in no tool mode: unpins.
void LegendButtonUpWithoutDrag(CVUVErir& mainEngine);
