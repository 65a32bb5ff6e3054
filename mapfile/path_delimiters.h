// What QV_FixPathDelimiters does to a path, done while the path is copied:
// for callers inside the library that copy a path into its place anyway.
#ifndef VAREZ_MAPFILE_PATH_DELIMITERS_H
#define VAREZ_MAPFILE_PATH_DELIMITERS_H

#include <string_view>

#include "platform/system.h"

namespace varez::mapfile {

// Writes `path` into `out` (room for path.size() + 1 bytes), every foreign
// delimiter turned into the native one, then a terminator. `path` holds no
// zero byte; the text is then what QV_FixPathDelimiters makes of a copy.
inline void CopyWithNativeDelimiters(std::string_view path, char* out) {
  const char foreign = platform::kForeignPathDelimiter;
  const char native = platform::kNativePathDelimiter;
  for (const char c : path) *out++ = c == foreign ? native : c;
  *out = '\0';
}

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_PATH_DELIMITERS_H
