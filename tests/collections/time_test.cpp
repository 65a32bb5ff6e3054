#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "varez/outside/rirarav.h"

namespace {

TEST(Time, FormatsLocalTimeAsTheBackupStampDoes) {
  long before = static_cast<long>(std::time(nullptr));
  long now = 0;
  EXPECT_EQ(QV_time(&now), now);
  EXPECT_GE(now, before);

  struct tm local;
  ASSERT_EQ(QV_localtime(&local, &now), 0);
  char stamp[16];
  std::memset(stamp, 0, sizeof stamp);
  EXPECT_EQ(QV_strftime(stamp, 16, "%Y%m%d_%H%M%S", &local), 15u);
  EXPECT_EQ(std::strlen(stamp), 15u);
  EXPECT_EQ(stamp[8], '_');
}

TEST(Time, StrftimeThatDoesNotFitWritesNothingUseful) {
  struct tm local;
  long now = QV_time(nullptr);
  ASSERT_EQ(QV_localtime(&local, &now), 0);
  char small[8];
  EXPECT_EQ(QV_strftime(small, sizeof small, "%Y%m%d_%H%M%S", &local), 0u);
  EXPECT_EQ(QV_strftime(small, sizeof small, nullptr, &local), 0u);
  EXPECT_EQ(QV_localtime(&local, nullptr), -1);
}

}  // namespace
