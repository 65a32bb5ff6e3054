// Standard streams and pipes, through a real shell: every reading command
// reads its input once ("-", /dev/stdin, a process substitution), every
// command that makes a new file writes it to standard output with -o -, a
// pipe is never changed in place, and a report that cannot be printed after
// the file was changed says so with its own exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "portable.h"
#include "tool_fixture.h"

namespace varez_test {
namespace {

class StreamsTest : public ToolTest {
 protected:
  void SetUp() override {
    if (OnWindows()) {
      GTEST_SKIP() << "these checks use bash, /dev/stdin, /dev/full, FIFOs and process "
                      "substitution; StandardStreamsTest checks the streams on Windows";
    }
    ToolTest::SetUp();
  }
};

// The standard streams without a shell, so on every platform: they carry a
// file's bytes unchanged (no text mode in between).
using StandardStreamsTest = ToolTest;

std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n')); }

TEST_F(StreamsTest, APipeIsReadOnceLikeAFile) {
  const std::string keys = AlphaKeys();
  CopyExample();
  VarezOk({"encrypt", PathOf("board.map"), "-o", PathOf("enc.map")}, keys);
  const std::string shown = WithoutFirstLine(VarezOk({"show", PathOf("board.map")}).out);
  const char* scripts[] = {
      "cat board.map | \"$VAREZ\" show -",
      "cat enc.map | \"$VAREZ\" show -",
      "cat enc.map | \"$VAREZ\" show /dev/stdin",
      "\"$VAREZ\" show <(cat enc.map)",
      "\"$VAREZ\" show - < enc.map",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    const ProcessResult result = Shell(script, keys);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(WithoutFirstLine(result.out), shown);
  }
  const ProcessResult checked = Shell("cat enc.map | \"$VAREZ\" check -", keys);
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_NE(checked.out.find("standard input: read without errors\n"), std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("  factory parts: 2\n"), std::string::npos) << checked.out;
  // The private copy of what came through the pipe is gone.
  EXPECT_EQ(Files(), (std::set<std::string>{"board.map", "enc.map"}));
}

TEST_F(StreamsTest, NewFilesGoToStandardOutputOrAPipe) {
  const std::string keys = AlphaKeys();
  CopyExample();
  const std::string scripts[] = {
      "\"$VAREZ\" encrypt board.map -o - > out.map",
      "\"$VAREZ\" encrypt board.map -o /dev/stdout | cat > out.map",
      "cat board.map | \"$VAREZ\" encrypt - -o - | cat > out.map",
      "\"$VAREZ\" show board.map --json | \"$VAREZ\" import - -o - > out.map",
      "\"$VAREZ\" show board.map --json | \"$VAREZ\" import --encrypt - -o >(cat > out.map); wait",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    std::filesystem::remove(PathOf("out.map"));
    const ProcessResult result = Shell(script, keys);
    EXPECT_EQ(result.status, 0) << result.err;
    // The report goes to standard error, and, being no error, without the
    // "varez: " that error lines begin with.
    EXPECT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find("varez: "), std::string::npos) << result.err;
    EXPECT_EQ(VarezOk({"show", PathOf("out.map"), "--json"}, keys).out,
              VarezOk({"show", PathOf("board.map"), "--json"}).out);
    // No file named "-", no scratch file left.
    EXPECT_EQ(Files(), (std::set<std::string>{"board.map", "out.map"}));
  }
  VarezOk({"encrypt", PathOf("board.map"), "-o", PathOf("enc.map")}, keys);
  for (const char* script : {"\"$VAREZ\" decrypt enc.map -o - > out.map",
                             "\"$VAREZ\" decrypt enc.map -o /dev/stdout | cat > out.map"}) {
    SCOPED_TRACE(script);
    const ProcessResult result = Shell(script, keys);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile("out.map"), ExampleText());
  }
}

TEST_F(StreamsTest, APipeIsNeverChangedInPlace) {
  const std::string keys = AlphaKeys();
  CopyExample();
  ASSERT_EQ(Run("mkfifo", {PathOf("fifo.map")}).status, 0);
  const char* scripts[] = {
      "cat board.map | \"$VAREZ\" select - DIODE_1 DIODE_1_STD",
      "cat board.map | \"$VAREZ\" select /dev/stdin DIODE_1 DIODE_1_STD",
      "cat board.map | \"$VAREZ\" encrypt -",
      // Nobody writes to the FIFO: the tool must refuse it without opening it.
      "\"$VAREZ\" encrypt fifo.map",
      "\"$VAREZ\" select fifo.map DIODE_1 DIODE_1_STD",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    const ProcessResult result = Shell(script, keys);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("cannot be changed in place"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile("board.map"), ExampleText());
  }
}

TEST_F(StreamsTest, AReportThatCannotBePrintedAfterTheChangeSaysTheChangeWasMade) {
  const std::string keys = AlphaKeys();
  struct Case {
    const char* script;
    const char* changed;  // what the file holds afterwards
  };
  const Case cases[] = {
      {"\"$VAREZ\" select board.map DIODE_1 DIODE_1_STD > /dev/full",
       "DIODE_1_STD\" \"NoSeries\" T"},
      {"\"$VAREZ\" select board.map DIODE_1 DIODE_1_STD >&-", "DIODE_1_STD\" \"NoSeries\" T"},
      {"\"$VAREZ\" encrypt board.map > /dev/full", "\x01"},
      {"\"$VAREZ\" show board.map --json > j && \"$VAREZ\" import j -o board.map > /dev/full",
       "Version: 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    CopyExample();
    const ProcessResult result = Shell(c.script, keys);
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_NE(result.err.find("varez: the change was made: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("varez: then the report could not be printed: cannot write to "
                              "standard output: "),
              std::string::npos)
        << result.err;
    EXPECT_NE(ReadFile("board.map").find(c.changed), std::string::npos);
  }
  // Nothing changed, nothing printed: a plain failure.
  CopyExample();
  const ProcessResult show = Shell("\"$VAREZ\" show board.map > /dev/full");
  EXPECT_EQ(show.status, 1);
  EXPECT_NE(show.err.find("varez: cannot write to standard output: No space left"),
            std::string::npos)
      << show.err;
}

TEST_F(StandardStreamsTest, FileBytesPassThroughUnchanged) {
  const std::string keys = AlphaKeys();
  CopyExample();
  // A container with a Ctrl-Z byte, where a text-mode read would stop.
  std::string container;
  for (int attempt = 0; attempt < 8 && container.find('\x1a') == std::string::npos; ++attempt) {
    std::filesystem::remove(FsPath(PathOf("enc.map")));
    VarezOk({"encrypt", PathOf("board.map"), "-o", PathOf("enc.map")}, keys);
    container = ReadFile("enc.map");
  }
  ASSERT_NE(container.find('\x1a'), std::string::npos);
  const std::string shown = WithoutFirstLine(VarezOk({"show", PathOf("board.map")}).out);

  const ProcessResult read = Varez({"show", "-"}, keys, container);
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(WithoutFirstLine(read.out), shown);

  ProcessOptions options;
  options.env["VAREZ_KEY_FILE"] = keys;
  options.scratchDir = work();
  options.stdoutPath = PathOf("out.map");
  ProcessResult written =
      RunProcess(VAREZ_TOOL, {"decrypt", PathOf("enc.map"), "-o", "-"}, options);
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(ReadFile("out.map"), ExampleText());

  options.input = ExampleText();
  written = RunProcess(VAREZ_TOOL, {"encrypt", "-", "-o", "-"}, options);
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(LooksEncrypted(ReadFile("out.map")));
  EXPECT_EQ(WithoutFirstLine(VarezOk({"show", PathOf("out.map")}, keys).out), shown);
}

}  // namespace
}  // namespace varez_test
