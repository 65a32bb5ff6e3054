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
// Logging, also off by default, keeps every allocation's requested size and
// every release, so that the blocks an operation leaves behind (a read's
// records) can be told apart from those it freed again.
//
// Threads: the counters are updated without ordering, and the log is not
// guarded at all; count and log only on the thread that allocates.
#ifndef VAREZ_BENCH_MAPFILE_HEAP_H
#define VAREZ_BENCH_MAPFILE_HEAP_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varez_bench {

// Starts or stops counting; starting also starts a new peak.
void CountHeap(bool on);
std::int64_t HeapInUse();
std::int64_t HeapPeak();
// Starts a new peak from what is in use now.
void ResetHeapPeak();

// Starts logging (dropping an earlier log) or stops it.
void LogAllocations(bool on);
// The requested sizes of the blocks allocated while the log was on and not
// released before it was stopped, in the order of their allocation. Call
// with the log stopped.
std::vector<std::size_t> LoggedBlocksStillInUse();

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_HEAP_H
