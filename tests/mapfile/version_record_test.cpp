// The "Version:" record's number means what a standard stream's unsigned
// extraction makes of it, whatever the text behind the tag.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "mapfile_support.h"
#include "varez/diagnostics.h"

namespace mapfile_test {
namespace {

constexpr unsigned kBefore = 77;

// What a stream gives: the line in a string stream, its first word taken,
// then the number extracted into a version that held kBefore.
unsigned StreamVersion(const std::string& line) {
  std::istringstream in(line);
  std::string tag;
  in >> tag;
  unsigned version = kBefore;
  if (tag == "Version:") in >> version;
  return version;
}

unsigned ReadVersion(const std::string& line) {
  OwnedDocument document;
  document->SetVersion(kBefore);
  const std::string text = line + "\n";
  EXPECT_EQ(varez::ReadMappingText(*document, text.data(), text.size(), nullptr), EQV_RM_Success)
      << "a version record is never malformed: " << line;
  return document->GetVersion();
}

TEST(VersionRecord, ReadsAsTheStreamExtractionDoes) {
  struct Case {
    const char* line;
    unsigned expected;
  };
  const Case cases[] = {
      {"Version: 12", 12},
      {"Version: -1", 4294967295u},
      {"Version: +5", 5},
      {"Version: abc", 0},
      {"Version:  12x", 12},
      {"Version: 99999999999", 4294967295u},
      {"Version: 4294967295", 4294967295u},
      {"Version: 4294967296", 4294967295u},
      {"Version: -4294967295", 1},
      {"Version: 007", 7},
      {"Version: -0", 0},
      {"Version: - 5", 0},
      {"Version: +", 0},
      {"Version: 0x10", 0},
      {"Version:\t\v8", 8},
      {"Version:", kBefore},     // nothing behind the tag: unchanged
      {"Version:   ", kBefore},  // white space only: unchanged
      {"Version:12", kBefore},   // no tag at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamVersion(c.line), c.expected) << "the table itself: " << c.line;
    EXPECT_EQ(ReadVersion(c.line), c.expected) << c.line;
  }
}

TEST(VersionRecord, AgreesWithTheStreamOnRandomText) {
  std::mt19937 random(20240611);
  const std::string alphabet = " \t+-0123456789xa";
  std::uniform_int_distribution<int> length(0, 14), pick(0, alphabet.size() - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string line = "Version:";
    for (int n = length(random); n > 0; --n) line += alphabet[pick(random)];
    ASSERT_EQ(ReadVersion(line), StreamVersion(line)) << '"' << line << '"';
  }
}

}  // namespace
}  // namespace mapfile_test
