#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "portable.h"

namespace varez_test {
namespace {

// The identifier prefix as docs/encrypted-container.md writes it down, typed
// in again here so that a change on either side shows.
const char kPrefixHex[] =
    "564152455a206d617070696e672066696c65206b6579206964656e7469666965"
    "7220763100000000000000000000000000000000000000000000000000000000";

// The label of the integrity record's key, as the documentation writes it.
const char kCheckKeyLabelHex[] =
    "564152455a206d617070696e672066696c6520636865636b207265636f726420"
    "6b65792076310000000000000000000000000000000000000000000000000000";

std::string OpensslCipher(const char* direction, const std::string& input,
                          const std::string& key_hex, const std::string& iv_hex) {
  std::string output;
  // The key and IV become part of the shell command unquoted, so they must be plain hex digits;
  // the input travels separately.
  const int status = RunShell(
      "openssl enc " + std::string(direction) + " -aes-128-cbc -K " + key_hex + " -iv " + iv_hex,
      input, &output);
  if (status != 0) throw std::runtime_error("openssl enc failed");
  return output;
}

}  // namespace

TempDir::TempDir() : TempDir(TempRoot()) {}

TempDir::TempDir(const std::string& parent) : path_(MakeUniqueDirectory(parent, "varez-test-")) {}

TempDir::~TempDir() { RemoveTree(path_); }

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : ListDirectory(path_)) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  std::ostringstream out;
  // An unopened file yields no characters, so a missing file and an empty one both give an empty
  // string; Exists tells them apart.
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // ASSERT_TRUE returns from this function only; the calling test runs on.
  ASSERT_TRUE(out.good()) << "could not write " << path;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(FsPath(path), error));
}

ScopedEnvironment::ScopedEnvironment(const std::string& name, const std::string& value)
    : name_(name) {
  if (const char* before = std::getenv(name.c_str())) before_ = before;
  SetEnvironment(name, value);
}

ScopedEnvironment::~ScopedEnvironment() { SetEnvironment(name_, before_); }

std::vector<char> Chars(const std::string& text) {
  std::vector<char> chars(text.begin(), text.end());
  chars.push_back('\0');
  return chars;
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    // 0xa7 gives 'a' then '7'; unsigned char keeps bytes from 0x80 up from becoming negative
    // indexes.
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // For "abc" only "ab" is read: at i = 2, 3 < 3 fails. Adding to i, not subtracting from size(),
  // avoids wraparound on an empty string.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

int Run(const std::string& command, std::string* output) { return RunShell(command, "", output); }

bool HaveOpenssl() {
  std::string ignored;
  return RunShell("openssl version", "", &ignored) == 0;
}

std::string OpensslDecrypt(const std::string& cipher, const std::string& key_hex,
                           const std::string& iv_hex) {
  return OpensslCipher("-d", cipher, key_hex, iv_hex);
}

std::string OpensslEncrypt(const std::string& plain, const std::string& key_hex,
                           const std::string& iv_hex) {
  return OpensslCipher("-e", plain, key_hex, iv_hex);
}

std::string OpensslKeyId(const std::string& name) {
  std::string output;
  // -binary makes the second digest hash the first one's 32 raw bytes, not printed text. The NUL
  // is built by count because a "\0" literal would append nothing.
  const int status = RunShell("openssl dgst -sha256 -binary | openssl dgst -sha256 -binary",
                              FromHex(kPrefixHex) + name + std::string(1, '\0'), &output);
  if (status != 0) throw std::runtime_error("openssl dgst failed");
  return output;
}

std::string OpensslCheckRecord(const std::string& text, const std::string& key_hex) {
  std::string check_key;
  if (RunShell("openssl dgst -sha256 -binary", FromHex(kCheckKeyLabelHex) + FromHex(key_hex),
               &check_key) != 0 ||
      check_key.size() != 32) {
    throw std::runtime_error("openssl dgst failed");
  }
  std::string mac;
  if (RunShell("openssl dgst -sha256 -binary -mac HMAC -macopt hexkey:" + ToHex(check_key), text,
               &mac) != 0 ||
      mac.size() != 32) {
    throw std::runtime_error("openssl dgst -mac HMAC failed");
  }
  return "CHK: " + ToHex(mac) + "\n";
}

}  // namespace varez_test
