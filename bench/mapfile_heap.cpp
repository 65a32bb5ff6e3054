#include "bench/mapfile_heap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace varez_bench {
namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::int64_t> g_in_use{0};
std::atomic<std::int64_t> g_peak{0};

void Counted(void* block) {
  if (!g_counting.load(std::memory_order_relaxed)) return;
  const auto size = static_cast<std::int64_t>(malloc_usable_size(block));
  const std::int64_t now = g_in_use.fetch_add(size, std::memory_order_relaxed) + size;
  if (now > g_peak.load(std::memory_order_relaxed)) {
    g_peak.store(now, std::memory_order_relaxed);
  }
}

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) Counted(block);
  return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (block != nullptr) Counted(block);
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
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

}  // namespace varez_bench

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
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return varez_bench::AllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept { varez_bench::Release(block); }
void operator delete[](void* block) noexcept { varez_bench::Release(block); }
void operator delete(void* block, std::size_t) noexcept { varez_bench::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { varez_bench::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { varez_bench::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  varez_bench::Release(block);
}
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
