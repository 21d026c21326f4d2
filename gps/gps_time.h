#pragma once
// Time stamps of GPS records ("dd.mm.yyyy hh:mm:ss", local time) and the
// UTC times of exchange formats ("yyyy-mm-ddThh:mm:ssZ").

#include "platform/local_time.h"

#include <cstdint>
#include <string_view>

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t year, int32_t month, int32_t day);
void CivilFromDays(int64_t days, int32_t* year, int32_t* month, int32_t* day);

// "dd.mm.yyyy hh:mm:ss" (anything may follow); false when the text does not
// start so or a field is out of range.
bool ParseGpsTimeStamp(std::string_view text, platform::LocalDateTime* out);
// Writes the 19 bytes of "dd.mm.yyyy hh:mm:ss" to out.
void FormatGpsTimeStamp(const platform::LocalDateTime& time, char* out);

// An XML date and time ("2024-03-14T07:15:00Z", with fractions of a second,
// with an offset such as "+01:00", or without zone, read as UTC) in seconds
// since 1970 UTC, fractions cut off; false when it is none.
bool ParseXmlDateTime(std::string_view text, int64_t* utcSeconds);
// Writes the 20 bytes of "yyyy-mm-ddThh:mm:ssZ" to out; years 0 .. 9999.
void FormatXmlDateTime(int64_t utcSeconds, char* out);

// Local time stamps to UTC and back with the machine's time zone. Tracks
// run forward in time, so the offset is asked of the C library once per
// quarter hour and kept while a quarter hour has one offset at both ends
// (zones change their offset at whole quarter hours).
class CGpsClock {
public:
  bool LocalToUtc(const platform::LocalDateTime& local, int64_t* utcSeconds);
  bool UtcToLocal(int64_t utcSeconds, platform::LocalDateTime* local);

private:
  static constexpr int64_t kBucket = 900;  // [s]
  int64_t toUtcBucket_ = INT64_MIN;        // quarter hour of local time the offset holds for
  int64_t toUtcOffset_ = 0;                // UTC minus local [s]
  bool toUtcSteady_ = false;
  int64_t toLocalBucket_ = INT64_MIN;  // quarter hour of UTC
  int64_t toLocalOffset_ = 0;          // local minus UTC [s]
  bool toLocalSteady_ = false;
  // The local date last made: points of a track mostly share their day.
  int64_t localDays_ = INT64_MIN;  // since 1970-01-01
  int32_t localYear_ = 0, localMonth_ = 0, localDay_ = 0;
};
