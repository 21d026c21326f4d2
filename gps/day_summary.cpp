/*
 * Turns a list of recorded positions into one summary row per date and driver, with distance,
 * odometer difference and stops. SummariseDays parses each position's time stamp, groups the
 * positions by row, puts each group in time order and hands the positions whose User is 0 to
 * FindStops. Positions are passed around as indices into GpsPoints, and the parsed times sit in
 * one array under the same indices. An optional CPlaceFinder then gives each stop its nearest
 * place. Times are plain wall-clock seconds with no time zone applied.
 */
#include "gps/day_summary.h"

#include "gps/gps_distance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <utility>

namespace {

constexpr double kEarthRadiusMeters = 6378388.0;
// Coordinates are integers in ten-millionths of a degree, so 494000000 is 49.4 degrees.
constexpr double kRadiansPerUnit = std::numbers::pi / 180.0 / 10000000.0;
constexpr size_t kStampBytes = 19;  // "dd.mm.yyyy hh:mm:ss"
constexpr size_t kDateBytes = 10;   // "dd.mm.yyyy"

// The caller must make sure that at + count lies within the text. Signs and blanks are refused,
// and after a failure value may hold the digits read so far.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Days from 1 Jan 1970 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is counted from March, so a leap day falls at its very end. January and February
  // belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Division truncates towards zero, so negative years are shifted first to round down: January of
  // year 0 becomes y = -1 and lands in era -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days. For 1 Jan 1970, era 4 gives 584388 and doe is 135080,
  // which sum to 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// An odometer text read with atoi's rules; false when it holds no digit.
bool ReadKm(std::string_view text, int64_t& km) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Once the value reaches this limit, further digits are skipped. Results stay within half the
    // int64_t range, so even the difference of two readings with opposite signs can't overflow.
    if (value < std::numeric_limits<int64_t>::max() / 20) value = value * 10 + (text[i] - '0');
  }
  km = negative ? -value : value;
  return true;
}

bool IsDeleted(const COSMGPS& p) {
  const std::string_view flag = p.DeleteFlag;
  return flag == "1";
}

// Both members only borrow their text, so the positions must stay unchanged while a key is in use.
struct RowKey {
  std::string_view Date;
  std::string_view Driver;
  bool operator==(const RowKey&) const = default;
};

struct RowKeyHash {
  size_t operator()(const RowKey& k) const {
    const size_t a = std::hash<std::string_view>()(k.Date);
    const size_t b = std::hash<std::string_view>()(k.Driver);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

// Stops of one row's recorded positions (GpsPoints indices in time order).
void FindStops(const CGpsEngineData& data, const std::vector<int32_t>& recorded, const std::vector<int64_t>& time,
               const DaySummarySettings& settings, DaySummaryRow& row) {
  // Needs recorded in ascending time order. Each run starts at an anchor and grows while the next
  // position is within the radius of that anchor, not of its predecessor, so slow drifting ends a
  // run too.
  const size_t n = recorded.size();
  const auto& points = data.GpsPoints;
  size_t a = 0;
  while (a < n) {
    const COSMGPS& anchor = *points[static_cast<size_t>(recorded[a])];
    size_t b = a;
    int64_t widestGap = 0;
    while (b + 1 < n) {
      const COSMGPS& next = *points[static_cast<size_t>(recorded[b + 1])];
      if (GroundMeters(anchor.Lon, anchor.Lat, next.Lon, next.Lat) > settings.StopRadiusMeters) break;
      widestGap = std::max(widestGap,
                           time[static_cast<size_t>(recorded[b + 1])] - time[static_cast<size_t>(recorded[b])]);
      ++b;
    }
    const int64_t start = time[static_cast<size_t>(recorded[a])];
    const int64_t runEnd = time[static_cast<size_t>(recorded[b])];
    int64_t end = runEnd;
    bool gap = widestGap >= settings.GapSeconds;
    // Silence before the first position outside the radius counts towards the stop. With
    // StopSeconds 300 and GapSeconds 600, positions at 10:00 and 10:02 followed by a distant one
    // at 10:20 give a stop from 10:00 to 10:20 with Standing false, as the run itself lasts only
    // 120 seconds.
    if (b + 1 < n) {
      const int64_t after = time[static_cast<size_t>(recorded[b + 1])];
      if (after - runEnd >= settings.GapSeconds) {
        end = after;
        gap = true;
      }
    }
    const bool standing = runEnd - start >= settings.StopSeconds;
    if (standing || gap) {
      DayStop stop;
      stop.Start = start;
      stop.End = end;
      stop.Lon = anchor.Lon;
      stop.Lat = anchor.Lat;
      stop.Point = recorded[a];
      stop.Standing = standing;
      row.StandingSeconds += end - start;
      row.Stops.push_back(std::move(stop));
    }
    a = b + 1;
  }
}

}  // namespace

// Text after the first 19 bytes is ignored, and seconds is written only on success. The length
// check must come first, because the lines below read fixed positions.
bool TimeStampSeconds(std::string_view text, int64_t& seconds) {
  if (text.size() < kStampBytes) return false;
  if (text[2] != '.' || text[5] != '.' || text[10] != ' ' || text[13] != ':' || text[16] != ':') return false;
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(text, 0, 2, day) || !Digits(text, 3, 2, month) || !Digits(text, 6, 4, year) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second)) {
    return false;
  }
  // The month is checked before DaysInMonth uses it as a table index.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

std::string ClockText(int64_t seconds) {
  int64_t s = seconds % 86400;
  // The remainder is negative for times before 1970: -1 becomes 86399, shown as 23:59:59.
  if (s < 0) s += 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  return text;
}

// Leftover seconds are dropped and hours run past 24: 90059 gives "25:00". Negative durations give
// "0:00".
std::string DurationText(int64_t seconds) {
  const int64_t minutes = seconds > 0 ? seconds / 60 : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02d", static_cast<long long>(minutes / 60), static_cast<int>(minutes % 60));
  return text;
}

double GroundMeters(int32_t lonA, int32_t latA, int32_t lonB, int32_t latB) {
  // The haversine form: the law of cosines loses metres to rounding.
  const double phiA = latA * kRadiansPerUnit, phiB = latB * kRadiansPerUnit;
  // Widened before subtracting, since two longitudes can differ by 3600000000, too much for
  // int32_t.
  const double dPhi = (static_cast<double>(latB) - latA) * kRadiansPerUnit;
  const double dLambda = (static_cast<double>(lonB) - lonA) * kRadiansPerUnit;
  const double s1 = std::sin(dPhi / 2.0), s2 = std::sin(dLambda / 2.0);
  // Rounding could push the sum just above 1, where asin gives NaN.
  const double h = std::min(1.0, s1 * s1 + std::cos(phiA) * std::cos(phiB) * s2 * s2);
  return 2.0 * kEarthRadiusMeters * std::asin(std::sqrt(h));
}

// Nearest relies on this order by latitude for its binary search and for ending its scans early.
CPlaceFinder::CPlaceFinder(std::vector<NamedPlace> places) : places_(std::move(places)) {
  std::stable_sort(places_.begin(), places_.end(),
                   [](const NamedPlace& x, const NamedPlace& y) { return x.Lat < y.Lat; });
}

// The result points into the finder's own list. With no places it is null and km is left
// untouched.
const NamedPlace* CPlaceFinder::Nearest(int32_t lon, int32_t lat, double* km) const {
  if (places_.empty()) return nullptr;
  // Candidates are compared on a local plane (longitudes shrunk by the
  // cosine of the latitude); the band of latitudes left to look at ends
  // where the latitude difference alone exceeds the best distance so far.
  const double shrink = std::cos(lat * kRadiansPerUnit);
  const auto planeSquare = [&](const NamedPlace& p) {
    const double dx = (static_cast<double>(p.Lon) - lon) * shrink;
    const double dy = static_cast<double>(p.Lat) - lat;
    return dx * dx + dy * dy;
  };
  const auto at = std::lower_bound(places_.begin(), places_.end(), lat,
                                   [](const NamedPlace& p, int32_t v) { return p.Lat < v; });
  const auto middle = static_cast<size_t>(at - places_.begin());
  // North of every place the search ends past the list, so the last place is the first candidate.
  size_t best = middle < places_.size() ? middle : middle - 1;
  double bestSquare = planeSquare(places_[best]);
  for (size_t i = middle; i < places_.size(); ++i) {
    const double dy = static_cast<double>(places_[i].Lat) - lat;
    if (dy * dy > bestSquare) break;
    const double d = planeSquare(places_[i]);
    if (d < bestSquare) bestSquare = d, best = i;
  }
  // Scans southwards; testing before the decrement lets the unsigned index stop after 0.
  for (size_t i = middle; i-- > 0;) {
    const double dy = static_cast<double>(places_[i].Lat) - lat;
    if (dy * dy > bestSquare) break;
    const double d = planeSquare(places_[i]);
    if (d < bestSquare) bestSquare = d, best = i;
  }
  if (km != nullptr) *km = GroundMeters(lon, lat, places_[best].Lon, places_[best].Lat) / 1000.0;
  return &places_[best];
}

DaySummary SummariseDays(const CGpsEngineData& data, const DaySummarySettings& settings, const CPlaceFinder* places) {
  DaySummary summary;
  const auto& points = data.GpsPoints;
  const size_t n = points.size();
  std::vector<int64_t> time(n, 0);
  // members[r] holds the position indices of summary.Rows[r]; both grow together, and rowOf maps a
  // key to that shared index.
  std::vector<std::vector<int32_t>> members;
  std::unordered_map<RowKey, size_t, RowKeyHash> rowOf;
  RowKey lastKey;
  size_t lastRow = 0;
  bool haveLast = false;

  for (size_t i = 0; i < n; ++i) {
    const COSMGPS& p = *points[i];
    if (IsDeleted(p)) continue;
    const std::string_view name = p.Name;
    if (!TimeStampSeconds(name, time[i])) {
      ++summary.BadTimeStamps;
      continue;
    }
    const RowKey key{name.substr(0, kDateBytes), std::string_view(p.Driver)};
    // Positions of one row mostly follow each other, so the last row is tried first.
    if (!haveLast || !(key == lastKey)) {
      const auto [it, added] = rowOf.try_emplace(key, summary.Rows.size());
      if (added) {
        DaySummaryRow row;
        row.Date.assign(key.Date.data(), key.Date.size());
        row.Driver.assign(key.Driver.data(), key.Driver.size());
        summary.Rows.push_back(std::move(row));
        members.emplace_back();
      }
      lastKey = key;
      lastRow = it->second;
      haveLast = true;
    }
    members[lastRow].push_back(static_cast<int32_t>(i));
  }

  std::vector<int32_t> recorded;
  for (size_t r = 0; r < summary.Rows.size(); ++r) {
    DaySummaryRow& row = summary.Rows[r];
    std::vector<int32_t>& ix = members[r];
    const auto timeOf = [&](int32_t k) { return time[static_cast<size_t>(k)]; };
    // A list stored newest first is turned round before sorting. The stable sort alone would leave
    // positions with equal times in reverse order. No group is empty, as a row is only created
    // when a position joins it.
    if (timeOf(ix.front()) > timeOf(ix.back())) std::reverse(ix.begin(), ix.end());
    const auto earlier = [&](int32_t x, int32_t y) { return timeOf(x) < timeOf(y); };
    if (!std::is_sorted(ix.begin(), ix.end(), earlier)) std::stable_sort(ix.begin(), ix.end(), earlier);

    row.Positions = static_cast<int32_t>(ix.size());
    row.First = timeOf(ix.front());
    row.Last = timeOf(ix.back());
    // The straight distance uses every position of the row, whereas the odometer and the stops
    // skip those with a User other than 0.
    for (size_t k = 1; k < ix.size(); ++k) {
      row.StraightKm += StraightLineKm(*points[static_cast<size_t>(ix[k - 1])], *points[static_cast<size_t>(ix[k])]);
    }

    recorded.clear();
    bool haveFirstKm = false;
    int64_t firstKm = 0, lastKm = 0;
    for (int32_t k : ix) {
      const COSMGPS& p = *points[static_cast<size_t>(k)];
      if (p.User != 0) continue;
      recorded.push_back(k);
      int64_t km = 0;
      // A position without a readable odometer has already been added to recorded, so it still
      // counts for stops.
      if (!ReadKm(std::string_view(p.Km), km)) continue;
      if (!haveFirstKm) firstKm = km, haveFirstKm = true;
      lastKm = km;
    }
    // A single reading is enough to set this, with a difference of 0.
    row.HasOdometer = haveFirstKm;
    row.OdometerKm = static_cast<double>(lastKm - firstKm);

    FindStops(data, recorded, time, settings, row);
    if (places != nullptr && !places->Empty()) {
      for (DayStop& stop : row.Stops) {
        if (const NamedPlace* place = places->Nearest(stop.Lon, stop.Lat, &stop.PlaceKm)) stop.Place = place->Name;
      }
    }
  }
  return summary;
}
