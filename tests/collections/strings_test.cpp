/*
 * Tests the C-style string helpers: bounded copy, byte comparison, length, memory fill and path
 * delimiters. Null pointers are passed on purpose, since the helpers accept them as empty text or
 * as nothing to do.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "portable.h"
#include "varez/outside/rirarav.h"

namespace {

struct CopyCase {
  const char* source;
  // From 1 to 16: the test reads the buffer as a terminated string, and size 0 writes no
  // terminator.
  unsigned size;
  const char* kept;
  // Expected return value, 1 when the source did not fit. "abcd" into 4 bytes keeps "abc" and
  // gives 1, as the terminator takes the last byte.
  int cut;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << '"' << c.source << "\" into " << c.size << " bytes";
}

class StrcpyTest : public testing::TestWithParam<CopyCase> {};

TEST_P(StrcpyTest, CopiesWithinTheBoundAndAlwaysTerminates) {
  const CopyCase& c = GetParam();
  char buffer[16];
  // The filler makes a write beyond the given size visible.
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(QV_strcpy(buffer, c.size, const_cast<char*>(c.source)), c.cut);
  EXPECT_STREQ(buffer, c.kept);
  for (unsigned i = c.size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 'X') << "wrote past size";
}

INSTANTIATE_TEST_SUITE_P(Cases, StrcpyTest,
                         testing::Values(CopyCase{"abc", 4, "abc", 0},
                                         CopyCase{"abcd", 4, "abc", 1}, CopyCase{"", 1, "", 0},
                                         CopyCase{"a", 1, "", 1},
                                         CopyCase{"abcdefghij", 8, "abcdefg", 1}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Strcpy, NullSourceCopiesEmptyAndZeroSizeWritesNothing) {
  char buffer[4] = {'X', 'X', 'X', 'X'};
  // Even the terminator has no room here, so the text counts as cut.
  EXPECT_EQ(QV_strcpy(buffer, 0, const_cast<char*>("ab")), 1);
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(QV_strcpy(buffer, 4, nullptr), 0);
  EXPECT_STREQ(buffer, "");
}

TEST(Strcmp, ComparesBytesExactly) {
  char a[] = "abc", b[] = "abc", upper[] = "ABC", longer[] = "abc ", high[] = "\xE9";
  EXPECT_EQ(QV_strcmp(a, b), 0);
  EXPECT_NE(QV_strcmp(a, upper), 0);
  EXPECT_LT(QV_strcmp(a, longer), 0);
  // 0xE9 is 233 as unsigned and above 'a' (97); as signed char it would be negative.
  EXPECT_GT(QV_strcmp(high, a), 0) << "bytes compare as unsigned";
  EXPECT_EQ(QV_strcmp(nullptr, const_cast<char*>("")), 0);
  EXPECT_EQ(QV_strlen(longer), 4u);
  EXPECT_EQ(QV_strlen(nullptr), 0u);
}

TEST(Memset, FillsCountBytes) {
  char buffer[6] = "abcde";
  EXPECT_EQ(QV_memset(buffer, 0, 3), buffer);
  // The explicit length is needed, since a string built from the literal alone would end at its
  // first zero byte.
  EXPECT_EQ(std::string(buffer, 5), std::string("\0\0\0de", 5));
}

TEST(FixPathDelimiters, TurnsForeignDelimitersIntoNativeOnes) {
  char path[] = "C:\\lib\\gen/cap";
  QV_FixPathDelimiters(path);
  EXPECT_STREQ(path, varez_test::OnWindows() ? "C:\\lib\\gen\\cap" : "C:/lib/gen/cap");
  QV_FixPathDelimiters(nullptr);
}

}  // namespace
