/*
 * Chooses the source of the keys and warns about key files that other users can read. A key file
 * given by the caller is loaded and ends the search; otherwise the state of the library's own
 * configuration decides whether VAREZ_KEY_FILE is checked for privacy.
 */
#include "io/key_setup.h"

#include <cstdlib>

#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "os/os.h"
#include "varez/keys.h"

namespace varez_tool {

std::string PrivateHint(const std::string& path) { return Printable(os::MakePrivateHint(path)); }

void WarnWhenNotPrivate(const std::string& key_file) {
  if (!key_file.empty() && os::ReadableByOthers(key_file)) {
    Warn("the key file " + Printable(key_file) +
         " can be read by other users; make it private: " + PrivateHint(key_file));
  }
}

void SetUpKeys(const std::string& key_file) {
  std::string error;
  if (!key_file.empty()) {
    if (!varez::UseKeyFile(key_file.c_str(), &error)) {
      // A key file that was asked for must work, so this throws, while a broken environment
      // setting below only warns. The path stands in when the library gives no reason.
      throw ToolFailure("--key-file: " + (error.empty() ? key_file : error));
    }
    WarnWhenNotPrivate(key_file);
    return;
  }
  if (varez::KeyConfigurationError(&error)) {
    Warn(error + "; no keys are configured");
    return;
  }
  std::string from_environment;
  if (os::GetEnvironment("VAREZ_KEY_FILE", &from_environment)) {
    WarnWhenNotPrivate(from_environment);
  }
}

}  // namespace varez_tool
