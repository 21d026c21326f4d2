// Time stamps of GPS records and of exchange formats, at their limits.
#include "gps/gps_time.h"
#include "tests/gps/gps_exchange_support.h"

#include <gtest/gtest.h>

namespace {

// The rows with 08:15 at +01:00 or +0100 and those with 07:15 at Z share 1710400500, because the
// offset is taken off to reach UTC. The utc of a refused row is a filler and is not compared.
TEST(GpsTime, XmlDateTimes) {
  struct Row {
    const char* text;
    bool ok;
    int64_t utc;  // [s since 1970]
  } rows[] = {
      {"1970-01-01T00:00:00Z", true, 0},
      {"1969-12-31T23:59:59Z", true, -1},
      {"2024-02-29T23:59:59Z", true, 1709251199},
      {"2024-03-14T08:15:00+01:00", true, 1710400500},
      {"2024-03-14T08:15:00+0100", true, 1710400500},
      {"2024-03-14T07:15:00.999999Z", true, 1710400500},
      {"2024-03-14t07:15:00z", true, 1710400500},
      {"2023-02-29T00:00:00Z", false, 0},  // no leap year
      {"2024-03-14T24:00:00Z", false, 0},
      {"2024-03-14T07:15:60Z", false, 0},
      {"2024-03-14 07:15:00Z", false, 0},
      {"2024-03-14T07:15:00.Z", false, 0},
      {"2024-03-14T07:15:00+15:00", false, 0},
      {"2024-03-14T07:15:00Zjunk", false, 0},
      {"2024-03-14", false, 0},
      {"", false, 0},
  };
  for (const Row& r : rows) {
    int64_t utc = 0;
    EXPECT_EQ(ParseXmlDateTime(r.text, &utc), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(utc, r.utc) << r.text;
    }
  }
  // The stamp has 20 characters; the 21st byte of the zeroed buffer ends the string for
  // EXPECT_STREQ.
  char text[21] = {};
  FormatXmlDateTime(-1, text);
  EXPECT_STREQ(text, "1969-12-31T23:59:59Z");
}

TEST(GpsTime, RecordStamps) {
  struct Row {
    const char* text;
    bool ok;
  } rows[] = {
      {"14.03.2024 08:15:00", true},  {"29.02.2024 23:59:59", true},  {"14.03.2024 08:15:00 und mehr", true},
      {"29.02.2023 12:00:00", false}, {"14.13.2024 08:15:00", false}, {"14.03.2024 08:15", false},
      {"14.03.2024T08:15:00", false}, {"1a.03.2024 08:15:00", false}, {"", false},
  };
  for (const Row& r : rows) {
    platform::LocalDateTime t;
    EXPECT_EQ(ParseGpsTimeStamp(r.text, &t), r.ok) << r.text;
    if (r.ok) {
      // 19 bytes hold the stamp without a terminating zero, so the string is built with an
      // explicit length. The input is cut to 19 characters as well, because text after the stamp
      // is accepted.
      char back[19];
      FormatGpsTimeStamp(t, back);
      EXPECT_EQ(std::string(back, 19), std::string(r.text).substr(0, 19));
    }
  }
}

TEST(GpsTime, ClockAgreesWithTheLibraryAcrossTheChanges) {
  ScopedBerlinTime zone;
  CGpsClock clock;
  // Every 7 minutes through both changes of 2024, forth and back.
  for (int64_t utc = 1711846800 - 86400; utc < 1711846800 + 86400; utc += 420) {
    // The loop is centred on 31.03.2024 01:00 UTC, when Berlin goes from 02:00 to 03:00, with a
    // day on either side.
    platform::LocalDateTime cached, direct;
    ASSERT_TRUE(clock.UtcToLocal(utc, &cached));
    ASSERT_TRUE(platform::UtcSecondsToLocal(utc, &direct));
    EXPECT_EQ(cached.Hour * 60 + cached.Minute, direct.Hour * 60 + direct.Minute) << utc;
    EXPECT_EQ(cached.Day, direct.Day) << utc;
  }
  for (int64_t utc = 1729990800 - 86400; utc < 1729990800 + 86400; utc += 420) {
    platform::LocalDateTime local;
    ASSERT_TRUE(clock.UtcToLocal(utc, &local));
    int64_t back = 0;
    // On 27.10.2024 both 00:30 and 01:30 UTC read 02:30 local, so the way back may miss by 3600 s
    // in either direction.
    ASSERT_TRUE(clock.LocalToUtc(local, &back));
    // The hour that comes twice has two readings; the clock gives one of them.
    EXPECT_TRUE(back == utc || back == utc - 3600 || back == utc + 3600) << utc;
  }
}

}  // namespace
