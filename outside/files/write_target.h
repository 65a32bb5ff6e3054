// The file that a write-out replaces: the path with symbolic links at its
// last component followed, so that the file a link points to is replaced and
// the link stays.
#ifndef VAREZ_OUTSIDE_FILES_WRITE_TARGET_H
#define VAREZ_OUTSIDE_FILES_WRITE_TARGET_H

#include <string>

namespace varez::files {

struct WriteTarget {
  // The path to rename onto: no symbolic link (or a link's missing target).
  std::string path;
  // Its directory ("." when the path has none) and its last component.
  std::string directory;
  std::string name;
};

// False, with errno set, when the links cannot be followed (a loop, an
// unreadable link) or the path has no last component.
bool ResolveWriteTarget(const std::string& path, WriteTarget* target);

}  // namespace varez::files

#endif  // VAREZ_OUTSIDE_FILES_WRITE_TARGET_H
