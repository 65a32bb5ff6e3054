// The public face of the key configuration.
#include "varez/keys.h"

#include "platform/env.h"
#include "streams/container.h"
#include "streams/container_format.h"
#include "streams/keys/key_configuration.h"
#include "streams/keys/key_id.h"

namespace varez {
namespace {

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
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
  return keys::ConfigureKeyFile(path != nullptr ? path : "", error);
}

bool InstallKeyTable(const roz_keytable& table, std::string* error) {
  return keys::ConfigureTable(table, error);
}

void ClearKeys() { keys::ConfigureFromEnvironment(); }

bool HasWriteKey() { return keys::CurrentKeys().keys != nullptr; }

std::string KeyIdHex(const char* name) {
  container::KeyId id{};
  if (!container::MakeKeyId(name != nullptr ? name : "", id)) return std::string();
  return Hex(id.data(), id.size());
}

bool InspectFile(const char* path, FileInfo* info, std::string* error) {
  if (info == nullptr) {
    SetError(error, "no place for the answer was given");
    return false;
  }
  *info = FileInfo{false, false, std::string(), false, std::string()};
  const std::string name = path != nullptr ? path : "";
  platform::Env& env = platform::CurrentEnv();
  platform::FileInfo found;
  platform::FileError failure;
  if (!env.GetInfo(name, &found, &failure)) {
    SetError(error, name + ": cannot be read: " + failure.reason);
    return false;
  }
  if (found.type == platform::FileType::kMissing) return true;
  std::string head;
  if (!env.ReadFile(name, container::kCipherOffset, &head, &failure)) {
    SetError(error, name + ": cannot be read: " + failure.reason);
    return false;
  }
  const std::size_t got = head.size();
  info->exists = true;
  const std::string_view bytes(head);
  info->encrypted = container::HasHeader(bytes);
  if (!info->encrypted || got < container::kKeyIdOffset + container::kKeyIdSize) return true;
  const unsigned char* id = container::KeyIdOf(bytes);
  info->key_id_hex = Hex(id, container::kKeyIdSize);
  const keys::KeyState keys = keys::CurrentKeys();
  const long position = keys.keys != nullptr ? keys.keys->Find(id) : -1;
  info->key_known = position >= 0;
  if (info->key_known) info->key_name = keys.keys->name(position);
  return true;
}

bool KeyConfigurationError(std::string* error) {
  const keys::KeyState keys = keys::CurrentKeys();
  if (keys.keys != nullptr || keys.error.empty()) return false;
  SetError(error, keys.error);
  return true;
}

}  // namespace varez
