/*
 * Replaces the global allocation operators with versions built on malloc and free that can count
 * bytes and log blocks. Each form of new ends in one of two allocating helpers and each form of
 * delete in one releasing helper, which look at two independent switches before they touch the
 * counters or the log. The log uses realloc for its own memory so that recording an allocation
 * never triggers another one. After logging stops, the log is replayed to find the blocks that
 * were not released.
 */
#include "bench/mapfile_heap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <unordered_map>

namespace varez_bench {
namespace {

std::atomic<bool> g_counting{false};
// Not cleared when counting starts, and below zero if older blocks are freed meanwhile. Only
// differences from a reading taken at the start mean anything.
std::atomic<std::int64_t> g_in_use{0};
std::atomic<std::int64_t> g_peak{0};

// One allocation (size > 0) or release (size 0). The log grows with realloc,
// never through operator new, which it watches.
struct LogEntry {
  void* block;
  std::size_t size;
};

std::atomic<bool> g_logging{false};
// Kept for the life of the process and reused by later logs, which only reset the size.
LogEntry* g_log = nullptr;
std::size_t g_log_size = 0;
std::size_t g_log_capacity = 0;

// Appends one entry, doubling the buffer when it is full, from 65536 entries upwards. Realloc may
// move the buffer, so no pointer into the log may be held across a call.
void Log(void* block, std::size_t size) {
  if (g_log_size == g_log_capacity) {
    const std::size_t capacity = g_log_capacity == 0 ? (std::size_t{1} << 16) : g_log_capacity * 2;
    void* grown = std::realloc(g_log, capacity * sizeof(LogEntry));
    if (grown == nullptr) std::abort();  // the figures would be wrong
    g_log = static_cast<LogEntry*>(grown);
    g_log_capacity = capacity;
  }
  g_log[g_log_size++] = LogEntry{block, size};
}

void Counted(void* block, std::size_t requested) {
  // A request for 0 bytes is logged as 1, because size 0 marks a release in the log.
  if (g_logging.load(std::memory_order_relaxed)) Log(block, requested == 0 ? 1 : requested);
  if (!g_counting.load(std::memory_order_relaxed)) return;
  // The usable size can be larger than the request. Release asks for the same figure, so a block
  // adds and subtracts equal amounts.
  const auto usable = static_cast<std::int64_t>(malloc_usable_size(block));
  const std::int64_t now = g_in_use.fetch_add(usable, std::memory_order_relaxed) + usable;
  if (now > g_peak.load(std::memory_order_relaxed)) {
    g_peak.store(now, std::memory_order_relaxed);
  }
}

void* Allocate(std::size_t size) {
  // Asks for at least one byte, so that a null result means failure and not an empty request.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) Counted(block, size);
  return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc expects a multiple of the alignment, so the size is rounded up: 100 bytes at
  // alignment 64 become 128. The log still gets the 100 that was asked for.
  void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (block != nullptr) Counted(block, size);
  return block;
}

// Everything is recorded before the free, as the usable size can only be asked of a live block.
void Release(void* block) {
  if (block == nullptr) return;
  if (g_logging.load(std::memory_order_relaxed)) Log(block, 0);
  if (g_counting.load(std::memory_order_relaxed)) {
    g_in_use.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)),
                       std::memory_order_relaxed);
  }
  std::free(block);
}

}  // namespace

void CountHeap(bool on) {
  g_counting.store(on, std::memory_order_relaxed);
  if (on) ResetHeapPeak();
}

std::int64_t HeapInUse() { return g_in_use.load(std::memory_order_relaxed); }
std::int64_t HeapPeak() { return g_peak.load(std::memory_order_relaxed); }
void ResetHeapPeak() { g_peak.store(HeapInUse(), std::memory_order_relaxed); }

// Starting rewinds the log before the switch goes on. Stopping leaves the entries in place for
// LoggedBlocksStillInUse.
void LogAllocations(bool on) {
  if (on) g_log_size = 0;
  g_logging.store(on, std::memory_order_relaxed);
}

// Replays the log with the latest allocation winning, since malloc hands out freed addresses
// again. For A 16, B 32, release A, A 8, the map ends with B at entry 1 and A at entry 3, and the
// result is 32, 8.
std::vector<std::size_t> LoggedBlocksStillInUse() {
  // Block -> position of its latest allocation in the log.
  std::unordered_map<void*, std::size_t> live;
  // The map allocates through the counted operator new, so with logging still on it would append
  // to the very log being read.
  live.reserve(g_log_size);
  for (std::size_t i = 0; i < g_log_size; ++i) {
    if (g_log[i].size != 0) {
      live[g_log[i].block] = i;
    } else {
      // Does nothing for a block that was allocated before the log began.
      live.erase(g_log[i].block);
    }
  }
  // The map has no useful order, so survivors are marked by log position and collected in a second
  // pass.
  std::vector<bool> kept(g_log_size, false);
  for (const auto& entry : live) kept[entry.second] = true;
  std::vector<std::size_t> sizes;
  sizes.reserve(live.size());
  for (std::size_t i = 0; i < g_log_size; ++i) {
    if (kept[i]) sizes.push_back(g_log[i].size);
  }
  return sizes;
}

}  // namespace varez_bench

// The throwing forms turn a null from the helper into bad_alloc, while the nothrow forms pass it
// on.
void* operator new(std::size_t size) {
  void* block = varez_bench::Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return varez_bench::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return varez_bench::Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  void* block = varez_bench::AllocateAligned(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return varez_bench::AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return varez_bench::AllocateAligned(size, alignment);
}

// The size and alignment arguments are ignored in all these forms: free takes blocks from malloc
// and aligned_alloc alike, and the size comes from the block itself.
void operator delete(void* block) noexcept { varez_bench::Release(block); }
void operator delete[](void* block) noexcept { varez_bench::Release(block); }
void operator delete(void* block, std::size_t) noexcept { varez_bench::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { varez_bench::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { varez_bench::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { varez_bench::Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { varez_bench::Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { varez_bench::Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  varez_bench::Release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  varez_bench::Release(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  varez_bench::Release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  varez_bench::Release(block);
}
