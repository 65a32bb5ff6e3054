// Where the tool's keys come from: --key-file when it is given (it overrides
// VAREZ_KEY_FILE), else what VAREZ_KEY_FILE names.
#ifndef VAREZ_TOOL_IO_KEY_SETUP_H
#define VAREZ_TOOL_IO_KEY_SETUP_H

#include <string>

namespace varez_tool {

// Loads `key_file` when it is not empty, and fails when it cannot be used.
// Without it, an unusable VAREZ_KEY_FILE is reported as a warning on standard
// error: commands on plain files still work.
void SetUpKeys(const std::string& key_file);

// Keys are secrets: a key file that users other than its owner may read is
// said so in a warning, with the command that makes it private.
void WarnWhenNotPrivate(const std::string& key_file);

// The command that makes `path` readable by its owner alone, the path quoted
// so that it can be pasted into a shell, made printable.
std::string PrivateHint(const std::string& path);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_IO_KEY_SETUP_H
