// varez show and varez check on good files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "portable.h"
#include "tool_fixture.h"

namespace varez_test {
namespace {

using ShowCheckTest = ToolTest;

// The whole report is compared, spaces included, so a part in another order or a mark in the wrong
// column fails. A selected library part begins with "  * ", the others with four spaces, so the
// names line up.
TEST_F(ShowCheckTest, ShowListsFactoryPartsInFileOrderAndMarksTheSelectedParts) {
  const std::string map = CopyExample();
  const ProcessResult result = VarezOk({"show", map});
  // The reader turns library paths to this platform's delimiters; the factory
  // part's own path is kept as written.
  EXPECT_EQ(result.out, map +
                            ": version 7, 2 factory parts, 3 library parts\n"
                            "\"CAP_100N\" cell \"SMD0603\" path \"C:\\lib\\fp\\cap.fp\"\n"
                            "  * \"CAP_100N_A\" subseries \"X7R\" generic \"" +
                            NativeDelimiters("C:/lib/gen/cap100n") +
                            "\" vendor \"K12\"\n"
                            "    \"CAP_100N_B\" subseries \"NoSeries\" user path \"" +
                            NativeDelimiters("C:/lib/parts/capb") +
                            "\"\n"
                            "\"DIODE_1\" path \"C:\\lib\\fp\\diode.fp\" (nothing selected)\n"
                            "    \"DIODE_1_STD\" subseries \"NoSeries\" obsolete\n");
  // VarezOk looks only at the exit status; without this line a warning printed beside a good
  // report would pass unnoticed.
  EXPECT_EQ(result.err, "");
}

TEST_F(ShowCheckTest, ShowEscapesControlCharactersAndQuotesAsTheFileDoes) {
  // In the literal, \x1b ends at "[", which is no hex digit, and "tab\there" is a tab followed by
  // "here".
  const std::string map = WriteFile(
      "odd.map", "Version: 1\n\nFPT: \"ESC\x1b[2J\"\nQVP: \"tab\there\" \"say \"\"hi\"\"\" T\n");
  const ProcessResult result = VarezOk({"show", map});
  EXPECT_NE(result.out.find("\"ESC\\x1B[2J\""), std::string::npos) << result.out;
  // The tab comes out as the four visible characters \x09, while the quotes inside the value stay
  // doubled, as they stand in the file.
  EXPECT_NE(result.out.find("\"tab\\x09here\" subseries \"say \"\"hi\"\"\""), std::string::npos)
      << result.out;
  // The raw ESC byte must be absent everywhere, not just replaced in the one place searched above.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

// The input literals are split after \x9b because the "2" that follows is a hex digit and would
// otherwise be read as part of the escape.
TEST_F(ShowCheckTest, ShowEscapesC1ControlsAsBytesAndAsCharacters) {
  // 0x9B is CSI to a terminal in an 8-bit mode, U+009B (C2 9B) to one in
  // UTF-8; both would start an escape sequence. U+00E9 and U+20AC (E2 82 AC,
  // whose last bytes lie in 0x80-0x9F) are letters and stay.
  const std::string map = WriteFile("c1.map",
                                    "Version: 1\n\nFPT: \"A\x9b"
                                    "2J\"\nQVP: \"B\xc2\x9b"
                                    "2J\xc2\x85\" \"\xc3\xa9\xe2\x82\xac\" T\n");
  const ProcessResult result = VarezOk({"show", map});
  // The lone byte 9B gives one escape, while each two-byte character C2 9B and C2 85 gives two,
  // one for each of its bytes.
  EXPECT_NE(result.out.find("\"A\\x9B2J\""), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"B\\xC2\\x9B2J\\xC2\\x85\" subseries \"\xc3\xa9\xe2\x82\xac\""),
            std::string::npos)
      << result.out;
  // Searching for the bare byte works because neither letter contains 9B: they are C3 A9 and E2 82
  // AC. A search for the whole range 80-9F would wrongly hit the 82.
  EXPECT_EQ(result.out.find('\x9b'), std::string::npos);
  EXPECT_EQ(result.out.find("\xc2\x85"), std::string::npos);
}

// One run of check. A null text stands for the example file, the options go after the file name,
// and "MAP" inside the report stands for the file's path.
struct CheckCase {
  const char* title;
  const char* text;
  std::vector<std::string> options;
  const char* report;  // what follows the file's name
};

TEST_F(ShowCheckTest, CheckReportsWhatTheFileHolds) {
  const CheckCase cases[] = {
      {"worked example",
       nullptr,
       {},
       ": read without errors\n  form: plain text\n  version: 7\n  factory parts: 2\n"
       "  library parts: 3\n  values in quotes: yes\n"
       "  factory parts without a selected part: 1\n    \"DIODE_1\"\n"},
      {"no factory parts",
       "Version: 12\n\n",
       {},
       ": read without errors\n  form: plain text\n  version: 12\n  factory parts: 0\n"
       "  library parts: 0\n  values in quotes: cannot tell (no records)\n"
       "  factory parts without a selected part: 0\n"},
      // What the reader takes, but a strict check does not: with --lenient
      // it passes, named as a problem all the same.
      {"unquoted values, a block repeating a factory part",
       "Version: 3\n\nFPT: R1\nFPH: p\nQVP: R1_A NoSeries F F F\n\n"
       "FPT: R1\nQVP: R1_B NoSeries T F F\n\n",
       {"--lenient"},
       ":7: factory part \"R1\" is named again: its library parts join those of its first block\n"
       "MAP: read, with 1 problem that --lenient lets pass\n"
       "  form: plain text\n  version: 3\n  factory parts: 1\n  library parts: 2\n"
       "  values in quotes: no\n"
       "  blocks that repeat an earlier factory part: 1 (their library parts were joined)\n"
       "  factory parts without a selected part: 0\n"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string map = c.text == nullptr ? CopyExample() : WriteFile("c.map", c.text);
    std::vector<std::string> args{"check", map};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult result = VarezOk(args);
    std::string expected = map + c.report;
    // Each round puts the path in place of one "MAP" and searches again from the start. The path
    // itself must not contain "MAP" in capitals, or the loop would never end.
    for (std::size_t at; (at = expected.find("MAP")) != std::string::npos;) {
      expected.replace(at, 3, map);
    }
    EXPECT_EQ(result.out, expected);
  }
}

TEST_F(ShowCheckTest, CheckNamesTheKeyOfAnEncryptedFile) {
  const std::string map = CopyExample();
  const std::string keys = AlphaKeys();
  // This encrypts the file in place, so the check below needs the same key file to read it.
  VarezOk({"encrypt", map}, keys);
  const std::string id = VarezOk({"keyid", "alpha"}).out;
  const ProcessResult result = VarezOk({"check", map}, keys);
  // The last character of keyid's output is its newline, which is cut off. One character is enough
  // on Windows too, as Varez has already turned CR LF into LF.
  EXPECT_NE(result.out.find("  form: encrypted with key alpha (id " + id.substr(0, id.size() - 1) +
                            "), integrity verified\n"),
            std::string::npos)
      << result.out;
  // The count comes from the decrypted text, so it shows that check read the content and not just
  // the container's header.
  EXPECT_NE(result.out.find("  factory parts: 2\n"), std::string::npos);
}

TEST_F(ShowCheckTest, CheckOfAMissingFileNamesTheWholeTextAWriterThatDiedLeft) {
  // A writer killed while it replaced board.map left only its temporary
  // files: an older whole text, the newest whole one (encrypted), and one
  // cut short.
  const std::string map = PathOf("board.map");
  // The check runs need these keys as well: the newest whole text is encrypted, and its version
  // and part count appear in the expected message.
  const std::string keys = AlphaKeys();
  const std::string older = WriteFile("board.map.tmp-00000000000a", ExampleText());
  const std::string newest = CopyExample("board.map.tmp-00000000000b");
  VarezOk({"encrypt", newest}, keys);
  const std::string cut = WriteFile("board.map.tmp-00000000000c", ExampleText().substr(0, 200));
  const auto now = std::filesystem::file_time_type::clock::now();
  // The times are set by hand, as files written moments apart need not differ in time, and only
  // after the encryption, which rewrites one of them. The cut file gets the latest time, so
  // choosing simply the newest file would fail the first case.
  std::filesystem::last_write_time(FsPath(older), now - std::chrono::hours(2));
  std::filesystem::last_write_time(FsPath(newest), now - std::chrono::hours(1));
  std::filesystem::last_write_time(FsPath(cut), now);
  struct Case {
    const char* title;
    std::vector<std::string> gone;  // temporary files removed first
    std::string error;
  };
  // The order of the cases matters, because files removed for one stay removed for the next: the
  // first sees all three temporary files, the second only the cut one, the third none.
  const Case cases[] = {
      {"a whole text among others",
       {},
       "varez: " + map + ": no such file, but a writer that died while it replaced the file " +
           "left a whole mapping in " + newest + " (version 7, 2 factory parts); to restore " +
           "it, rename that file to " + map +
           " (2 other temporary files beside it: older or not whole)\n"},
      {"no whole text",
       {older, newest},
       "varez: " + map + ": no such file; the temporary file a writer left beside it holds no " +
           "whole mapping: " + cut + "\n"},
      {"no temporary file", {cut}, "varez: " + map + ": no such file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    for (const std::string& path : c.gone) std::filesystem::remove(FsPath(path));
    // Varez is used and not VarezOk, since every case must end with status 1.
    const ProcessResult result = Varez({"check", map}, keys);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.error);
  }
}

// The example is read without trouble here and only the output fails. The test calls RunProcess
// itself because Varez has no parameter for a failing standard output.
TEST_F(ShowCheckTest, AResultThatCannotBeDeliveredIsAFailure) {
  ProcessOptions options;
  options.scratchDir = work();
  options.stdoutFails = true;
  const ProcessResult result = RunProcess(VAREZ_TOOL, {"show", CopyExample()}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot write to standard output"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace varez_test
