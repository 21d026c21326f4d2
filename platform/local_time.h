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

}  // namespace platform
