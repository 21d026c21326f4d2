#include "platform/local_time.h"

#include <ctime>

namespace platform {

LocalDateTime LocalNow() {
  LocalDateTime now;
  const std::time_t seconds = std::time(nullptr);
  std::tm parts{};
  // The re-entrant form: the static buffer of localtime would be shared
  // with every other thread that asks.
  if (seconds == static_cast<std::time_t>(-1) || localtime_r(&seconds, &parts) == nullptr) return now;
  now.Year = parts.tm_year + 1900;
  now.Month = parts.tm_mon + 1;
  now.Day = parts.tm_mday;
  now.Hour = parts.tm_hour;
  now.Minute = parts.tm_min;
  now.Second = parts.tm_sec;
  return now;
}

}  // namespace platform
