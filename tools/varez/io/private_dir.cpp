/*
 * Makes a scratch directory under a random name and ties its removal both to the object's life and
 * to a signal slot. The constructor registers the directory, Add extends that slot with the file
 * it wrote, and the destructor gives the slot up and removes the tree.
 */
#include "io/private_dir.h"

#include <random>

#include "console/failure.h"
#include "console/printable.h"
#include "io/paths.h"
#include "os/os.h"

namespace varez_tool {

PrivateDir::PrivateDir() {
  const os::TemporaryDirectory base = os::FindTemporaryDirectory();
  // "'/tmp/x' (from TMPDIR)": the directory tried, and what chose it.
  const std::string where = "'" + Printable(base.path) + "' (" + base.origin + ")";
  const os::FileType type = os::Inspect(base.path).type;
  if (type != os::FileType::kDirectory) {
    const std::string reason = type == os::FileType::kMissing   ? "no such directory"
                               : type == os::FileType::kUnknown ? "cannot be looked at"
                                                                : "not a directory";
    throw ToolFailure("no temporary directory: " + where + ": " + reason + "; set " +
                      base.variables + " to a directory you may write in");
  }
  std::random_device random;
  std::string reason;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    // Two 32-bit values give 16 hex digits: 0x1a2b and 7 make "varez-00001a2b00000007", 22
    // characters, which fit with the terminator.
    std::snprintf(name, sizeof name, "varez-%08x%08x", random(), random());
    const std::string candidate = Utf8(FsPath(base.path) / name);
    if (os::MakePrivateDirectory(candidate, &reason)) {
      path_ = candidate;
      signal_slot_ = os::RemoveOnExitSignal("", path_);
      return;
    }
    // If something exists under that name, another name may work. If nothing does, the base
    // directory itself refuses and further tries are pointless.
    if (os::Inspect(candidate).type != os::FileType::kMissing) continue;
    break;
  }
  throw ToolFailure("cannot make a private directory in " + where + ": " + reason);
}

PrivateDir::~PrivateDir() {
  // Runs only after a constructor that succeeded, so path_ names a directory this object made.
  os::ForgetOnExitSignal(signal_slot_);
  os::RemoveTree(path_);
}

std::string PrivateDir::Add(const std::string& name, const std::string& bytes) {
  // The name must be relative: joining an absolute path would drop path_ from the result.
  const std::string file = Utf8(FsPath(path_) / FsPath(name));
  std::string reason;
  if (!os::WritePrivateFile(file, bytes, &reason)) {
    throw ToolFailure("cannot write the private file " + file + ": " + reason);
  }
  os::RemoveOnExitSignalAt(signal_slot_, file, path_);
  return file;
}

}  // namespace varez_tool
