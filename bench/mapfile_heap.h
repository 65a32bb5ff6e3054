// Heap accounting for the mapping-file benchmark. The benchmark binary
// replaces the global operator new and delete (mapfile_heap.cpp) so that
// every allocation through them, the library's included, is counted by its
// usable size: the bytes in use now and the highest count since the last
// ResetPeak. Allocations made with malloc directly (inside OpenSSL, for
// instance) are not seen.
//
// Threads: the counters are updated without ordering; read them from the
// thread that allocates.
#ifndef VAREZ_BENCH_MAPFILE_HEAP_H
#define VAREZ_BENCH_MAPFILE_HEAP_H

#include <cstdint>

namespace varez_bench {

std::int64_t HeapInUse();
std::int64_t HeapPeak();
// Starts a new peak from what is in use now.
void ResetHeapPeak();

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_HEAP_H
