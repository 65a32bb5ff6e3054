// The library's version, for hosts that check what they were built against
// and what they run with.
//
// The macros are the version of these headers; VersionString() is the
// version of the library that is loaded. A host built against one major
// version runs with any later library of the same major version (the
// SOVERSION, and the DLL's name, change with the major version).
//
// Threads: any thread may call VersionString().
#ifndef VAREZ_VERSION_H
#define VAREZ_VERSION_H

#include "varez/export.h"

#define VAREZ_VERSION_MAJOR 1
#define VAREZ_VERSION_MINOR 0
#define VAREZ_VERSION_PATCH 0
#define VAREZ_VERSION_STRING "1.0.0"

// The version as one number, for comparisons: major * 10000 + minor * 100 +
// patch, e.g. 10000 for 1.0.0.
#define VAREZ_VERSION_NUMBER \
  (VAREZ_VERSION_MAJOR * 10000 + VAREZ_VERSION_MINOR * 100 + VAREZ_VERSION_PATCH)

namespace varez {

// The loaded library's version, "MAJOR.MINOR.PATCH"; a static string, never
// null.
VAREZ_EXPORT const char* VersionString();

}  // namespace varez

#endif  // VAREZ_VERSION_H
