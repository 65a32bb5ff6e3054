// The public face of the key configuration.
#include "varez/keys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "outside/files/key_configuration.h"
#include "streams/container_format.h"
#include "streams/container_reader.h"
#include "streams/key_id.h"

namespace varez {
namespace {

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: the byte 0x3a gives 3, then 10, and so "3a".
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return hex;
}

void SetError(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
}

}  // namespace

bool UseKeyFile(const char* path, std::string* error) {
  // A std::string cannot be built from a null pointer, so null is passed on as an empty path.
  return files::ConfigureKeyFile(path != nullptr ? path : "", error);
}

bool InstallKeyTable(const roz_keytable& table, std::string* error) {
  return files::ConfigureTable(table, error);
}

void ClearKeys() { files::ConfigureFromEnvironment(); }

bool HasWriteKey() { return files::CurrentKeys().keys != nullptr; }

std::string KeyIdHex(const char* name) {
  container::KeyId id{};
  // A name that yields no identifier gives an empty string, which no real identifier's hex text
  // can be.
  if (!container::MakeKeyId(name != nullptr ? name : "", id)) return std::string();
  return Hex(id.data(), id.size());
}

// True means that *info holds an answer, not that the file exists or is encrypted. False is kept
// for a null `info`, a failure to open other than a missing file, and a read error.
bool InspectFile(const char* path, FileInfo* info, std::string* error) {
  if (info == nullptr) {
    SetError(error, "no place for the answer was given");
    return false;
  }
  *info = FileInfo{false, false, std::string(), false, std::string()};
  const std::string name = path != nullptr ? path : "";
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(name.c_str(), "rb"),
                                                          &std::fclose);
  if (!file) {
    if (errno == ENOENT) return true;
    SetError(error, name + ": cannot be read: " + std::strerror(errno));
    return false;
  }
  // At most this many leading bytes are read and nothing is decrypted, so the cost does not grow
  // with the file.
  char head[container::kCipherOffset];
  const std::size_t got = std::fread(head, 1, sizeof head, file.get());
  if (std::ferror(file.get()) != 0) {
    SetError(error, name + ": cannot be read: " + std::strerror(errno));
    return false;
  }
  info->exists = true;
  const std::string_view bytes(head, got);
  info->encrypted = container::HasHeader(bytes);
  // A file that ends inside its identifier is still reported as encrypted, with an empty
  // key_id_hex. This check has to come before KeyIdOf, which would otherwise point at bytes that
  // were never read.
  if (!info->encrypted || got < container::kKeyIdOffset + container::kKeyIdSize) return true;
  const unsigned char* id = container::KeyIdOf(bytes);
  info->key_id_hex = Hex(id, container::kKeyIdSize);
  const files::KeyState keys = files::CurrentKeys();
  // The position is an index into this one key set, so the name below must be taken from the same
  // `keys` value; a second CurrentKeys call could return another set.
  const long position = keys.keys != nullptr ? keys.keys->Find(id) : -1;
  info->key_known = position >= 0;
  if (info->key_known) info->key_name = keys.keys->name(position);
  return true;
}

// Having no keys is not an error by itself: the result is true only when there is no key set and a
// reason was recorded.
bool KeyConfigurationError(std::string* error) {
  const files::KeyState keys = files::CurrentKeys();
  if (keys.keys != nullptr || keys.error.empty()) return false;
  SetError(error, keys.error);
  return true;
}

}  // namespace varez
