// varez key new and varez key list: a new key file is private, a new key is
// random and works, --first makes it the write key, and no command prints
// key bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using KeyFileCommandsTest = ToolTest;

// The hexadecimal keys of a key file's lines.
std::vector<std::string> KeysIn(const std::string& text) {
  std::vector<std::string> keys;
  std::istringstream lines(text);
  for (std::string name, key; lines >> name >> key;) keys.push_back(key);
  return keys;
}

TEST_F(KeyFileCommandsTest, NewKeysAreRandomPrivateAndWork) {
  namespace fs = std::filesystem;
  const std::string keys = PathOf("my.keys");
  const ProcessResult first = VarezOk({"key", "new", "alpha", "--key-file", keys});
  const std::string alphaId = VarezOk({"keyid", "alpha"}).out.substr(0, 64);
  EXPECT_EQ(first.out, keys + ": added key alpha (id " + alphaId + "), the write key\n");
  // Private by permission bits on POSIX; on Windows by the access rules of
  // the user's folders, which the tool leaves as they are.
  if (!OnWindows()) {
    EXPECT_EQ(fs::status(keys).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
  }
  VarezOk({"key", "new", "beta", "--key-file", keys});
  VarezOk({"key", "new", "gamma", "--first", "--key-file", keys});

  const std::vector<std::string> bytes = KeysIn(ReadFile("my.keys"));
  ASSERT_EQ(bytes.size(), 3u);
  EXPECT_NE(bytes[0], bytes[1]);
  EXPECT_NE(bytes[1], bytes[2]);
  for (const std::string& key : bytes)
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);

  const ProcessResult listed = VarezOk({"key", "list", "--key-file", keys});
  EXPECT_EQ(listed.out, "gamma  " + VarezOk({"keyid", "gamma"}).out.substr(0, 64) +
                            "  (write key)\nalpha  " + alphaId + "\nbeta  " +
                            VarezOk({"keyid", "beta"}).out.substr(0, 64) + "\n");

  // The new write key encrypts, and the file reads back.
  const std::string map = CopyExample();
  const ProcessResult encrypted = VarezOk({"encrypt", map}, keys);
  EXPECT_NE(encrypted.out.find("encrypted with key gamma"), std::string::npos) << encrypted.out;
  EXPECT_EQ(VarezOk({"decrypt", map, "-o", "-"}, keys).out, ExampleText());

  for (const ProcessResult& result : {first, listed, encrypted}) {
    for (const std::string& key : bytes) {
      EXPECT_EQ(result.out.find(key), std::string::npos);
      EXPECT_EQ(result.err.find(key), std::string::npos);
    }
  }
}

TEST_F(KeyFileCommandsTest, WhatCannotBeAKeyIsRefused) {
  const std::string keys = PathOf("my.keys");
  VarezOk({"key", "new", "alpha", "--key-file", keys});
  const std::string before = ReadFile("my.keys");
  const ProcessResult twice = Varez({"key", "new", "alpha", "--key-file", keys});
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.err.find("has a key alpha already; nothing written"), std::string::npos)
      << twice.err;
  // The name is judged as a name, before any key line is made of it.
  const std::pair<const char*, const char*> names[] = {
      {"two words", "a key name cannot hold a blank"},
      {"tab\tbetween", "a key name cannot hold a blank"},
      {"colon:", "a key name cannot end with a colon"},
      {"#comment", "a key name cannot begin with '#', which starts a comment"},
      {"bell\a", "a key name cannot hold control characters"},
      {"", "a key name cannot be empty"},
  };
  for (const auto& [name, reason] : names) {
    SCOPED_TRACE(name);
    const ProcessResult refused = Varez({"key", "new", name, "--key-file", keys});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err.rfind("varez: key new: '", 0), 0u) << refused.err;
    EXPECT_NE(
        refused.err.find(std::string("': ") + reason + "; a key name may hold any characters"),
        std::string::npos)
        << refused.err;
  }
  EXPECT_EQ(ReadFile("my.keys"), before);
  const ProcessResult nowhere = Varez({"key", "new", "beta"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("name the key file with --key-file PATH or VAREZ_KEY_FILE"),
            std::string::npos)
      << nowhere.err;
}

TEST_F(KeyFileCommandsTest, TheHelpSaysWhatTheCommandsTakeAndHowTheyEnd) {
  const std::string key = VarezOk({"help", "key"}).out;
  EXPECT_NE(key.find("Usage: varez key new [--first] [--key-file PATH] NAME\n"
                     "   or: varez key list [--key-file PATH]\n"),
            std::string::npos)
      << key;
  // key new writes a key file, not a mapping file: no "no such part", and the
  // status of a key added whose report could not be printed.
  const std::string added = VarezOk({"key", "new", "--help"}).out;
  const std::string statuses = added.substr(added.find("Exit status:"));
  EXPECT_EQ(statuses.find("part"), std::string::npos) << statuses;
  for (const char* status : {"  0  the key was added", "holds NAME already", "  2  usage error",
                             "  3  the key was added, but"}) {
    EXPECT_NE(statuses.find(status), std::string::npos) << statuses;
  }
}

}  // namespace
}  // namespace varez_test
