// The integrity record: its key and digits against values worked out
// independently, which texts take one, where a decrypted text's record is
// found, and what its check says.
#include "streams/check_record.h"

#include <gtest/gtest.h>

#include <string>

#include "stream_support.h"

namespace streams_test {
namespace {

namespace container = varez::streams::container;

const std::string kKey = FromHex(kKeyHex);

const unsigned char* KeyBytes(const std::string& key) {
  return reinterpret_cast<const unsigned char*>(key.data());
}

const char kText[] = "Version: 1\n\nFPT: \"A\" \nFPH: \"\"\nQVP: \"a\" \"NoSeries\" F F F\n\n";

// Computed with Python's hashlib and hmac when this test was written:
// sha256(label + key) and hmac.new(that, kText, sha256), the label being
// "VAREZ mapping file check record key v1" and 26 zero bytes. They hold the
// crypto backend of every platform (CNG under wine too) to the documented
// derivation.
TEST(CheckRecord, KeyAndDigitsAreTheDocumentedOnes) {
  struct Case {
    std::string key;
    const char* check_key;
  };
  const Case cases[] = {
      {kKey, "d2d3c5eda396c6f0f7c48d5cd1068d118bf580a3656918e9b866e0aa300df88c"},
      {std::string(16, '\xff'), "3e7fec85eb47ee8ce16ebb6361afd6e7bd0005171ad5eeea4d795b50f0388a27"},
  };
  for (const Case& c : cases) {
    unsigned char check_key[32] = {};
    ASSERT_TRUE(container::DeriveCheckKey(KeyBytes(c.key), check_key));
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(check_key), sizeof check_key)),
              c.check_key);
  }
  container::CheckTail tail;
  ASSERT_TRUE(container::MakeCheckRecord(kText, KeyBytes(kKey), &tail));
  EXPECT_EQ(tail.view(), "CHK: 491f930e0368150f03fa2677301ca3a50f143c50b9b17932be9d7af9793748ab\n");
  ASSERT_EQ(tail.view().size(), container::kCheckRecordSize);
}

// Only a text with a factory part takes a record, so that no reader's quote
// check changes its answer; a record the text ends with goes (a decryption
// elsewhere left it), wherever else one stands.
TEST(CheckRecord, ATextTakesARecordWhenItHoldsAFactoryPart) {
  const std::string record = "CHK: " + std::string(64, '0') + "\n";
  struct Case {
    std::string text;
    std::string body;
    bool record;
  };
  const Case cases[] = {
      {"", "", false},
      {"Version: 1\n\n", "Version: 1\n\n", false},
      {"Version: 1\n\nQVP: \"a\"\n", "Version: 1\n\nQVP: \"a\"\n", false},
      {"Version: 1\n\nFPT: \"A\" \n", "Version: 1\n\nFPT: \"A\" \n", true},
      {"\xEF\xBB\xBF\r\t FPT: \"A\"", "\xEF\xBB\xBF\r\t FPT: \"A\"", true},
      {"FPT:\"A\"\n", "FPT:\"A\"\n", false},
      {std::string("Version: 1\n\0FPT: \"A\"\n", 22), std::string("Version: 1\n\0FPT: \"A\"\n", 22),
       false},
      {"Version: 1\n\nFPT: \"A\" \n\n" + record, "Version: 1\n\nFPT: \"A\" \n\n", true},
      {"Version: 1\n\n" + record, "Version: 1\n\n", false},
      {"FPT: \"A\"\n" + record + "QVP: \"a\"\n", "FPT: \"A\"\n" + record + "QVP: \"a\"\n", true},
  };
  for (const Case& c : cases) {
    const container::SealPlan plan = container::PlanSeal(c.text);
    EXPECT_EQ(plan.body, c.body) << ToHex(c.text);
    EXPECT_EQ(plan.record, c.record) << ToHex(c.text);
  }
}

// A text without a line end at its end gets one before its record, and the
// record covers it.
TEST(CheckRecord, ATextWithoutALineEndGetsOneBeforeItsRecord) {
  container::CheckTail tail;
  ASSERT_TRUE(container::MakeCheckRecord("FPT: \"A\"", KeyBytes(kKey), &tail));
  ASSERT_EQ(tail.view().size(), 1 + container::kCheckRecordSize);
  EXPECT_EQ(tail.view()[0], '\n');
  const std::string sealed = "FPT: \"A\"" + std::string(tail.view());
  const container::RecordCheck check = container::CheckRecordOf(sealed, KeyBytes(kKey));
  EXPECT_EQ(check.state, container::RecordCheck::kVerified);
  EXPECT_EQ(sealed.substr(0, check.body_size), "FPT: \"A\"\n");
}

TEST(CheckRecord, TheCheckOfADecryptedText) {
  container::CheckTail tail;
  ASSERT_TRUE(container::MakeCheckRecord(kText, KeyBytes(kKey), &tail));
  const std::string record(tail.view());
  const std::string sealed = kText + record;
  std::string changed_text = sealed;
  changed_text[20] ^= 1;
  std::string changed_digit = sealed;
  changed_digit[sealed.size() - 2] = changed_digit[sealed.size() - 2] == 'a' ? 'b' : 'a';
  std::string upper = sealed;
  for (std::size_t i = sizeof kText - 1 + 5; i + 1 < upper.size(); ++i) {
    if (upper[i] >= 'a' && upper[i] <= 'f') upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
  }
  const std::string digits = record.substr(5, 64);
  struct Case {
    const char* label;
    std::string text;
    container::RecordCheck::State state;
    std::size_t body_size;
  };
  using State = container::RecordCheck::State;
  const std::size_t body = sizeof kText - 1;
  const Case cases[] = {
      {"written whole", sealed, State::kVerified, body},
      {"a byte of the text changed", changed_text, State::kFailed, body},
      {"a digit changed", changed_digit, State::kFailed, body},
      {"digits in upper case", upper, State::kFailed, body},
      {"digits that are not its MAC", kText + std::string("CHK: ") + std::string(64, '0') + "\n",
       State::kFailed, body},
      {"without its last line feed", sealed.substr(0, sealed.size() - 1), State::kFailed, body},
      {"two blanks after the tag", kText + std::string("CHK:  ") + digits + "\n", State::kFailed,
       body},
      {"text behind it", sealed + "FPT: \"B\"\n", State::kFailed, sealed.size() + 9},
      {"its tag lost", kText + std::string("XHK: ") + digits + "\n", State::kFailed,
       body + record.size()},
      {"only its last 32 digits left", kText + std::string("\x01\x02") + digits.substr(32) + "\n",
       State::kFailed, body + 2 + 32 + 1},
      {"an older writer's text", kText, State::kAbsent, body},
      {"a text ending in 31 digits", std::string("FPT: ") + std::string(31, 'a') + "\n",
       State::kAbsent, 37},
      {"a text ending in 81 digits", std::string("FPT: ") + std::string(81, 'a') + "\n",
       State::kAbsent, 87},
  };
  for (const Case& c : cases) {
    const container::RecordCheck check = container::CheckRecordOf(c.text, KeyBytes(kKey));
    EXPECT_EQ(check.state, c.state) << c.label;
    EXPECT_EQ(check.body_size, c.body_size) << c.label;
    EXPECT_EQ(check.why != nullptr, c.state == State::kFailed) << c.label;
  }
}

}  // namespace
}  // namespace streams_test
