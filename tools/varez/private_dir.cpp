#include "private_dir.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "failure.h"
#include "os/os.h"
#include "paths.h"

namespace varez_tool {

PrivateDir::PrivateDir() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) throw ToolFailure("no temporary directory: " + error.message());
  std::random_device random;
  std::string reason;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "varez-%08x%08x", random(), random());
    const std::string candidate = Utf8(base / name);
    if (os::MakePrivateDirectory(candidate, &reason)) {
      path_ = candidate;
      signal_slot_ = os::RemoveOnExitSignal("", path_);
      return;
    }
    if (std::filesystem::exists(FsPath(candidate), error)) continue;
    break;
  }
  throw ToolFailure("cannot make a private directory in " + Utf8(base) + ": " + reason);
}

PrivateDir::~PrivateDir() {
  os::ForgetOnExitSignal(signal_slot_);
  // A destructor must not throw, so the overload that reports through an error code is used.
  std::error_code ignored;
  std::filesystem::remove_all(FsPath(path_), ignored);
}

std::string PrivateDir::Add(const std::string& name, const std::string& bytes) {
  const std::string file = Utf8(FsPath(path_) / FsPath(name));
  std::string reason;
  if (!os::WritePrivateFile(file, bytes, &reason)) {
    throw ToolFailure("cannot write the private file " + file + ": " + reason);
  }
  os::RemoveOnExitSignalAt(signal_slot_, file, path_);
  return file;
}

}  // namespace varez_tool
