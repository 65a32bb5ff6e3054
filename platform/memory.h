// Hints to the system and the compiler about memory: large buffers, data
// asked for ahead of its use, and code that seldom runs. They change nothing
// in what memory holds or how it is allocated and freed; a system or a
// compiler without such a hint ignores it.
//
// Threads: may be called from any thread.
#ifndef VAREZ_PLATFORM_MEMORY_H
#define VAREZ_PLATFORM_MEMORY_H

#include <cstddef>

#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_IX86) || defined(_M_X64))
#include <xmmintrin.h>
#endif

// Marks a function that seldom runs (a refusal, the message of a failure):
// the compiler keeps it out of line and apart from the code that runs
// often. Stands before the declaration.
#if defined(__GNUC__) || defined(__clang__)
#define VAREZ_COLD [[gnu::cold, gnu::noinline]]
#elif defined(_MSC_VER)
#define VAREZ_COLD __declspec(noinline)
#else
#define VAREZ_COLD
#endif

namespace varez::platform {

// Says that the `size` bytes at `data`, allocated and not yet written, are
// about to be written whole, front to back. On Linux the system then backs
// the block with large pages where it can (transparent huge pages), so that
// writing tens of megabytes into new memory takes one fault per 2 MiB instead
// of one per 4 KiB page. Elsewhere it does nothing.
void AdviseWrittenWhole(void* data, std::size_t size);

// Asks for the cache line that holds `address`, ahead of reading it. Reads
// nothing and cannot fault: any address may be given, and the call may be
// left out.
//
// Inline, and to be called where the asking is done: an optimizer takes a
// function of its own that does no more than ask for memory for one that
// does nothing, and may drop the calls to it.
inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#elif defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
  _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
  static_cast<void>(address);
#endif
}

}  // namespace varez::platform

#endif  // VAREZ_PLATFORM_MEMORY_H
