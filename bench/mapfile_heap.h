// Heap accounting for the mapping-file benchmark. The benchmark binary
// replaces the global operator new and delete (mapfile_heap.cpp) so that,
// while counting is on, every allocation through them, the library's
// included, is counted by its usable size: the bytes in use now and the
// highest count since the last ResetHeapPeak. Allocations made with malloc
// directly (inside OpenSSL, stdio buffers) are not seen.
//
// Counting is off by default, so that the timed benchmarks pay nothing for
// it. A block freed while counting that was allocated before is subtracted
// all the same: measure an operation that frees only what it allocated.
//
// Threads: the counters are updated without ordering; read them from the
// thread that allocates.
#ifndef VAREZ_BENCH_MAPFILE_HEAP_H
#define VAREZ_BENCH_MAPFILE_HEAP_H

#include <cstdint>

namespace varez_bench {

// Starts or stops counting; starting also starts a new peak.
void CountHeap(bool on);
std::int64_t HeapInUse();
std::int64_t HeapPeak();
// Starts a new peak from what is in use now.
void ResetHeapPeak();

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_HEAP_H
