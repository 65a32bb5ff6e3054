#include "reference_crypto.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "reference_primitives.h"

namespace varez_fuzz {
namespace {

// The prefix as docs/encrypted-container.md writes it down.
const char kPrefixText[] = "VAREZ mapping file key identifier v1";

std::string Sha256(const std::string& data) { return ReferenceSha256(data); }

// PKCS#7, by hand: 1 to 16 bytes of their own count.
std::string Padded(const std::string& plain) {
  const std::size_t pad = 16 - plain.size() % 16;
  return plain + std::string(pad, static_cast<char>(pad));
}

}  // namespace

std::string ReferenceKeyId(const std::string& name) {
  std::string message(kPrefixText);
  message.resize(64, '\0');
  message += name;
  message += '\0';
  return Sha256(Sha256(message));
}

std::optional<std::string> ReferenceDecrypt(const std::string& cipher, const std::string& key,
                                            const std::string& iv) {
  if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
  std::string plain = ReferenceCbc(false, cipher, key, iv);
  const unsigned char pad = static_cast<unsigned char>(plain.back());
  if (pad < 1 || pad > 16) return std::nullopt;
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
    if (static_cast<unsigned char>(plain[i]) != pad) return std::nullopt;
  }
  plain.resize(plain.size() - pad);
  return plain;
}

std::string ReferenceContainer(const std::string& plain, const std::string& name,
                               const std::string& key, const std::string& iv) {
  return kHeader + ReferenceKeyId(name) + iv + ReferenceCbc(true, Padded(plain), key, iv);
}

namespace {

// Seven of the eight header bytes in place: a header with one byte changed.
bool OneHeaderByteChanged(const std::string& bytes) {
  if (bytes.size() < 8) return false;
  int same = 0;
  for (std::size_t i = 0; i < 8; ++i) same += bytes[i] == kHeader[i];
  return same == 7;
}

// Mapping text as a writer writes it: no control byte but tab, CR and LF,
// and a first line (behind one byte order mark) whose first word, behind
// the white space the reader skips there (blanks, tabs, carriage returns),
// is a tag.
bool IsWrittenMappingText(const std::string& text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f) return false;
  }
  if (text.empty()) return true;
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
  const std::size_t end = text.find_first_of(" \t\r\n", at);
  const std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  for (const char* tag :
       {"Version:", "FPT:", "FPH:", "ALT_CELL:", "ALT:", "QVP:", "QVP1:", "QVP2:", "VND:"}) {
    if (word == tag) return true;
  }
  return false;
}

}  // namespace

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;  // (name, key bytes)

ContainerVerdict Open(const std::string& bytes, const Keys& keys) {
  ContainerVerdict verdict;
  if (bytes.compare(0, 8, kHeader) != 0 || bytes.size() < 8) {
    if (OneHeaderByteChanged(bytes)) {
      verdict.kind = ContainerVerdict::kDamaged;
      return verdict;
    }
    verdict.text = DropCarriageReturns(bytes);
    return verdict;
  }
  if (bytes.size() < 56) {
    verdict.kind = ContainerVerdict::kDamaged;
    return verdict;
  }
  const std::string id = bytes.substr(8, 32);
  const std::string* key = nullptr;
  for (const auto& [name, bytes_of_key] : keys) {
    if (key == nullptr && id == ReferenceKeyId(name)) key = &bytes_of_key;
  }
  if (key == nullptr) {
    verdict.kind = ContainerVerdict::kNoKey;
    return verdict;
  }
  const std::optional<std::string> plain =
      ReferenceDecrypt(bytes.substr(56), *key, bytes.substr(40, 16));
  if (!plain || !IsWrittenMappingText(*plain)) {
    verdict.kind = ContainerVerdict::kDamaged;
    return verdict;
  }
  verdict.text = DropCarriageReturns(*plain);
  return verdict;
}

}  // namespace

ContainerVerdict ReferenceOpen(const std::string& bytes, const std::string& first_name,
                               const std::string& first_key, const std::string& second_name,
                               const std::string& second_key) {
  Keys keys = {{first_name, first_key}};
  if (!second_name.empty()) keys.emplace_back(second_name, second_key);
  return Open(bytes, keys);
}

ContainerVerdict ReferenceOpenWithoutKeys(const std::string& bytes) { return Open(bytes, {}); }

}  // namespace varez_fuzz
