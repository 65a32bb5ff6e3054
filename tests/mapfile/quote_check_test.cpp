// Whether a mapping file's values are in quotes.
#include "mapfile/quote_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapfile_support.h"

namespace mapfile_test {
namespace {

TEST(QuoteCheck, JudgesTheFirstLineThatIsNoVersionRecord) {
  struct Case {
    std::string text;
    EQV_RM_RetVal expected;
  };
  const Case cases[] = {
      {"", EQV_RM_Failure},
      {"Version: 7\n\n\n", EQV_RM_Failure},
      {"Version: 7\n\nVersion: 8\n", EQV_RM_Failure},
      {"Version: 7\n\nFPT: \"A\" \n", EQV_RM_Success},
      {"FPT:    \"A\"\n", EQV_RM_Success},
      {"  ALT_CELL: \"\"", EQV_RM_Success},
      {"FPT: A\nFPT: \"B\"\n", EQV_RM_NoQuotes},
      {"FPT:\n", EQV_RM_NoQuotes},
      {"FPT:   \n", EQV_RM_NoQuotes},
      {"FPT:\t\"A\"\n", EQV_RM_NoQuotes},  // only blanks are passed over
      {"   \nFPT: \"A\"\n", EQV_RM_NoQuotes},
      {"Version:7\nFPT: \"A\"\n", EQV_RM_NoQuotes},  // no version record
      {"anything \"x\"\n", EQV_RM_Success},
      // A byte order mark before the text is skipped, as the reader does.
      {"\xEF\xBB\xBFVersion: 7\n\nFPT: A\n", EQV_RM_NoQuotes},
      {"\xEF\xBB\xBFVersion: 7\n\n", EQV_RM_Failure},
      // Lines of any length are judged like short ones.
      {"REMARK: " + std::string(600, 'r') + "\nFPT: \"A\"\n", EQV_RM_NoQuotes},
      {"FPH: \"" + std::string(600, 'p') + "\"\n", EQV_RM_Success},
      {"Version: " + std::string(600, '9') + "\nFPT: \"A\"\n", EQV_RM_Success},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(varez::mapfile::CheckQuotesInText(c.text), c.expected) << c.text.substr(0, 40);
  }
}

TEST(QuoteCheck, MissingFileFails) {
  TempDir dir;
  VAREZ document;
  std::vector<char> path = Chars(dir.File("missing.map"));
  EXPECT_EQ(document.DoesQvmContainQuotes(path.data(), false), EQV_RM_Failure);
}

TEST(QuoteCheck, WrittenFilesAreQuotedAndStayAsTheyWere) {
  TempDir dir;
  TestKey key(dir);
  for (bool encrypted : {false, true}) {
    OwnedDocument document;
    FactoryValues factory;
    factory.name = "A";
    factory.parts.push_back(LibPartValues{"a", "", false, false, false, "", "", ""});
    document.Add(factory);
    std::vector<char> path = Chars(dir.File(encrypted ? "e.map" : "p.map"));
    ASSERT_TRUE(document->Write(path.data(), false, encrypted));
    const std::string before = ReadBytes(path.data());
    EXPECT_EQ(document->DoesQvmContainQuotes(path.data(), encrypted), EQV_RM_Success);
    EXPECT_EQ(ReadBytes(path.data()), before);
  }
  // A document without factory parts gives nothing to judge.
  VAREZ empty;
  std::vector<char> path = Chars(dir.File("empty.map"));
  ASSERT_TRUE(empty.Write(path.data(), false, false));
  EXPECT_EQ(empty.DoesQvmContainQuotes(path.data(), false), EQV_RM_Failure);
}

}  // namespace
}  // namespace mapfile_test
