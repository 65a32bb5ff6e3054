/*
 * Computes, for the fuzz targets to compare with, what the encrypted container should hold and
 * what opening it should give. Writing goes from ReferenceSealed, which puts the record behind the
 * text, to ReferenceContainer, which pads and encrypts. Reading goes through Open, which finds the
 * key by its identifier, decrypts, and then judges the plain text by its last line. Both
 * directions share the same line and first-word helpers, so they agree on what counts as a record.
 * No state is kept between calls.
 */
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

// The prefix and the label as docs/encrypted-container.md writes them down.
const char kPrefixText[] = "VAREZ mapping file key identifier v1";
const char kCheckLabelText[] = "VAREZ mapping file check record key v1";

std::string Sha256(const std::string& data) { return ReferenceSha256(data); }

// PKCS#7, by hand: 1 to 16 bytes of their own count.
std::string Padded(const std::string& plain) {
  // A plain text of whole blocks still gets a full block: 16 bytes gain 16, 17 bytes gain 15. The
  // last byte is therefore a count that ReferenceDecrypt can take off.
  const std::size_t pad = 16 - plain.size() % 16;
  return plain + std::string(pad, static_cast<char>(pad));
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// RFC 2104 over SHA-256, block size 64.
std::string Hmac(std::string key, const std::string& message) {
  if (key.size() > 64) key = Sha256(key);
  // The zero fill comes before the XOR, so that each pad takes up exactly one hash block.
  key.resize(64, '\0');
  std::string inner = key, outer = key;
  for (char& c : inner) c = static_cast<char>(c ^ 0x36);
  for (char& c : outer) c = static_cast<char>(c ^ 0x5c);
  return Sha256(outer + Sha256(inner + message));
}

// The lines of `text`, each without its line feed; a final line feed opens
// no further line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // Stepping past the line feed ends the loop when it was the last byte: "a\n" gives one line,
    // "\n\n" two empty ones.
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The first word of a line, behind the white space a stream skips.
std::string FirstWord(const std::string& line) {
  const char* space = " \t\n\v\f\r";
  const std::size_t from = line.find_first_not_of(space);
  if (from == std::string::npos) return std::string();
  const std::size_t to = line.find_first_of(space, from);
  return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Where the last line of `text` starts; npos for the empty text.
std::size_t LastLineStart(const std::string& text) {
  if (text.empty()) return std::string::npos;
  std::size_t end = text.size();
  if (text.back() == '\n') --end;
  // The closing line feed is left out of the search: in "a\nb\n" the search starts at index 2,
  // finds the feed at 1 and gives 2. For "\n" alone, `end` is 0 and `end - 1` would wrap.
  const std::size_t feed = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
  return feed == std::string::npos ? 0 : feed + 1;
}

bool LastLineIsRecord(const std::string& text) {
  const std::size_t start = LastLineStart(text);
  // A start other than npos lies inside the text, so Lines gives at least one line and front() is
  // valid.
  return start != std::string::npos && FirstWord(Lines(text.substr(start)).front()) == "CHK:";
}

}  // namespace

std::string ReferenceCheckRecord(const std::string& text, const std::string& key) {
  std::string label(kCheckLabelText);
  // The zero fill makes the key start at byte 64, whatever the label's length.
  label.resize(64, '\0');
  return "CHK: " + Hex(Hmac(Sha256(label + key), text)) + "\n";
}

std::string ReferenceSealed(const std::string& text, const std::string& key) {
  // An old record goes first, so sealing a sealed text again doesn't stack records.
  std::string body = LastLineIsRecord(text) ? text.substr(0, LastLineStart(text)) : text;
  // The byte order mark is skipped only for the scan, where it would stick to the first word and
  // hide "FPT:"; the returned body keeps it.
  std::string scanned = body.compare(0, 3, "\xEF\xBB\xBF") == 0 ? body.substr(3) : body;
  bool factory_part = false;
  for (const std::string& line : Lines(scanned)) {
    factory_part = factory_part || FirstWord(line.substr(0, line.find('\0'))) == "FPT:";
  }
  if (!factory_part) return body;
  // The line feed is added before the record is worked out, so the record covers it and starts on
  // its own line.
  if (!body.empty() && body.back() != '\n') body += '\n';
  return body + ReferenceCheckRecord(body, key);
}

std::string ReferenceKeyId(const std::string& name) {
  std::string message(kPrefixText);
  message.resize(64, '\0');
  message += name;
  message += '\0';
  return Sha256(Sha256(message));
}

std::optional<std::string> ReferenceDecrypt(const std::string& cipher, const std::string& key,
                                            const std::string& iv) {
  // The empty case must be refused here, since back() below needs at least one byte.
  if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
  std::string plain = ReferenceCbc(false, cipher, key, iv);
  const unsigned char pad = static_cast<unsigned char>(plain.back());
  if (pad < 1 || pad > 16) return std::nullopt;
  // With 32 bytes ending in 4, bytes 28 to 31 must all be 4, and 28 bytes remain.
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
    if (static_cast<unsigned char>(plain[i]) != pad) return std::nullopt;
  }
  plain.resize(plain.size() - pad);
  return plain;
}

std::string ReferenceContainer(const std::string& plain, const std::string& name,
                               const std::string& key, const std::string& iv) {
  // The plain text goes in as given, without a record; a caller that wants one passes the result
  // of ReferenceSealed.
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
  // A text of blanks only, or one that starts with a line feed, gives an empty word here and is
  // refused below.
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
  // The fixed part is 8 header bytes, 32 of identifier and 16 of `iv`. Exactly 56 bytes pass here,
  // but the empty cipher text then fails in ReferenceDecrypt.
  if (bytes.size() < 56) {
    verdict.kind = ContainerVerdict::kDamaged;
    return verdict;
  }
  const std::string id = bytes.substr(8, 32);
  const std::string* key = nullptr;
  for (const auto& [name, bytes_of_key] : keys) {
    if (key == nullptr && id == ReferenceKeyId(name)) key = &bytes_of_key;
  }
  // This comes before decryption, so a changed identifier byte reports kNoKey, not kDamaged.
  if (key == nullptr) {
    verdict.kind = ContainerVerdict::kNoKey;
    return verdict;
  }
  const std::optional<std::string> plain =
      ReferenceDecrypt(bytes.substr(56), *key, bytes.substr(40, 16));
  if (!plain) {
    verdict.kind = ContainerVerdict::kDamaged;
    return verdict;
  }
  if (LastLineIsRecord(*plain)) {
    const std::string body = plain->substr(0, LastLineStart(*plain));
    // The record is compared with the raw body; carriage returns are dropped only afterwards,
    // because the record covers them.
    if (plain->substr(body.size()) != ReferenceCheckRecord(body, *key)) {
      verdict.kind = ContainerVerdict::kDamaged;
      return verdict;
    }
    verdict.text = DropCarriageReturns(body);
    return verdict;
  }
  bool tagged = false;
  for (const std::string& line : Lines(*plain)) tagged = tagged || FirstWord(line) == "CHK:";
  std::size_t digits = 0;
  if (!plain->empty() && plain->back() == '\n') {
    // Counts back from the byte before the final line feed. A record whose tag was garbled still
    // ends in its 64 digits, which falls within the 32 to 80 refused below.
    for (std::size_t i = plain->size() - 1; i > 0; --i) {
      const char c = (*plain)[i - 1];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) break;
      ++digits;
    }
  }
  if (tagged || (digits >= 32 && digits <= 80) || !IsWrittenMappingText(*plain)) {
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
  // An empty second name means that only the first key is configured.
  if (!second_name.empty()) keys.emplace_back(second_name, second_key);
  return Open(bytes, keys);
}

// Plain text still opens without keys, and a short container or one changed header byte is still
// damaged; other containers give kNoKey.
ContainerVerdict ReferenceOpenWithoutKeys(const std::string& bytes) { return Open(bytes, {}); }

}  // namespace varez_fuzz
