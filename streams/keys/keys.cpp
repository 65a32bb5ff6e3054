// The public face of the key configuration.
#include "varez/keys.h"

#include "base/hex.h"
#include "base/no_throw.h"
#include "platform/crypto.h"
#include "platform/env.h"
#include "streams/container.h"
#include "streams/container_format.h"
#include "streams/keys/key_configuration.h"
#include "streams/keys/key_file.h"
#include "streams/keys/key_id.h"

namespace varez {

namespace container = streams::container;
namespace keys = streams::keys;

namespace {

void SetError(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
}

// Out of memory, a source that cannot be read in full gives no keys at all.
bool NoKeysForMemory(std::string* error) noexcept {
  keys::ConfigureNoKeys();
  return base::FailForMemory(error);
}

}  // namespace

// Out of memory, the functions below fail as for any other reason, as
// base::NoThrow says.

bool UseKeyFile(const char* path, std::string* error) {
  return base::NoThrow([&] { return keys::ConfigureKeyFile(path != nullptr ? path : "", error); },
                       [&]() noexcept { return NoKeysForMemory(error); });
}

bool InstallKeyTable(const roz_keytable& table, std::string* error) {
  return base::NoThrow([&] { return keys::ConfigureTable(table, error); },
                       [&]() noexcept { return NoKeysForMemory(error); });
}

void ClearKeys() { keys::ConfigureFromEnvironment(); }

bool HasWriteKey() {
  // Out of memory, the key file could not be read in full.
  return base::NoThrow([] { return keys::CurrentKeys().keys != nullptr; },
                       []() noexcept { return false; });
}

std::string KeyIdHex(const char* name) {
  return base::NoThrow(
      [&] {
        keys::KeyId id{};
        if (!keys::MakeKeyId(name != nullptr ? name : "", id)) return std::string();
        return base::Hex(id.data(), id.size());
      },
      []() noexcept { return std::string(); });
}

namespace {

// What the first bytes of a file say of it: plain or the container, and
// under which key. Sets info->exists.
void DescribeHead(std::string_view bytes, FileInfo* info) {
  info->exists = true;
  info->encrypted = container::HasHeader(bytes);
  if (!info->encrypted || bytes.size() < container::kKeyIdOffset + container::kKeyIdSize) return;
  const unsigned char* id = container::KeyIdOf(bytes);
  info->key_id_hex = base::Hex(id, container::kKeyIdSize);
  const keys::KeyState keys = keys::CurrentKeys();
  const long position = keys.keys != nullptr ? keys.keys->Find(id) : -1;
  info->key_known = position >= 0;
  if (info->key_known) info->key_name = keys.keys->name(position);
}

bool InspectPath(const char* path, FileInfo* info, std::string* error) {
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
  DescribeHead(head, info);
  return true;
}

bool ListKeys(std::vector<ConfiguredKey>* keys, std::string* error) {
  if (keys == nullptr) {
    SetError(error, "no place for the answer was given");
    return false;
  }
  keys->clear();
  const keys::KeyState state = keys::CurrentKeys();
  if (!state.error.empty()) {
    SetError(error, state.error);
    return false;
  }
  if (state.keys == nullptr) return true;
  for (long i = 0; i < state.keys->size(); ++i) {
    const std::string& name = state.keys->name(i);
    keys->push_back(ConfiguredKey{name, KeyIdHex(name.c_str())});
  }
  return true;
}

bool MakeLine(const char* name, std::string* line, std::string* error) {
  if (line == nullptr) {
    SetError(error, "no place for the answer was given");
    return false;
  }
  line->clear();
  unsigned char bytes[platform::kAesKeySize];
  if (!platform::RandomBytes(bytes, sizeof bytes)) {
    SetError(error, "the system's random generator gave no bytes");
    return false;
  }
  // The line is made in room of its final size, so that no copy of the key's
  // digits is left behind by a string that grew.
  const std::string_view given = name != nullptr ? name : "";
  std::string made;
  const bool room = base::NoThrow(
      [&] {
        made.reserve(given.size() + 1 + 2 * sizeof bytes);
        return true;
      },
      []() noexcept { return false; });
  if (!room) {
    platform::SecureWipe(bytes, sizeof bytes);
    return base::FailForMemory(error);
  }
  made.append(given).push_back(' ');
  base::AppendHex(bytes, sizeof bytes, &made);
  platform::SecureWipe(bytes, sizeof bytes);
  // The key file's own parser judges the line, so that what is made is what
  // a key file takes.
  roz_keytable table;
  unsigned badLine = 0;
  std::string reason;
  const bool taken = keys::ParseKeyFile(made, &table, &badLine, &reason) &&
                     table.names.size() == 1 && table.names.front() == (name ? name : "");
  for (std::vector<unsigned char>& key : table.keys) platform::SecureWipe(key.data(), key.size());
  if (!taken) {
    platform::SecureWipe(made.data(), made.size());
    SetError(error, reason.empty() ? "the name cannot stand in a key file" : reason);
    return false;
  }
  line->swap(made);
  return true;
}

}  // namespace

bool InspectFile(const char* path, FileInfo* info, std::string* error) {
  return base::NoThrow([&] { return InspectPath(path, info, error); },
                       [&]() noexcept { return base::FailForMemory(error); });
}

bool InspectBytes(const char* bytes, std::size_t size, FileInfo* info) {
  if (info == nullptr) return false;
  return base::NoThrow(
      [&] {
        *info = FileInfo{false, false, std::string(), false, std::string()};
        DescribeHead(std::string_view(bytes != nullptr ? bytes : "", bytes != nullptr ? size : 0),
                     info);
        return true;
      },
      []() noexcept { return false; });
}

bool KeyConfigurationError(std::string* error) {
  return base::NoThrow(
      [&] {
        const keys::KeyState keys = keys::CurrentKeys();
        if (keys.keys != nullptr || keys.error.empty()) return false;
        SetError(error, keys.error);
        return true;
      },
      [&]() noexcept {
        // The source is set (or being read) but cannot be used now.
        base::FailForMemory(error);
        return true;
      });
}

bool ListConfiguredKeys(std::vector<ConfiguredKey>* keys, std::string* error) {
  return base::NoThrow([&] { return ListKeys(keys, error); },
                       [&]() noexcept {
                         if (keys != nullptr) keys->clear();
                         return base::FailForMemory(error);
                       });
}

bool MakeKeyLine(const char* name, std::string* line, std::string* error) {
  return base::NoThrow([&] { return MakeLine(name, line, error); },
                       [&]() noexcept {
                         if (line != nullptr) line->clear();
                         return base::FailForMemory(error);
                       });
}

}  // namespace varez
