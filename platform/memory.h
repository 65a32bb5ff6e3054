// Hints to the system's memory manager about large buffers. They change
// nothing in what memory holds or how it is allocated and freed; a system
// without such a hint ignores it.
//
// Threads: may be called from any thread.
#ifndef VAREZ_PLATFORM_MEMORY_H
#define VAREZ_PLATFORM_MEMORY_H

#include <cstddef>

namespace varez::platform {

// Says that the `size` bytes at `data`, allocated and not yet written, are
// about to be written whole, front to back. On Linux the system then backs
// the block with large pages where it can (transparent huge pages), so that
// writing tens of megabytes into new memory takes one fault per 2 MiB instead
// of one per 4 KiB page. Elsewhere it does nothing.
void AdviseWrittenWhole(void* data, std::size_t size);

}  // namespace varez::platform

#endif  // VAREZ_PLATFORM_MEMORY_H
