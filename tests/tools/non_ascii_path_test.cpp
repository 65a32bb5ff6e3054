// The tool on files whose names hold letters outside any one code page,
// spaces and characters that shells and cmd.exe take as syntax: it reads,
// changes, encrypts and edits exactly the file named, with a key file whose
// name is as foreign, on Windows (arguments, environment and files through
// the wide API) as elsewhere.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "child_process.h"
#include "tool_fixture.h"

namespace varez_test {
namespace {

// "Bauteile-Ω" in UTF-8.
const char kDirectory[] = "Bauteile-\xCE\xA9";

class NonAsciiPathTest : public ToolTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NonAsciiPathTest, CheckSelectEncryptAndEditWorkOnTheFileNamed) {
  ASSERT_TRUE(MakeDirectory(PathOf(kDirectory)));
  const std::string name = GetParam();
  const std::string relative = std::string(kDirectory) + "/" + name;
  const std::string map = CopyExample(relative);
  // The key file too, named through VAREZ_KEY_FILE: "Schlüssel-Ω.keys".
  const std::string keys =
      KeyFile("Schl\xC3\xBCssel-\xCE\xA9.keys", {std::string("alpha ") + kAlphaHex});

  const ProcessResult checked = VarezOk({"check", map});
  EXPECT_EQ(checked.out.rfind(map + ": read without errors\n", 0), 0u) << checked.out;

  EXPECT_EQ(VarezOk({"select", map, "DIODE_1", "DIODE_1_STD"}).out,
            map + ": selected \"DIODE_1_STD\" for \"DIODE_1\" (version 8, plain text)\n");
  EXPECT_NE(VarezOk({"show", map}).out.find("\n  * \"DIODE_1_STD\""), std::string::npos);

  VarezOk({"encrypt", map}, keys);
  EXPECT_TRUE(LooksEncrypted(ReadFile(relative)));

  // The editor is a program that gets the file's name as its one argument:
  // nothing in the name may split it, expand it or start anything else.
  const ProcessResult edited =
      VarezWith({"edit", map}, {{"VISUAL", ChildCommand("vendor-editor")}}, keys);
  EXPECT_EQ(edited.status, 0) << edited.err;
  EXPECT_TRUE(LooksEncrypted(ReadFile(relative)));
  EXPECT_NE(VarezOk({"show", map}, keys).out.find("vendor \"K13\""), std::string::npos);

  // A key added to that key file, named by the variable alone.
  EXPECT_EQ(VarezOk({"key", "new", "beta"}, keys).status, 0);
  EXPECT_NE(ReadBytes(keys).find("\nbeta "), std::string::npos) << ReadBytes(keys);
  EXPECT_EQ(VarezOk({"show", map}, keys).status, 0) << "alpha still reads it";

  // The one file, under its own name; nothing beside it.
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(PathOf(kDirectory)))) {
    left.insert(Utf8(entry.path().filename()));
  }
  EXPECT_EQ(left, std::set<std::string>{name});
  EXPECT_EQ(Files(), std::set<std::string>{kDirectory});
}

INSTANTIATE_TEST_SUITE_P(Names, NonAsciiPathTest,
                         // "Übersicht.map"; then a name with a space, cmd.exe's variable and
                         // command syntax and a shell's quote.
                         ::testing::Values("\xC3\x9C"
                                           "bersicht.map",
                                           "\xC3\x9C"
                                           "bersicht %OS% & Co's ^1.map"));

}  // namespace
}  // namespace varez_test
