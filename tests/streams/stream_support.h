// Shared pieces of the stream tests: a scratch directory, whole-file reads
// and writes, hex, the openssl command line, and a known key.
#ifndef VAREZ_TESTS_STREAMS_STREAM_SUPPORT_H
#define VAREZ_TESTS_STREAMS_STREAM_SUPPORT_H

#include <string>
#include <vector>

#include "varez/keytable.h"

namespace streams_test {

// A fresh directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names of the directory's entries (without . and ..), sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// A writable copy of a string for the char* interfaces.
std::vector<char> Chars(const std::string& text);

std::string ToHex(const std::string& bytes);
std::string FromHex(const std::string& hex);

// Runs a shell command; its standard output in *output, its exit status as
// the result (-1 when it could not run).
int Run(const std::string& command, std::string* output);
bool HaveOpenssl();

// AES-128-CBC with PKCS#7 padding through the openssl command line.
std::string OpensslDecrypt(const std::string& cipher, const std::string& key_hex,
                           const std::string& iv_hex);
std::string OpensslEncrypt(const std::string& plain, const std::string& key_hex,
                           const std::string& iv_hex);

// The 32-byte key identifier of `name`, hashed by the openssl command line
// from the prefix as the container's documentation gives it.
std::string OpensslKeyId(const std::string& name);

// Keys used throughout the tests.
inline const char kKeyName[] = "test-key";
inline const char kKeyHex[] = "000102030405060708090a0b0c0d0e0f";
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

}  // namespace streams_test

#endif  // VAREZ_TESTS_STREAMS_STREAM_SUPPORT_H
