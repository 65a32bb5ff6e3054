// The process's one key configuration, which QV_OpenFile uses: by default
// the key file named by VAREZ_KEY_FILE, read when first needed and read again
// whenever the variable's value changes; or a key file or a table that the
// host configured itself. Guarded by a lock: any thread may use it.
#ifndef VAREZ_STREAMS_KEYS_KEY_CONFIGURATION_H
#define VAREZ_STREAMS_KEYS_KEY_CONFIGURATION_H

#include <memory>
#include <string>

#include "streams/keys/key_set.h"
#include "varez/keytable.h"

namespace varez::streams::keys {

inline constexpr const char* kKeyFileVariable = "VAREZ_KEY_FILE";

struct KeyState {
  // Null when no keys are configured.
  std::shared_ptr<KeySet> keys;
  // Why the configured source gives no keys; empty when it is usable or when
  // no source is set.
  std::string error;
};

// The keys in use now.
KeyState CurrentKeys();

// Use the key file at `path` from now on; on failure no keys, and the error.
bool ConfigureKeyFile(const std::string& path, std::string* error);

// Use a copy of `table` from now on; on failure no keys, and the error.
bool ConfigureTable(const roz_keytable& table, std::string* error);

// No keys at all, whatever VAREZ_KEY_FILE says, until another source is
// chosen; needs no memory (for a source that failed on the way).
void ConfigureNoKeys();

// Back to VAREZ_KEY_FILE, read anew when next needed.
void ConfigureFromEnvironment();

}  // namespace varez::streams::keys

#endif  // VAREZ_STREAMS_KEYS_KEY_CONFIGURATION_H
