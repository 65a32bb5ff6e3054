// The keys: a key file, keys the host holds, their names and identifiers.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/no_throw.h"
#include "capi/boundary.h"
#include "capi/values.h"
#include "varez/keys.h"
#include "varez/keytable.h"
#include "varez/varez_c.h"

namespace varez::capi {
namespace {

// Overwrites key bytes before their memory goes back to the heap; the
// volatile stores are not left out by the compiler.
void Wipe(roz_keytable& table) {
  for (std::vector<unsigned char>& key : table.keys) {
    volatile unsigned char* bytes = key.data();
    for (std::size_t i = 0; i < key.size(); ++i) bytes[i] = 0;
  }
}

// A key table that wipes its bytes when it goes.
struct WipedTable {
  WipedTable() = default;
  WipedTable(const WipedTable&) = delete;
  WipedTable& operator=(const WipedTable&) = delete;
  ~WipedTable() { Wipe(table); }
  roz_keytable table;
};

// The keys added with varez_add_key, while they are the configuration.
struct AddedKeys {
  std::mutex mutex;
  WipedTable keys;
};

AddedKeys& Added() {
  static AddedKeys added;
  return added;
}

// Forgets the added keys; the caller holds the lock.
void ForgetAdded(AddedKeys& added) {
  Wipe(added.keys.table);
  added.keys.table = roz_keytable();
}

void RequireKeyName(const char* name) {
  RequireNonNull(name, "the key name");
  if (*name == '\0') Refuse(VAREZ_ERR_INVALID_ARGUMENT, "the key name is empty");
  for (const char* c = name; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte <= 0x20 || byte == 0x7f) {
      Refuse(VAREZ_ERR_BAD_VALUE, "the key name " + Quoted(name) +
                                      " holds white space or a control byte, which a key "
                                      "file cannot carry");
    }
  }
}

}  // namespace
}  // namespace varez::capi

using varez::capi::Guarded;
using varez::capi::Refuse;
using varez::capi::RequireNonNull;

extern "C" {

varez_status VAREZ_CALL varez_use_key_file(const char* path) {
  return Guarded(nullptr, [&] {
    varez::capi::RequirePath(path);
    varez::capi::AddedKeys& added = varez::capi::Added();
    std::lock_guard<std::mutex> lock(added.mutex);
    varez::capi::ForgetAdded(added);
    std::string error;
    if (varez::UseKeyFile(path, &error)) return;
    if (varez::capi::SaysOutOfMemory(error)) {
      Refuse(VAREZ_ERR_NO_MEMORY, error.empty() ? varez::base::kOutOfMemory : error);
    }
    // A file that is not there or cannot be read is a failure of the system;
    // anything else is the file's content.
    varez::FileInfo info{};
    const bool readable = varez::InspectFile(path, &info, nullptr) && info.exists;
    Refuse(readable ? VAREZ_ERR_KEY_FILE : VAREZ_ERR_IO, error);
  });
}

varez_status VAREZ_CALL varez_add_key(const char* name, const unsigned char* key, size_t size) {
  return Guarded(nullptr, [&] {
    varez::capi::RequireKeyName(name);
    RequireNonNull(key, "the key");
    if (size != VAREZ_KEY_SIZE) {
      Refuse(VAREZ_ERR_INVALID_ARGUMENT,
             "a key is " + std::to_string(VAREZ_KEY_SIZE) + " bytes, not " + std::to_string(size));
    }
    varez::capi::AddedKeys& added = varez::capi::Added();
    std::lock_guard<std::mutex> lock(added.mutex);
    const std::vector<std::string>& names = added.keys.table.names;
    for (const std::string& held : names) {
      if (held == name) {
        Refuse(VAREZ_ERR_EXISTS, "a key named " + varez::capi::Quoted(name) + " was added already");
      }
    }
    varez::capi::WipedTable grown;
    grown.table = added.keys.table;
    grown.table.names.push_back(name);
    grown.table.numbers.push_back(static_cast<int32_t>(grown.table.names.size()));
    grown.table.keys.emplace_back(key, key + size);
    std::string error;
    if (!varez::InstallKeyTable(grown.table, &error)) {
      // No keys are configured now.
      varez::capi::ForgetAdded(added);
      Refuse(varez::capi::SaysOutOfMemory(error) ? VAREZ_ERR_NO_MEMORY : VAREZ_ERR_INTERNAL, error);
    }
    std::swap(added.keys.table, grown.table);
  });
}

void VAREZ_CALL varez_clear_keys(void) {
  // Nothing here fails but the lock, which a healthy process always gets.
  (void)Guarded(nullptr, [] {
    varez::capi::AddedKeys& added = varez::capi::Added();
    std::lock_guard<std::mutex> lock(added.mutex);
    varez::capi::ForgetAdded(added);
    varez::ClearKeys();
  });
}

int VAREZ_CALL varez_has_write_key(void) { return varez::HasWriteKey() ? 1 : 0; }

varez_status VAREZ_CALL varez_key_id_hex(const char* name, char* buffer, size_t size) {
  return Guarded(nullptr, [&] {
    RequireNonNull(name, "the key name");
    RequireNonNull(buffer, "the buffer");
    if (size < VAREZ_KEY_ID_HEX_SIZE) {
      Refuse(VAREZ_ERR_INVALID_ARGUMENT, "a key identifier needs a buffer of " +
                                             std::to_string(VAREZ_KEY_ID_HEX_SIZE) +
                                             " bytes, not " + std::to_string(size));
    }
    const std::string hex = varez::KeyIdHex(name);
    std::memcpy(buffer, hex.c_str(), hex.size() + 1);
  });
}

varez_status VAREZ_CALL varez_each_key(varez_key_fn fn, void* context) {
  return Guarded(nullptr, [&] {
    std::vector<varez::ConfiguredKey> keys;
    std::string error;
    if (!varez::ListConfiguredKeys(&keys, &error)) {
      Refuse(varez::capi::SaysOutOfMemory(error) ? VAREZ_ERR_NO_MEMORY : VAREZ_ERR_KEY_FILE, error);
    }
    for (const varez::ConfiguredKey& key : keys) {
      if (fn != nullptr && fn(context, key.name.c_str(), key.key_id_hex.c_str()) != 0) break;
    }
  });
}

}  // extern "C"
