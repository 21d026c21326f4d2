#pragma once
// The day summary of a GPS file: one row per day and driver with times,
// distances and the stops of that day, worked out from the loaded records
// alone. No widgets; the window shows the result in a panel.
//
// How the records are read:
// - A row holds the positions whose time stamp starts with the same date
//   (the first 10 bytes, as the day list groups them) and whose raw Driver is
//   the same. Rows come in the order their first position appears in the
//   file; two drivers whose positions alternate in the file give two rows.
// - Within a row the positions are put in time order: a file that lists them
//   newest first is walked backwards (so a user position stays between the
//   two recorded positions it was inserted between), and one whose times are
//   out of order is sorted by time, keeping file order among equal times.
// - Time stamps are local wall-clock times "dd.mm.yyyy hh:mm:ss" (anything
//   after the 19th byte is ignored). A position whose time stamp does not
//   read as a real date and time takes no part and is counted in
//   BadTimeStamps. Differences are taken on the wall clock, so a night with
//   a daylight-saving switch can make one stop an hour longer or shorter.
// - Deleted positions (DeleteFlag "1") take no part at all.
// - User positions (added by hand; they copy the time stamp of the position
//   they follow and carry no odometer reading) count for the straight-line
//   distance only, as they do in the route status; they neither start, end
//   nor break a stop.
// - Odometer km: the last minus the first reading of the row's recorded
//   positions, in time order; positions without a number in Km are passed
//   over like user positions.
// - Stops: the recorded positions are cut into runs, each run holding the
//   positions that follow its first one while they stay within the radius of
//   that first one. A run is a stop when it lasts at least the stop time, or
//   when a time stamp inside it or the next position's time stamp comes at
//   least the gap time after the one before. A gap after the run's last
//   position belongs to the stop: it ends with the next position's time
//   stamp. A stop lies at its run's first position.
// - Days end at midnight: a stop never reaches into the next date's row, and
//   a gap whose two time stamps lie on different dates (the night between two
//   tours, or 23:50 to 00:20) is in neither row.

#include "gps/gps_data.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DaySummarySettings {
  double StopRadiusMeters = 150.0;  // positions this close to a run's first one belong to it [m]
  int64_t StopSeconds = 5 * 60;     // a run lasting this long is a stop [s]
  int64_t GapSeconds = 15 * 60;     // time stamps this far apart make a stop [s]
};

// One place of the map set's place lists.
struct NamedPlace {
  int32_t Lon = 0;   // degrees × 10^7
  int32_t Lat = 0;   // degrees × 10^7
  std::string Name;  // raw bytes as stored
};

// Nearest-place search over a list of places, sorted by latitude so a search
// looks only at the band of latitudes that can still hold a nearer place.
class CPlaceFinder {
public:
  CPlaceFinder() = default;
  explicit CPlaceFinder(std::vector<NamedPlace> places);

  bool Empty() const { return places_.empty(); }
  // The place nearest to a position and its distance [km]; null when there
  // are no places.
  const NamedPlace* Nearest(int32_t lon, int32_t lat, double* km) const;

private:
  std::vector<NamedPlace> places_;
};

struct DayStop {
  int64_t Start = 0;  // wall-clock seconds (see TimeStampSeconds)
  int64_t End = 0;    // [s]
  int32_t Lon = 0;    // degrees × 10^7: the run's first position
  int32_t Lat = 0;
  int32_t Point = -1;     // index of that position in GpsPoints
  bool Standing = false;  // positions within the radius for at least the stop time; false: a gap alone made it
  std::string Place;      // nearest place (raw bytes), empty without place lists
  double PlaceKm = 0.0;   // distance to it [km]

  int64_t Seconds() const { return End - Start; }
};

struct DaySummaryRow {
  std::string Date;       // "dd.mm.yyyy"
  std::string Driver;     // raw bytes as in the file
  int64_t First = 0;      // earliest time stamp [s]
  int64_t Last = 0;       // latest time stamp [s]
  int32_t Positions = 0;  // positions taking part, user positions included
  bool HasOdometer = false;
  double OdometerKm = 0.0;      // last minus first reading
  double StraightKm = 0.0;      // along the positions in time order
  int64_t StandingSeconds = 0;  // sum of the stops
  std::vector<DayStop> Stops;   // in time order
};

struct DaySummary {
  std::vector<DaySummaryRow> Rows;
  int32_t BadTimeStamps = 0;  // positions left out for their time stamp
};

// The summary of the GPS points of a GPS layer's data. places may be null.
DaySummary SummariseDays(const CGpsEngineData& data, const DaySummarySettings& settings,
                         const CPlaceFinder* places = nullptr);

// "dd.mm.yyyy hh:mm:ss" to seconds on a wall clock counted from 1 Jan 1970;
// false unless the first 19 bytes are such a text with a real date and time.
bool TimeStampSeconds(std::string_view text, int64_t& seconds);

// "hh:mm:ss" of a wall-clock second.
std::string ClockText(int64_t seconds);
// "h:mm" of a duration (minutes rounded down); "0:00" for negative ones.
std::string DurationText(int64_t seconds);

// Distance [m] between two positions on the sphere of the route status
// (radius 6378.388 km), exact also for a few metres.
double GroundMeters(int32_t lonA, int32_t latA, int32_t lonB, int32_t latB);
