// Pieces of the stream tests on top of the shared test helpers: the keys of
// the tests, key tables, the process's key configuration, and a text written
// through QV_OpenFile.
#ifndef VAREZ_TESTS_STREAMS_STREAM_SUPPORT_H
#define VAREZ_TESTS_STREAMS_STREAM_SUPPORT_H

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "varez/keytable.h"
#include "varez/outside/rirarav.h"

namespace streams_test {

using varez_test::Chars;
using varez_test::Exists;
using varez_test::FromHex;
using varez_test::HaveOpenssl;
using varez_test::kKeyHex;
using varez_test::OpensslCheckRecord;
using varez_test::OpensslDecrypt;
using varez_test::OpensslEncrypt;
using varez_test::OpensslKeyId;
using varez_test::ReadBytes;
using varez_test::Run;
using varez_test::TempDir;
using varez_test::ToHex;
using varez_test::WriteBytes;

// Keys used throughout the tests: kKeyName with the shared kKeyHex, and a
// second one.
inline const char kKeyName[] = "test-key";
inline const char kOtherName[] = "other-key";
inline const char kOtherHex[] = "f0e1d2c3b4a5968778695a4b3c2d1e0f";

// (name, hex) pairs of keys.
using Entries = std::vector<std::pair<std::string, std::string>>;

// A table of entries, numbered from 1.
roz_keytable Table(const Entries& entries);

// Configures the process's keys as the table of `entries` (the first one
// writes) and goes back to no keys at the end.
class ConfiguredKeys {
 public:
  explicit ConfiguredKeys(const Entries& entries = Entries{{kKeyName, kKeyHex}});
  ConfiguredKeys(const ConfiguredKeys&) = delete;
  ConfiguredKeys& operator=(const ConfiguredKeys&) = delete;
  ~ConfiguredKeys();
};

// No keys: VAREZ_KEY_FILE empty and nothing configured by the host; also on
// destruction.
class NoKeys {
 public:
  NoKeys();
  NoKeys(const NoKeys&) = delete;
  NoKeys& operator=(const NoKeys&) = delete;
  ~NoKeys();
};

// Writes `text` to `path` through an roz_oefstream: QV_OpenFile for writing
// (`encrypted` as its flag), the text inserted, QV_CloseFile. Returns the
// failure of QV_OpenFile when it fails (nothing is written then), otherwise
// the result of QV_CloseFile.
EQV_File_RetVal Write(const std::string& path, const std::string& text, bool encrypted);

}  // namespace streams_test

#endif  // VAREZ_TESTS_STREAMS_STREAM_SUPPORT_H
