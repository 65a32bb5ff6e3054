/*
 * Tests splitting a line into tokens under quoting rules, and the quoting function that is its
 * counterpart. Blanks and tabs separate tokens outside quotes, and a doubled quote inside quotes
 * stands for one quote character. The last test joins both directions: whatever is quoted must
 * split back into the same value.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "varez/outside/rirarav.h"

namespace {

using Tokens = std::vector<std::string>;

struct TokenCase {
  std::string text;
  bool splits;
  Tokens tokens;
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class TokensTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokensTest, SplitsAsTheQuotingRulesSay) {
  const TokenCase& c = GetParam();
  std::string text = c.text;
  // Starts with old contents, because the call must replace the tokens and not append to them. The
  // failing cases expect an empty vector too.
  Tokens tokens{"left", "over"};
  EXPECT_EQ(QV_getTokensUnderQuotes(text, tokens), c.splits);
  EXPECT_EQ(tokens, c.tokens);
  EXPECT_EQ(text, c.text) << "the text is left unchanged";
}

// In the case a "b"" c the doubled quote is content, so the quoted part never closes and the split
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokensTest,
    testing::Values(TokenCase{"", true, {}}, TokenCase{"   \t ", true, {}},
                    TokenCase{" \"CAP_100N\" ", true, {"CAP_100N"}},
                    TokenCase{" \"a b\"  c\td", true, {"a b", "c", "d"}},
                    TokenCase{" \"\" \"\"", true, {"", ""}},
                    TokenCase{"\"a\"\"b\"", true, {"a\"b"}}, TokenCase{"\"\"\"\"", true, {"\""}},
                    TokenCase{"x\"a b\"y z", true, {"xa by", "z"}},
                    // Text right behind a closing quote belongs to the token.
                    TokenCase{"\"R1\"x", true, {"R1x"}},
                    TokenCase{" \"A\"B \"C\"", true, {"AB", "C"}},
                    TokenCase{"\"X7R\" T F F", true, {"X7R", "T", "F", "F"}},
                    TokenCase{"\"open", false, {}}, TokenCase{"a \"b\"\" c", false, {}},
                    TokenCase{"\xE9t\xE9 \"\xC3\xA9\"", true, {"\xE9t\xE9", "\xC3\xA9"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(AddQuotes, EnclosesAndDoublesQuotes) {
  EXPECT_EQ(QV_addQuotes(""), "\"\"");
  EXPECT_EQ(QV_addQuotes("C:\\lib\\fp"), "\"C:\\lib\\fp\"");
  // Each inner quote is doubled and one is put around each end, so the text closes with three in a
  // row.
  EXPECT_EQ(QV_addQuotes("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(QV_addQuotes(nullptr), "\"\"");
}

TEST(AddQuotes, EveryQuotedValueSplitsBackIntoItself) {
  const char* values[] = {"",       " ",      "\"",     "\"\"",     "a\"", "\"a",
                          "a b\tc", "  lead", "x\"\"y", "\xff\x80", "T"};
  for (const char* value : values) {
    // Quoting the value twice shows that the first token ends in the right place; if it ran on,
    // the second would be swallowed or damaged.
    std::string line = " " + QV_addQuotes(value) + " " + QV_addQuotes(value);
    Tokens tokens;
    ASSERT_TRUE(QV_getTokensUnderQuotes(line, tokens)) << line;
    EXPECT_EQ(tokens, (Tokens{value, value})) << line;
  }
}

}  // namespace
