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

bool LocalToUtcSeconds(const LocalDateTime& local, int64_t* utcSeconds) {
  if (utcSeconds == nullptr) return false;
  std::tm parts{};
  parts.tm_year = local.Year - 1900;
  parts.tm_mon = local.Month - 1;
  parts.tm_mday = local.Day;
  parts.tm_hour = local.Hour;
  parts.tm_min = local.Minute;
  parts.tm_sec = local.Second;
  parts.tm_isdst = -1;  // the library decides whether summer time applies
  const std::time_t seconds = std::mktime(&parts);
  // -1 is also one second before 1970; such a time stamp is no GPS record.
  if (seconds == static_cast<std::time_t>(-1)) return false;
  *utcSeconds = static_cast<int64_t>(seconds);
  return true;
}

bool UtcSecondsToLocal(int64_t utcSeconds, LocalDateTime* local) {
  if (local == nullptr) return false;
  const auto seconds = static_cast<std::time_t>(utcSeconds);
  std::tm parts{};
  if (localtime_r(&seconds, &parts) == nullptr) return false;
  local->Year = parts.tm_year + 1900;
  local->Month = parts.tm_mon + 1;
  local->Day = parts.tm_mday;
  local->Hour = parts.tm_hour;
  local->Minute = parts.tm_min;
  local->Second = parts.tm_sec;
  return true;
}

}  // namespace platform
