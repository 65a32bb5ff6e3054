#include "streams/keys/key_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/hex.h"
#include "platform/crypto.h"
#include "platform/env.h"
#include "streams/container_format.h"

namespace varez::streams::keys {
namespace {

constexpr std::size_t kKeyDigits = 2 * container::kKeySize;
// A key file holds a few lines; anything larger is no key file.
constexpr std::size_t kMaxKeyFileSize = std::size_t{1} << 20;

// Only spaces and tabs separate the words of a line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

std::string ByteName(unsigned char byte) {
  if (byte == '\r') return "a carriage return (one may only end the line)";
  std::string name = "control byte 0x";
  base::AppendHex(&byte, 1, &name);
  return name;
}

std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseKey(std::string_view digits, std::vector<unsigned char>* key) {
  if (digits.size() != kKeyDigits) return false;
  key->assign(container::kKeySize, 0);
  for (std::size_t i = 0; i < kKeyDigits; ++i) {
    const int value = HexValue(digits[i]);
    if (value < 0) {
      platform::SecureWipe(key->data(), key->size());
      return false;
    }
    (*key)[i / 2] = static_cast<unsigned char>((*key)[i / 2] << 4 | value);
  }
  return true;
}

// The reason a key line (its final carriage return dropped) is malformed,
// or empty when it is a good one (then *name and *key are filled).
std::string ParseKeyLine(std::string_view line, const std::vector<std::string_view>& words,
                         std::string* name, std::vector<unsigned char>* key) {
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte) && byte != '\t') {
      return "the line holds " + ByteName(byte) +
             "; only spaces and tabs separate a name and its key";
    }
  }
  if (words.size() == 1) return "a key name must be followed by its 32 hexadecimal digits";
  if (words.size() > 2) return "a key line holds a name and a key, nothing more";
  if (words[0].back() == ':') {
    return "the key name ends with a colon: write the name, blanks and the key, without a colon";
  }
  if (!ParseKey(words[1], key)) return "the key must be exactly 32 hexadecimal digits";
  name->assign(words[0]);
  return std::string();
}

void WipeTable(roz_keytable* table) {
  for (std::vector<unsigned char>& key : table->keys) platform::SecureWipe(key.data(), key.size());
  table->names.clear();
  table->numbers.clear();
  table->keys.clear();
}

// Reads the whole file; its text is wiped by the caller. The platform reads
// it into a string of the file's size, so no stray copies of key text are
// left behind in memory that grew and was let go.
bool ReadText(const std::string& path, std::string* text, std::string* error) {
  platform::FileError failure;
  if (!platform::CurrentEnv().ReadFile(path, kMaxKeyFileSize, text, &failure)) {
    *error = path + ": cannot be read: " + failure.reason;
    return false;
  }
  return true;
}

}  // namespace

bool ParseKeyFile(std::string_view text, roz_keytable* table, unsigned* line, std::string* reason) {
  WipeTable(table);
  unsigned number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    ++number;
    start = end + 1;
    // A line may end with a carriage return, as a Windows editor writes it.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    std::string problem;
    if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      // Editors drop a mark at the start of a file when asked to; one on a
      // later line is where two files were joined, and stays until removed.
      problem = number == 1 ? "the line begins with a UTF-8 byte order mark: save the key file "
                              "without one"
                            : "the line begins with a UTF-8 byte order mark, as where two files "
                              "were joined: remove the mark";
    }
    const std::vector<std::string_view> words = SplitWords(content);
    if (problem.empty() && (words.empty() || words[0][0] == '#')) continue;
    std::string name;
    std::vector<unsigned char> key;
    if (problem.empty()) problem = ParseKeyLine(content, words, &name, &key);
    if (!problem.empty()) {
      WipeTable(table);
      *line = number;
      *reason = problem;
      return false;
    }
    table->names.push_back(name);
    table->numbers.push_back(static_cast<int32_t>(number));
    table->keys.push_back(key);
    platform::SecureWipe(key.data(), key.size());
  }
  return true;
}

bool LoadKeyFile(const std::string& path, roz_keytable* table, std::string* error) {
  WipeTable(table);
  std::string text;
  if (!ReadText(path, &text, error)) {
    platform::SecureWipe(text.data(), text.size());
    return false;
  }
  unsigned line = 0;
  std::string reason;
  const bool parsed = ParseKeyFile(text, table, &line, &reason);
  platform::SecureWipe(text.data(), text.size());
  if (!parsed) {
    *error = path + ":" + std::to_string(line) + ": " + reason;
    return false;
  }
  if (table->names.empty()) {
    *error = path + ": holds no key";
    return false;
  }
  return true;
}

}  // namespace varez::streams::keys
