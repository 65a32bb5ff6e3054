#include "mapping/died_writer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/printable.h"
#include "io/paths.h"
#include "mapping/mapping.h"
#include "os/os.h"
#include "varez/diagnostics.h"

namespace varez_tool {
namespace {

constexpr char kTemporaryMark[] = ".tmp-";
constexpr std::size_t kSuffixDigits = 12;

// Whether `name` is a temporary name of the file named `target`.
bool IsTemporaryOf(const std::string& name, const std::string& target) {
  const std::string prefix = target + kTemporaryMark;
  if (name.size() != prefix.size() + kSuffixDigits || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct Temporary {
  std::string path;  // as the user's path spells its folder
  std::int64_t modified = 0;
  bool whole = false;
  unsigned version = 0;
  std::size_t factory_parts = 0;
};

// Whether the file holds a whole mapping: it opens and reads without a
// single problem (a text cut short at a line shows as one).
void Judge(Temporary* temporary) {
  OwnedDocument owned;
  varez::ReadDiagnostics diagnostics;
  varez::ReadMappingFile(owned.get(), temporary->path.c_str(), false, diagnostics);
  temporary->whole = diagnostics.Passes(varez::CheckMode::kStrict);
  temporary->version = owned.get().GetVersion();
  temporary->factory_parts = static_cast<std::size_t>(owned.get().GetNumOfFactoryParts());
}

}  // namespace

std::string WhyMissing(const std::string& path) {
  const std::string name = Utf8(FsPath(path).filename());
  // The folder as the path spells it, delimiter included ("C:" of
  // "C:board.map" as well); the working directory when it spells none.
  const std::string folder = path.substr(0, path.size() - name.size());
  std::vector<Temporary> temporaries;
  std::vector<os::DirectoryEntry> entries;
  os::ListDirectory(folder.empty() ? "." : folder, &entries);
  for (const os::DirectoryEntry& entry : entries) {
    if (entry.directory || !IsTemporaryOf(entry.name, name)) continue;
    Temporary temporary;
    temporary.path = folder + entry.name;
    temporary.modified = os::Inspect(temporary.path).modified;
    Judge(&temporary);
    temporaries.push_back(temporary);
  }
  if (temporaries.empty()) return "no such file";

  const Temporary* newest = nullptr;
  for (const Temporary& temporary : temporaries) {
    if (temporary.whole && (newest == nullptr || temporary.modified > newest->modified)) {
      newest = &temporary;
    }
  }
  if (newest == nullptr) {
    std::string names;
    for (const Temporary& temporary : temporaries) {
      names += (names.empty() ? "" : ", ") + Printable(temporary.path);
    }
    return temporaries.size() == 1
               ? "no such file; the temporary file a writer left beside it holds no whole "
                 "mapping: " +
                     names
               : "no such file; the temporary files a writer left beside it hold no whole "
                 "mapping: " +
                     names;
  }
  std::string reason =
      "no such file, but a writer that died while it replaced the file left a whole mapping in " +
      Printable(newest->path) + " (version " + std::to_string(newest->version) + ", " +
      Counted(newest->factory_parts, "factory part") + "); to restore it, rename that file to " +
      Printable(path);
  if (temporaries.size() > 1) {
    reason += " (" + Counted(temporaries.size() - 1, "other temporary file") +
              " beside it: older or not whole)";
  }
  return reason;
}

}  // namespace varez_tool
