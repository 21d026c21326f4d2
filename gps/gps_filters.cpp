/*
 * Decides which GPS points count as selected and how they are coloured, and applies the user's
 * list and legend choices to the engine data. Day choices become a half-open range of point
 * indices, which the bounds and the per-point tests then narrow further. The handlers write the
 * selected day, span, driver and hovered or pinned legend entry into the GPS layer's data, and the
 * predicates read the same fields on their next call. Dirty is set when the view must be refitted
 * and cleared when only the GPS layer has to be redrawn.
 */
#include "gps/gps_filters.h"

#include "platform/codepage.h"
#include "platform/file_io.h"
#include "render/layer.h"
#include "render/name_text.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kGreyedOut = 0xFFC0C0C0;
// Compared with the finished list texts further down, so it must contain nothing that
// ComboDriverText rewrites, such as an umlaut.
constexpr const char* kUnknownDriver = "Unbekannter Fahrer";

// Depends on no locale and, unlike std::isspace, accepts the negative char values that code page
// bytes can have.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Drivers text for the list: decoded, then German umlauts spelt out and
// every other character cut to its low byte, as a single-byte list shows it.
std::string ComboDriverText(const std::string& raw) {
  // "Größe" comes out as "Groe", byte 0xDF, "e". A character above U+00FF changes its meaning: the
  // euro sign U+20AC is cut to 0xAC.
  std::string out;
  for (char16_t c : DecodeNameText(DisplayDriverName(raw))) {
    switch (c) {
      case u'Ä': out += "Ae"; break;
      case u'Ö': out += "Oe"; break;
      case u'Ü': out += "Ue"; break;
      case u'ä': out += "ae"; break;
      case u'ö': out += "oe"; break;
      case u'ü': out += "ue"; break;
      default: out.push_back(static_cast<char>(c & 0xFF)); break;
    }
  }
  return out;
}

}  // namespace

bool DayRangeToPointRange(const CGpsEngineData& data, int32_t d1, int32_t d2, int32_t& first, int32_t& end) {
  const auto n = static_cast<uint32_t>(data.Days.size());
  // The unsigned comparison catches negative values too: with 5 entries, both 9 and -1 become
  // entry 4. With no entries n - 1 wraps, but the next test then rejects every d1 before anything
  // is indexed.
  if (static_cast<uint32_t>(d2) >= n - 1) d2 = static_cast<int32_t>(n - 1);
  if (static_cast<uint32_t>(d1) >= n) return false;
  // A day entry reuses Lon for the index of its first point and Lat for its last, so Lon 10 and
  // Lat 14 give [10, 15). Neither is checked against GpsPoints; callers must clamp before
  // indexing.
  first = data.Days[static_cast<size_t>(d1)]->Lon;
  end = data.Days[static_cast<size_t>(d2)]->Lat + 1;
  return true;
}

bool DayRangeToPointRange(const CVUVErir& mainEngine, int32_t d1, int32_t d2, int32_t& first, int32_t& end) {
  const CGpsEngineData* data = FindGpsLayerData(mainEngine);
  return data != nullptr && DayRangeToPointRange(*data, d1, d2, first, end);
}

bool SelectedPointRange(const CGpsEngineData& data, int32_t& first, int32_t& end) {
  // Day 3 with span 6 covers entries 3 to 9. Day 0 reads entry 0 alone, so that entry has to span
  // all points.
  const int32_t d1 = data.SelectedDay;
  // Unsigned sum: a negative span wraps, and the clamp then takes the last day.
  const auto d2 = d1 != 0 ? static_cast<int32_t>(static_cast<uint32_t>(d1) + static_cast<uint32_t>(data.DaySpan)) : 0;
  return DayRangeToPointRange(data, d1, d2, first, end);
}

bool IsPointInSelectedDays(const CVUVErir& mainEngine, int32_t index) {
  const CGpsEngineData* data = FindGpsLayerData(mainEngine);
  if (data == nullptr) return false;
  if (data->SelectedDay == 0) return true;
  int32_t first = 0, end = 0;
  return SelectedPointRange(*data, first, end) && first <= index && index < end;
}

bool PointPassesLegendFilter(const CGpsEngineData& data, int32_t index) {
  if (data.HoverLegend == -1 && data.PinnedLegend == -1) return true;
  if (!IsValidIndex(index, data.GpsPoints.size())) return false;
  // Compared by display name, so drivers whose texts are blank in different ways all match the one
  // legend entry for the unknown driver.
  const std::string name = DisplayDriverName(data.GpsPoints[static_cast<size_t>(index)]->Driver);
  for (int32_t entry : {data.HoverLegend, data.PinnedLegend}) {
    if (IsValidIndex(entry, data.Legend.size()) && data.Legend[static_cast<size_t>(entry)].Name == name) return true;
  }
  return false;
}

bool IsBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), IsSpace); }

std::string DisplayDriverName(std::string_view text) {
  return IsBlank(text) ? std::string(kUnknownDriver) : std::string(text);
}

uint32_t TrackColour(const CGpsEngineData& data, int32_t index) {
  if (!IsValidIndex(index, data.GpsPoints.size())) return kGreyedOut;
  const COSMGPS& point = *data.GpsPoints[static_cast<size_t>(index)];
  // Selection 0 or an index outside Drivers means no driver filter. The comparison is on the raw
  // text, unlike in the legend filter.
  if (data.SelectedDriver != 0 && IsValidIndex(data.SelectedDriver, data.Drivers.size()) &&
      point.Driver != *data.Drivers[static_cast<size_t>(data.SelectedDriver)]) {
    return kGreyedOut;
  }
  return point.Color | 0xFF000000u;
}

// The outputs stay untouched on the early failures but are zeroed once the range is known, so use
// them only after a result of 0. The driver chosen in the list plays no part.
int GpsBounds(const CVUVErir& mainEngine, int64_t* minLon, int64_t* minLat, int64_t* maxLon, int64_t* maxLat) {
  if (minLon == nullptr || minLat == nullptr || maxLon == nullptr || maxLat == nullptr) return -1;
  if (!platform::PathExists(mainEngine.GpsFile)) return -1;
  const CGpsEngineData* data = FindGpsLayerData(mainEngine);
  if (data == nullptr) return -1;
  int32_t first = 0, end = 0;
  if (!SelectedPointRange(*data, first, end)) return -1;
  *minLon = *minLat = *maxLon = *maxLat = 0;
  bool any = false;
  const int32_t stop = std::min<int32_t>(end, static_cast<int32_t>(data->GpsPoints.size()));
  for (int32_t i = std::max(first, 0); i < stop; ++i) {
    if (!PointPassesLegendFilter(*data, i)) continue;
    const COSMGPS& p = *data->GpsPoints[static_cast<size_t>(i)];
    // The first passing point sets all four bounds; otherwise the zeros would be drawn into the
    // box.
    if (!any) {
      *minLon = *maxLon = p.Lon;
      *minLat = *maxLat = p.Lat;
      any = true;
    } else {
      *minLon = std::min<int64_t>(*minLon, p.Lon);
      *maxLon = std::max<int64_t>(*maxLon, p.Lon);
      *minLat = std::min<int64_t>(*minLat, p.Lat);
      *maxLat = std::max<int64_t>(*maxLat, p.Lat);
    }
  }
  return any ? 0 : -1;
}

GpsComboTexts FillFilterCombos(CVUVErir& mainEngine) {
  GpsComboTexts texts;
  CGpsEngineData* data = nullptr;
  for (const auto& layer : mainEngine.Layers) {
    if (!layer->Engine) continue;
    CGpsEngineData* candidate = FindGpsData(*layer->Engine);
    if (candidate != nullptr && !candidate->Days.empty()) {
      data = candidate;
      break;
    }
  }
  if (data == nullptr) return texts;

  for (const auto& day : data->Days) texts.Days.push_back(platform::DecodeCp1252(day->Name));

  std::vector<std::string> display;
  display.reserve(data->Drivers.size());
  for (const auto& driver : data->Drivers) display.push_back(ComboDriverText(*driver));
  // Position 1 must exist for the swap. An unknown driver at 3 trades places with entry 1, and
  // both vectors are swapped alike to keep their indices matched.
  for (size_t k = 0; k < display.size() && display.size() > 1; ++k) {
    if (display[k] == kUnknownDriver) {
      std::swap(display[k], display[1]);
      std::swap(data->Drivers[k], data->Drivers[1]);
    }
  }
  for (const std::string& text : display) texts.Drivers.push_back(platform::DecodeCp1252(text));
  return texts;
}

GpsViewAction OnDaySelected(CVUVErir& mainEngine, GpsComboState& state, int32_t index) {
  if (index == state.LastDaySel) return GpsViewAction::None;
  // Remembered before the layer is looked up, so choosing the same index again does nothing even
  // if no layer was there.
  state.LastDaySel = index;
  CGpsEngineData* data = FindGpsLayerData(mainEngine);
  if (data == nullptr) return GpsViewAction::None;
  data->SelectedDay = index;
  mainEngine.Dirty = 1;
  return GpsViewAction::RefitAndRepaint;
}

GpsViewAction OnDriverSelected(CVUVErir& mainEngine, GpsComboState& state, int32_t index) {
  if (index == state.LastDriverSel) return GpsViewAction::None;
  state.LastDriverSel = index;
  CGpsEngineData* data = FindGpsLayerData(mainEngine);
  if (data == nullptr) return GpsViewAction::None;
  data->SelectedDriver = index;
  // A pinned legend entry would go on filtering by its own driver beside the new choice.
  data->PinnedLegend = -1;
  // The map picture stays; only the GPS layer is drawn afresh.
  mainEngine.Dirty = 0;
  return GpsViewAction::Repaint;
}

GpsViewAction OnSpanSelected(CVUVErir& mainEngine, int32_t index) {
  static constexpr int32_t kSpans[] = {0, 1, 6, 13};  // further day entries
  // Counts entries after the first, so index 2 gives 6 and covers seven days; index -1 gives 1.
  const int32_t span = index >= 0 && index < 4 ? kSpans[index] : -index;
  // Stored in the main engine's own GPS data as well, so the span is kept even without a GPS
  // layer.
  GpsDataOf(mainEngine).DaySpan = span;
  CGpsEngineData* data = FindGpsLayerData(mainEngine);
  if (data == nullptr) return GpsViewAction::None;
  data->DaySpan = span;
  // With day 0 selected the span does not change the range, so nothing needs redrawing.
  if (data->SelectedDay == 0) return GpsViewAction::None;
  mainEngine.Dirty = 1;
  return GpsViewAction::RefitAndRepaint;
}

int32_t LegendHitTest(const CVUVErir& mainEngine, const ClientRect& mapRect, PixelPointF pointer) {
  ClientToAreaF(mapRect, mainEngine.AreaWidth, mainEngine.AreaHeight, pointer);
  const CGpsEngineData* data = FindGpsLayerData(mainEngine);
  if (data == nullptr) return -1;
  for (size_t i = 0; i < data->Legend.size(); ++i) {
    const GpsLegendEntry& e = data->Legend[i];
    // Left and top edges belong to the box, right and bottom do not: X 10 with Width 100 hits from
    // 10 to just below 110. Where boxes overlap, the lowest index wins.
    if (e.X <= pointer.X && pointer.X < e.X + static_cast<float>(e.Width) && e.Y <= pointer.Y &&
        pointer.Y < e.Y + static_cast<float>(e.Height)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

bool LegendMouseMove(CVUVErir& mainEngine, bool& overLegend, int32_t hit) {
  CGpsEngineData* data = FindGpsLayerData(mainEngine);
  if (hit == -1) {
    if (data != nullptr) data->HoverLegend = -1;
    if (!overLegend) return false;
    overLegend = false;
  } else {
    // Moving within the same entry changes nothing, which spares a repaint on each mouse move.
    if (data == nullptr || (overLegend && hit == data->HoverLegend)) return false;
    data->HoverLegend = hit;
    overLegend = true;
  }
  mainEngine.Dirty = 0;
  return true;
}

bool LegendButtonDown(CVUVErir& mainEngine, bool overLegend) {
  if (!overLegend) return false;
  if (CGpsEngineData* data = FindGpsLayerData(mainEngine)) {
    // With entry 2 hovered, a pin on 2 is removed, while a pin on 1 or none moves to 2.
    data->PinnedLegend = data->PinnedLegend == data->HoverLegend ? -1 : data->HoverLegend;
  }
  mainEngine.Dirty = 0;
  return true;
}

// Leaves Dirty alone and reports nothing, so any repaint is up to the caller.
void LegendButtonUpWithoutDrag(CVUVErir& mainEngine) {
  if (CGpsEngineData* data = FindGpsLayerData(mainEngine)) data->PinnedLegend = -1;
}
