// The two-factory-part document of the format description, written and read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "mapfile_support.h"
#include "varez/outside/rirarav.h"

namespace mapfile_test {
namespace {

// The one stored copy of the example, which the README and the demo show.
const std::string kFixture = std::string(VAREZ_SOURCE_DIR) + "/examples/board.map";
const std::string kFormatDocs = std::string(VAREZ_SOURCE_DIR) + "/docs/mapping-file-format.md";

// The example as the format description shows it: the indented block that
// begins with its version record, without the indentation.
std::string ExampleInTheDocs() {
  std::istringstream docs(ReadBytes(kFormatDocs));
  std::vector<std::string> lines;
  std::vector<bool> indented;
  bool inside = false;
  for (std::string line; std::getline(docs, line);) {
    if (!inside && line != "    Version: 7") continue;
    inside = true;
    const bool is_indented = line.compare(0, 4, "    ") == 0;
    if (!is_indented && !line.empty()) break;
    lines.push_back(is_indented ? line.substr(4) : line);
    indented.push_back(is_indented);
  }
  // Blank lines of the page itself after the block are no part of it.
  while (!lines.empty() && !indented.back()) {
    lines.pop_back();
    indented.pop_back();
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<FactoryValues> WorkedExample() {
  return {
      {"CAP_100N",
       "SMD0603",
       "C:\\lib\\fp\\cap.fp",
       "",
       false,
       {{"CAP_100N_A", "X7R", true, false, false, "C:\\lib\\gen\\cap100n", "", "K12"},
        {"CAP_100N_B", "", false, true, false, "", "C:\\lib\\parts\\capb", ""}}},
      {"DIODE_1",
       "",
       "C:\\lib\\fp\\diode.fp",
       "",
       false,
       {{"DIODE_1_STD", "", false, false, true, "", "", ""}}},
  };
}

std::string Fixed(std::string path) {
  std::vector<char> chars = Chars(path);
  QV_FixPathDelimiters(chars.data());
  return chars.data();
}

TEST(WorkedExample, WriteGivesExactlyTheFifteenLines) {
  TempDir dir;
  OwnedDocument document;
  for (const FactoryValues& factory : WorkedExample()) document.Add(factory);
  document->SetVersion(6);

  std::vector<char> path = Chars(dir.File("board.map"));
  ASSERT_TRUE(document->Write(path.data(), false, false));
  EXPECT_EQ(ReadBytes(path.data()), ReadBytes(kFixture));
  EXPECT_EQ(document->GetVersion(), 7u);
}

TEST(WorkedExample, TheFormatDescriptionShowsWhatTheLibraryWrites) {
  const std::string shown = ExampleInTheDocs();
  ASSERT_FALSE(shown.empty()) << kFormatDocs << " no longer shows the example";
  EXPECT_EQ(shown, ReadBytes(kFixture));
}

TEST(WorkedExample, ReadGivesTheDescribedDocument) {
  OwnedDocument document;
  std::vector<char> path = Chars(kFixture);
  ASSERT_EQ(document->Read(path.data(), false), EQV_RM_Success);

  std::vector<FactoryValues> expected = WorkedExample();
  // An empty subseries name comes back as the text written in its place;
  // library part paths pass through the platform's path delimiters.
  expected[0].parts[1].subseries = "NoSeries";
  expected[1].parts[0].subseries = "NoSeries";
  expected[0].parts[0].generic_path = Fixed(expected[0].parts[0].generic_path);
  expected[0].parts[1].path = Fixed(expected[0].parts[1].path);
  EXPECT_EQ(Snapshot(*document), expected);
  EXPECT_EQ(document->GetVersion(), 7u);
  EXPECT_EQ(document->GetNumOfFactoryParts(), 2);
}

TEST(WorkedExample, ReadThenWriteGivesTheSameLinesWithTheNextVersion) {
  TempDir dir;
  OwnedDocument document;
  std::vector<char> fixture = Chars(kFixture);
  ASSERT_EQ(document->Read(fixture.data(), false), EQV_RM_Success);
  std::vector<char> path = Chars(dir.File("again.map"));
  ASSERT_TRUE(document->Write(path.data(), false, false));

  std::string expected = ReadBytes(kFixture);
  expected.replace(expected.find("Version: 7"), 10, "Version: 8");
  for (const char* library_path : {"C:\\lib\\gen\\cap100n", "C:\\lib\\parts\\capb"}) {
    expected.replace(expected.find(library_path), std::string(library_path).size(),
                     Fixed(library_path));
  }
  EXPECT_EQ(ReadBytes(path.data()), expected);
}

}  // namespace
}  // namespace mapfile_test
