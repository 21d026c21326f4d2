/*
 * Converts between text time stamps, broken-down dates and seconds since 1970. Dates pass through
 * day numbers: one pair of functions holds the calendar arithmetic, and the helpers for seconds
 * add the time of day or split it off. Both parsers check separators, then digits, then ranges,
 * and write their result only on success. The clock works out the zone offset for a quarter hour
 * once and then answers by addition; its calls change its members, so threads need a clock each or
 * a lock.
 */
#include "gps/gps_time.h"

namespace {

// Rounds down where plain division rounds toward zero, so times before 1970 land in the right day:
// FloorDiv(-1, 86400) is -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t DaysInMonth(int64_t y, int32_t m) {
  static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Digits at text[at .. at+count) as a number; false on anything else.
bool Digits(std::string_view text, size_t at, size_t count, int32_t* out) {
  // The start may lie past the end of the text, as it can for the minutes of a zone offset; this
  // fails before a byte is read.
  if (at + count > text.size()) return false;
  int32_t value = 0;
  for (size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *out = value;
  return true;
}

// The month is tested before the day because DaysInMonth uses it as a table index. A leap second
// (60) is refused.
bool InRange(const platform::LocalDateTime& t) {
  return t.Month >= 1 && t.Month <= 12 && t.Day >= 1 && t.Day <= DaysInMonth(t.Year, t.Month) && t.Hour >= 0 &&
         t.Hour <= 23 && t.Minute >= 0 && t.Minute <= 59 && t.Second >= 0 && t.Second <= 59;
}

// Counts the fields as they stand, with no zone applied; callers add or subtract the offset.
int64_t NaiveSeconds(const platform::LocalDateTime& t) {
  return DaysFromCivil(t.Year, t.Month, t.Day) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
}

platform::LocalDateTime FromNaiveSeconds(int64_t seconds) {
  platform::LocalDateTime t;
  const int64_t days = FloorDiv(seconds, 86400);
  CivilFromDays(days, &t.Year, &t.Month, &t.Day);
  // Always 0 to 86399, since the day was rounded down: -1 second gives day -1 and 23:59:59.
  const auto rest = static_cast<int32_t>(seconds - days * 86400);
  t.Hour = rest / 3600;
  t.Minute = rest / 60 % 60;
  t.Second = rest % 60;
  return t;
}

// Fills from the right with leading zeros and writes no terminator. The value must not be
// negative, and digits beyond the width are dropped.
void Put(char* out, int32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

int64_t DaysFromCivil(int64_t year, int32_t month, int32_t day) {
  // Years are counted from March, so that a leap day comes last and shifts no other month; January
  // and February belong to the year before.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = FloorDiv(year, 400);
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01, era 4 and day 135080 within it give
  // 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int32_t* year, int32_t* month, int32_t* day) {
  days += 719468;
  const int64_t era = FloorDiv(days, 146097);
  const int64_t doe = days - era * 146097;
  // Takes the leap days out before dividing, so that the last day of an era, 146096, gives 145999
  // / 365 = 399 and not year 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverse of the month formula in DaysFromCivil, with March as 0: day 306 gives 10, which is
  // January.
  const int64_t mp = (5 * doy + 2) / 153;
  const auto m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  *day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  *month = m;
  *year = static_cast<int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

bool ParseGpsTimeStamp(std::string_view text, platform::LocalDateTime* out) {
  platform::LocalDateTime t;
  // The length test must come first, as the others index the text directly.
  if (text.size() < 19 || text[2] != '.' || text[5] != '.' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return false;
  if (!Digits(text, 0, 2, &t.Day) || !Digits(text, 3, 2, &t.Month) || !Digits(text, 6, 4, &t.Year) ||
      !Digits(text, 11, 2, &t.Hour) || !Digits(text, 14, 2, &t.Minute) || !Digits(text, 17, 2, &t.Second))
    return false;
  if (!InRange(t)) return false;
  *out = t;
  return true;
}

void FormatGpsTimeStamp(const platform::LocalDateTime& time, char* out) {
  Put(out, time.Day, 2);
  out[2] = '.';
  Put(out + 3, time.Month, 2);
  out[5] = '.';
  Put(out + 6, time.Year, 4);
  out[10] = ' ';
  Put(out + 11, time.Hour, 2);
  out[13] = ':';
  Put(out + 14, time.Minute, 2);
  out[16] = ':';
  Put(out + 17, time.Second, 2);
}

bool ParseXmlDateTime(std::string_view text, int64_t* utcSeconds) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  platform::LocalDateTime t;
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' ||
      text[16] != ':')
    return false;
  if (!Digits(text, 0, 4, &t.Year) || !Digits(text, 5, 2, &t.Month) || !Digits(text, 8, 2, &t.Day) ||
      !Digits(text, 11, 2, &t.Hour) || !Digits(text, 14, 2, &t.Minute) || !Digits(text, 17, 2, &t.Second))
    return false;
  if (!InRange(t)) return false;
  size_t at = 19;
  if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
    ++at;
    const size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // A point or comma needs at least one digit after it.
    if (at == digits) return false;
  }
  int64_t offset = 0;  // local minus UTC [s]
  if (at < text.size()) {
    const char zone = text[at];
    if (zone == 'Z' || zone == 'z') {
      ++at;
    } else if (zone == '+' || zone == '-') {
      int32_t hours = 0, minutes = 0;
      if (!Digits(text, at + 1, 2, &hours)) return false;
      at += 3;
      // The colon is optional but the minutes are not: "+0100" passes, "+01" fails.
      if (at < text.size() && text[at] == ':') ++at;
      if (!Digits(text, at, 2, &minutes)) return false;
      at += 2;
      if (hours > 14 || minutes > 59) return false;
      // Subtracted below: 07:15 at "+01:00" is 06:15 UTC.
      offset = (zone == '+' ? 1 : -1) * (hours * 3600 + minutes * 60);
    }
    if (at != text.size()) return false;
  }
  *utcSeconds = NaiveSeconds(t) - offset;
  return true;
}

void FormatXmlDateTime(int64_t utcSeconds, char* out) {
  const platform::LocalDateTime t = FromNaiveSeconds(utcSeconds);
  // Only the year is clamped, to keep it at four digits without a sign; the other fields stay as
  // computed.
  Put(out, t.Year < 0 ? 0 : t.Year > 9999 ? 9999 : t.Year, 4);
  out[4] = '-';
  Put(out + 5, t.Month, 2);
  out[7] = '-';
  Put(out + 8, t.Day, 2);
  out[10] = 'T';
  Put(out + 11, t.Hour, 2);
  out[13] = ':';
  Put(out + 14, t.Minute, 2);
  out[16] = ':';
  Put(out + 17, t.Second, 2);
  out[19] = 'Z';
}

bool CGpsClock::LocalToUtc(const platform::LocalDateTime& local, int64_t* utcSeconds) {
  const int64_t naive = NaiveSeconds(local);
  const int64_t bucket = FloorDiv(naive, kBucket);
  if (bucket != toUtcBucket_) {
    int64_t first = 0, last = 0;
    const int64_t start = bucket * kBucket;
    // Stored even if the calls below fail, so an unsteady quarter hour is not probed again; its
    // times go to the platform one by one.
    toUtcBucket_ = bucket;
    // Steady means that the first and the last second have the same offset, for example -3600 in a
    // zone one hour ahead of UTC.
    toUtcSteady_ = platform::LocalToUtcSeconds(FromNaiveSeconds(start), &first) &&
                   platform::LocalToUtcSeconds(FromNaiveSeconds(start + kBucket - 1), &last) &&
                   first - start == last - (start + kBucket - 1);
    // Read only when the quarter hour is steady, so its value does not matter after a failed call.
    toUtcOffset_ = first - start;
  }
  if (toUtcSteady_) {
    *utcSeconds = naive + toUtcOffset_;
    return true;
  }
  return platform::LocalToUtcSeconds(local, utcSeconds);
}

bool CGpsClock::UtcToLocal(int64_t utcSeconds, platform::LocalDateTime* local) {
  const int64_t bucket = FloorDiv(utcSeconds, kBucket);
  if (bucket != toLocalBucket_) {
    platform::LocalDateTime first, last;
    const int64_t start = bucket * kBucket;
    toLocalBucket_ = bucket;
    toLocalSteady_ = platform::UtcSecondsToLocal(start, &first) &&
                     platform::UtcSecondsToLocal(start + kBucket - 1, &last) &&
                     NaiveSeconds(first) - start == NaiveSeconds(last) - (start + kBucket - 1);
    toLocalOffset_ = NaiveSeconds(first) - start;
  }
  if (toLocalSteady_) {
    const int64_t naive = utcSeconds + toLocalOffset_;
    const int64_t days = FloorDiv(naive, 86400);
    // The key is the local day number, which alone determines the date, so the kept date stays
    // valid when the offset or quarter hour changes.
    if (days != localDays_) {
      localDays_ = days;
      CivilFromDays(days, &localYear_, &localMonth_, &localDay_);
    }
    const auto rest = static_cast<int32_t>(naive - days * 86400);
    local->Year = localYear_;
    local->Month = localMonth_;
    local->Day = localDay_;
    local->Hour = rest / 3600;
    local->Minute = rest / 60 % 60;
    local->Second = rest % 60;
    return true;
  }
  // Reached when the offset changes within the quarter hour or a probe failed; the kept date is
  // left alone.
  return platform::UtcSecondsToLocal(utcSeconds, local);
}
