// The system functions of the platform seam: the environment comes back
// whole in UTF-8 (on Windows also beyond the process's code page), and the
// local time agrees with the C runtime's.
#include "platform/system.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "portable.h"

namespace varez::platform {
namespace {

TEST(Environment, ComesBackWholeInUtf8) {
  // Greek, German and a character beyond the Basic Multilingual Plane: no
  // single code page holds all three.
  const std::string value = "C:\\Schl\xC3\xBCssel-\xCE\xA9\\\xF0\x9F\x94\x91 keys.txt";
  ASSERT_TRUE(varez_test::SetEnvironment("VAREZ_SYSTEM_TEST_VALUE", value));
  std::string found = "stale";
  ASSERT_TRUE(GetEnvironment("VAREZ_SYSTEM_TEST_VALUE", &found));
  EXPECT_EQ(found, value);
}

TEST(Environment, AVariableNeverSetIsNotFound) {
  std::string found = "stale";
  EXPECT_FALSE(GetEnvironment("VAREZ_SYSTEM_TEST_NEVER_SET_4f1c", &found));
  EXPECT_EQ(found, "");
}

TEST(Environment, ALongValueIsReadWhole) {
  // Longer than any first guess of a buffer.
  std::string value;
  for (int i = 0; i < 400; ++i) value += "\xCE\xA9-";
  ASSERT_TRUE(varez_test::SetEnvironment("VAREZ_SYSTEM_TEST_LONG", value));
  std::string found;
  ASSERT_TRUE(GetEnvironment("VAREZ_SYSTEM_TEST_LONG", &found));
  EXPECT_EQ(found, value);
}

TEST(LocalTime, AgreesWithTheCRuntime) {
  const std::time_t when = 1700000000;  // November 2023
  std::tm ours{};
  ASSERT_TRUE(LocalTime(when, &ours));
  const std::tm theirs = varez_test::LocalTime(when);
  EXPECT_EQ(ours.tm_year, theirs.tm_year);
  EXPECT_EQ(ours.tm_yday, theirs.tm_yday);
  EXPECT_EQ(ours.tm_hour, theirs.tm_hour);
  EXPECT_EQ(ours.tm_min, theirs.tm_min);
  EXPECT_EQ(ours.tm_year, 123);
}

TEST(PathDelimiters, NativeIsTheSystemsOwn) {
  EXPECT_EQ(kNativePathDelimiter, varez_test::OnWindows() ? '\\' : '/');
  EXPECT_EQ(kForeignPathDelimiter, varez_test::OnWindows() ? '/' : '\\');
}

}  // namespace
}  // namespace varez::platform
