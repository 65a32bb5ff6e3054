// The line cursor against a plain reading of its contract, over texts where
// line feeds and zero bytes fall at every position around the width of one
// scan step.
#include "mapfile/text_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Line {
  std::string content;  // up to the first zero byte
  std::string whole;    // up to the line feed
  bool operator==(const Line& other) const {
    return content == other.content && whole == other.whole;
  }
};

std::vector<Line> ReferenceLines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t feed = text.find('\n', start);
    if (feed == std::string::npos) feed = text.size();
    Line line;
    line.whole = text.substr(start, feed - start);
    line.content = line.whole.substr(0, line.whole.find('\0'));
    lines.push_back(line);
    start = feed + 1;
  }
  return lines;
}

std::vector<Line> CursorLines(const std::string& text, std::vector<unsigned>* numbers) {
  std::vector<Line> lines;
  varez::mapfile::LineCursor cursor(text);
  std::string_view line;
  while (cursor.Next(line)) {
    lines.push_back(Line{std::string(line), std::string(cursor.WholeLine())});
    numbers->push_back(cursor.LineNumber());
  }
  return lines;
}

TEST(LineCursor, FindsTheLinesAndZeroBytesOfAnyText) {
  // Texts of 0 to 80 bytes drawn from a few bytes, line feeds and zero bytes
  // among them, from a fixed generator.
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  const char alphabet[] = {'a', 'b', ' ', '\t', '\n', '\0', '\r', '\xff'};
  for (int round = 0; round < 20000; ++round) {
    std::string text(next() % 81, 'x');
    const unsigned spread = 1 + next() % 8;  // how often the special bytes come
    for (char& c : text) c = next() % (spread * 4) < 8 ? alphabet[next() % 8] : 'x';
    std::vector<unsigned> numbers;
    const std::vector<Line> got = CursorLines(text, &numbers);
    const std::vector<Line> expected = ReferenceLines(text);
    ASSERT_EQ(got.size(), expected.size())
        << "text of " << text.size() << " bytes, round " << round;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].content, expected[i].content) << "line " << i + 1 << ", round " << round;
      ASSERT_EQ(got[i].whole, expected[i].whole) << "line " << i + 1 << ", round " << round;
      ASSERT_EQ(numbers[i], i + 1);
    }
  }
}

}  // namespace
