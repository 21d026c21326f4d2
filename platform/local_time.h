#pragma once
// The wall clock in the user's time zone.

#include <cstdint>

namespace platform {

struct LocalDateTime {
  int32_t Year = 0;    // e.g. 2024
  int32_t Month = 0;   // 1 .. 12
  int32_t Day = 0;     // 1 .. 31
  int32_t Hour = 0;    // 0 .. 23
  int32_t Minute = 0;  // 0 .. 59
  int32_t Second = 0;  // 0 .. 60
};

// Now, in local time; all zero when the clock cannot be read.
LocalDateTime LocalNow();

// Seconds since 1970-01-01 00:00 UTC of a wall-clock time in the machine's
// time zone; false when the C library cannot place it. A time in the hour
// skipped in spring moves on as the library moves it; one in the hour
// repeated in autumn gets one of its two readings.
bool LocalToUtcSeconds(const LocalDateTime& local, int64_t* utcSeconds);
// The wall-clock time in the machine's time zone of seconds since 1970 UTC;
// false when it cannot be expressed.
bool UtcSecondsToLocal(int64_t utcSeconds, LocalDateTime* local);

}  // namespace platform
