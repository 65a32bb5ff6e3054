/*
 * Searches a text for each key of one static list in three spellings; each match is a non-fatal
 * failure, so one call reports every key it finds.
 */
#include "secrets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "test_support.h"

namespace varez_test {

const std::vector<std::string>& SuiteKeys() {
  static const std::vector<std::string> keys = {
      kKeyHex,                             // the shared test key, and the example key
      "00112233445566778899aabbccddeeff",  // the tool tests' alpha
      "f0e1d2c3b4a5968778695a4b3c2d1e0f",  // beta, other-key
      "ffeeddccbbaa99887766554433221100",
      "0f0e0d0c0b0a09080706050403020100",
      "0123456789abcdef0123456789abcdef",
  };
  return keys;
}

void ExpectNoKeyBytes(const std::string& where, const std::string& text) {
  for (const std::string& hex : SuiteKeys()) {
    std::string upper = hex;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The raw form may hold zero bytes, as that of kKeyHex does at its start; std::string keeps
    // its length, so find compares all 16 bytes.
    for (const std::string& needle : {hex, upper, FromHex(hex)}) {
      EXPECT_EQ(text.find(needle), std::string::npos)
          << where << " gave out the bytes of key " << hex;
    }
  }
}

}  // namespace varez_test
