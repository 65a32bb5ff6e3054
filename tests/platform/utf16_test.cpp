// The UTF-8/UTF-16 pair of the Windows platform code: text comes through
// whole both ways, and text that is not valid in its own encoding is
// refused, with nothing in the output, rather than mended into other text.
#include "platform/windows/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varez::platform {
namespace {

TEST(Utf16, TextComesThroughWholeBothWays) {
  // ASCII, Latin, Greek, CJK and a character beyond the Basic Multilingual
  // Plane (a surrogate pair in UTF-16).
  const std::vector<std::pair<std::string, std::wstring>> cases = {
      {"", L""},
      {"board.map", L"board.map"},
      {"M\xc3\xbcller-\xce\xa9", L"M\u00fcller-\u03a9"},
      {"\xe9\x83\xa8\xe5\x93\x81", L"\u90e8\u54c1"},
      {"\xf0\x9f\x94\x8c", std::wstring{wchar_t(0xd83d), wchar_t(0xdd0c)}},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const auto& [utf8, utf16] : cases) {
    std::wstring wide = L"stale";
    EXPECT_TRUE(ToUtf16(utf8, &wide)) << utf8;
    EXPECT_EQ(wide, utf16) << utf8;
    std::string narrow = "stale";
    EXPECT_TRUE(ToUtf8(utf16, &narrow)) << utf8;
    EXPECT_EQ(narrow, utf8);
  }
}

TEST(Utf16, InvalidTextIsRefusedNotMended) {
  const std::vector<std::string> bad_utf8 = {
      "bad\xff.map",   // a byte UTF-8 never has
      "\x80",          // a continuation byte alone
      "\xc3",          // a sequence cut short
      "\xf0\x9f\x94",  // a four-byte sequence cut short
      "\xed\xa0\x80",  // a surrogate, encoded as if it were a character
  };
  for (const std::string& utf8 : bad_utf8) {
    std::wstring wide = L"stale";
    EXPECT_FALSE(ToUtf16(utf8, &wide)) << testing::PrintToString(utf8);
    EXPECT_EQ(wide, L"");
  }
  const std::vector<std::wstring> bad_utf16 = {
      std::wstring{L'a', wchar_t(0xd83d)},        // a high surrogate alone, at the end
      std::wstring{wchar_t(0xdd0c), L'b'},        // a low surrogate alone
      std::wstring{wchar_t(0xd83d), L'c', L'd'},  // a high surrogate before no low one
  };
  for (const std::wstring& utf16 : bad_utf16) {
    std::string narrow = "stale";
    EXPECT_FALSE(ToUtf8(utf16, &narrow));
    EXPECT_EQ(narrow, "");
  }
}

}  // namespace
}  // namespace varez::platform
