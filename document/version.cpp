// The library's version, as the headers it was built with give it.
#include "varez/version.h"

namespace varez {

const char* VersionString() { return VAREZ_VERSION_STRING; }

}  // namespace varez
