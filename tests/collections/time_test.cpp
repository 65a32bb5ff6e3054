/*
 * Tests the time helpers against the standard library: the current time, its split into local
 * fields, and formatting. The stamp cases use fixed dates, so their result depends on neither the
 * clock nor the time zone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "varez/outside/rirarav.h"

namespace {

TEST(Time, QvTimeAndLocaltimeGiveTheCurrentLocalTime) {
  const long before = static_cast<long>(std::time(nullptr));
  long now = 0;
  EXPECT_EQ(QV_time(&now), now);
  EXPECT_GE(now, before);
  // The clock may tick during the test, so the value is held between two readings and not compared
  // with one.
  EXPECT_LE(now, static_cast<long>(std::time(nullptr)));
  struct tm local;
  ASSERT_EQ(QV_localtime(&local, &now), 0);
  const std::time_t when = static_cast<std::time_t>(now);
  const std::tm* expected = std::localtime(&when);
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(local.tm_year, expected->tm_year);
  EXPECT_EQ(local.tm_yday, expected->tm_yday);
  EXPECT_EQ(local.tm_hour, expected->tm_hour);
  EXPECT_EQ(local.tm_min, expected->tm_min);
}

// The backup stamp's format on known times: the hour counts to 23 (an
// afternoon hour tells %H from %I), every field has its width.
TEST(Time, TheBackupStampOfKnownTimes) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* stamp;
  };
  for (const Case& c :
       {Case{2021, 3, 2, 9, 5, 7, "20210302_090507"}, Case{2021, 3, 2, 21, 5, 7, "20210302_210507"},
        Case{1999, 12, 31, 0, 0, 0, "19991231_000000"},
        Case{2024, 2, 29, 12, 59, 59, "20240229_125959"}}) {
    struct tm when;
    std::memset(&when, 0, sizeof when);
    // struct tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2.
    when.tm_year = c.year - 1900;
    when.tm_mon = c.month - 1;
    when.tm_mday = c.day;
    when.tm_hour = c.hour;
    when.tm_min = c.minute;
    when.tm_sec = c.second;
    // Exactly enough: 8 digits, an underscore, 6 digits and the terminator. The returned length of
    // 15 leaves the terminator out.
    char stamp[16];
    std::memset(stamp, 0, sizeof stamp);
    EXPECT_EQ(QV_strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &when), 15u);
    EXPECT_STREQ(stamp, c.stamp);
  }
}

TEST(Time, StrftimeThatDoesNotFitWritesNothingUseful) {
  struct tm local;
  long now = QV_time(nullptr);
  ASSERT_EQ(QV_localtime(&local, &now), 0);
  // The stamp needs 16 bytes. On a result of 0 the buffer's contents are not to be relied on, so
  // only the return value is checked.
  char small[8];
  EXPECT_EQ(QV_strftime(small, sizeof small, "%Y%m%d_%H%M%S", &local), 0u);
  EXPECT_EQ(QV_strftime(small, sizeof small, nullptr, &local), 0u);
  EXPECT_EQ(QV_localtime(&local, nullptr), -1);
}

}  // namespace
