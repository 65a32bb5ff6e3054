// Memory hints on Windows: none. Large pages there need a privilege that a
// host does not have, and the heap's blocks cannot change their page size.
#include "platform/memory.h"

namespace varez::platform {

void AdviseWrittenWhole(void*, std::size_t) {}

}  // namespace varez::platform
