/*
 * Loads the keys from the file the caller names, or else looks at how the library's own
 * configuration fared. Either way, the key file in use is then checked for being readable by other
 * users.
 */
#include "key_setup.h"

#include <cstdlib>

#include "console.h"
#include "failure.h"
#include "os/os.h"
#include "printable.h"
#include "varez/keys.h"

namespace varez_tool {
namespace {

// Keys are secrets: a key file that others may read is said so, with the fix.
void WarnWhenNotPrivate(const std::string& keyFile) {
  if (!keyFile.empty() && os::ReadableByOthers(keyFile)) {
    Warn("the key file " + Printable(keyFile) +
         " can be read by other users; make it private: " + os::MakePrivateHint(keyFile));
  }
}

}  // namespace

void SetUpKeys(const std::string& keyFile) {
  std::string error;
  if (!keyFile.empty()) {
    if (!varez::UseKeyFile(keyFile.c_str(), &error)) {
      throw ToolFailure("--key-file: " + (error.empty() ? keyFile : error));
    }
    WarnWhenNotPrivate(keyFile);
    // Returns here so that VAREZ_KEY_FILE gets no warnings while a given key file takes its place.
    return;
  }
  if (varez::KeyConfigurationError(&error)) {
    Warn(error + "; no keys are configured");
    return;
  }
  const char* fromEnvironment = std::getenv("VAREZ_KEY_FILE");
  // getenv returns null for an unset variable, and a std::string must not be built from null.
  if (fromEnvironment != nullptr) WarnWhenNotPrivate(fromEnvironment);
}

}  // namespace varez_tool
