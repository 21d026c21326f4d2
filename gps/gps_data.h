#pragma once
// The GPS data model: position records and the lists and selections a GPS
// layer's engine keeps (in the engine's GpsData slot).

#include "gps/gps_memory.h"
#include "gps/gps_text.h"
#include "render/engine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class COSMThread;

// One position record: a track point, a location or a day-list entry. In a
// day entry Lon is the first and Lat the last point index of the day.
// Records and their texts live in the GPS record memory (gps_memory.h):
// held by std::unique_ptr like any heap object, they cost no general heap
// allocation each.
class COSMGPS final {
public:
  COSMGPS() = default;
  COSMGPS(const COSMGPS&) = default;
  COSMGPS& operator=(const COSMGPS&) = default;
  ~COSMGPS() = default;  // not virtual: a million records carry no table pointer

  static void* operator new(size_t bytes) { return gps_memory::Allocate(bytes); }
  static void operator delete(void* record) noexcept { gps_memory::Free(record); }

  int32_t User = 0;             // 1: position added by the user
  int32_t Lon = 0;              // degrees × 10^7; in a day entry the day's first point index
  int32_t Lat = 0;              // degrees × 10^7; in a day entry the day's last point index
  uint32_t Color = 0xFF30F030;  // ARGB of the driver's track
  CGpsText Name;                // time stamp "dd.mm.yyyy hh:mm:ss"; its first 10 bytes name the day
  CGpsText Id;
  CGpsText Location;
  CGpsText Zip;
  CGpsText AddLocation;
  CGpsText AreaCode;
  CGpsText Type;
  CGpsText DeleteFlag;  // "1": deleted, neither drawn nor hit
  CGpsText DeleteDate;
  CGpsText DeleteUser;
  CGpsText Driver;  // raw bytes as in the file
  CGpsText Km;      // odometer reading, whole km, as text
};

using GpsRecordList = std::vector<std::unique_ptr<COSMGPS>, gps_memory::ListAllocator<std::unique_ptr<COSMGPS>>>;

// One driver entry of the legend drawn over the map.
struct GpsLegendEntry {
  float X = 0.0f;                  // top left of the entry's text, drawing-area [px]
  float Y = 0.0f;                  // [px]
  int32_t Width = 0;               // [px]
  int32_t Height = 0;              // [px]
  std::string Name;                // display name of the driver (raw bytes)
  const COSMGPS* Point = nullptr;  // the driver's first point in the drawn range, not owned
};

// How the last read of a GPS file went. Every outcome but Loaded keeps the
// lists of the load before.
enum class GpsFileStatus : int32_t {
  Loaded,      // the lists now hold the file's records
  NoFile,      // no path was given
  Missing,     // nothing at the path
  Unreadable,  // a folder, no permission, or memory ran out while reading
  Empty,       // zero bytes
  Unusable,    // fewer than two top-level nodes: no document element
  Incomplete,  // the document element is not closed: the file was cut short
};

// What the GPS subsystem keeps in an engine. In a GPS layer's engine: the
// lists and the selections. In the main engine only DaySpan is used (the
// distances read that copy).
class CGpsEngineData : public CEngineExtension {
public:
  GpsRecordList GpsPoints;                            // the track, in file order plus inserted positions
  std::vector<std::unique_ptr<std::string>> Drivers;  // "alle Fahrer", then each distinct raw driver
  GpsRecordList Days;       // "alle Tage", then one entry per run of one day (Lon, Lat: point indexes)
  GpsRecordList Locations;  // upt records plus locations added by the user

  int32_t SelectedDay = 0;     // index into Days; 0 = all days
  int32_t DaySpan = 0;         // further day entries shown after the selected one
  int32_t SelectedDriver = 0;  // index into Drivers; 0 = all drivers
  std::vector<GpsLegendEntry> Legend;
  int32_t HoverLegend = -1;
  int32_t PinnedLegend = -1;
  int32_t SelectedPoint = -1;
  int32_t SelectedLocation = -1;
  int32_t SelectedUserPoint = -1;
  int32_t HoverSegment = -1;

  // Counts the changes of the lists; every change of GpsPoints or Locations
  // ends in RebuildDayList, which counts it, so a kept drawing of the GPS
  // layer knows it is stale.
  uint64_t Revision = 0;
  // What the last drawing of the GPS layer was made of (see gps_layer.h).
  std::vector<int64_t> DrawnInputs;
  GpsFileStatus LastRead = GpsFileStatus::NoFile;  // of the last LoadGpsFile on this engine
};

// True when index names an element of a list of `size` elements.
inline bool IsValidIndex(int64_t index, size_t size) { return index >= 0 && static_cast<uint64_t>(index) < size; }

// The GPS data of an engine, created on first use.
CGpsEngineData& GpsDataOf(CVUVErir& engine);
// The GPS data of an engine, or null when it has none.
CGpsEngineData* FindGpsData(const CVUVErir& engine);

// The first layer, in layer order, whose engine holds GPS points; null when
// there is none.
COSMThread* FindGpsLayer(const CVUVErir& mainEngine);
// The GPS data of that layer, or null.
CGpsEngineData* FindGpsLayerData(const CVUVErir& mainEngine);

// Selections back to their state for a new data set; DaySpan is kept
// because the span list keeps its choice.
void ResetSelections(CGpsEngineData& data);
