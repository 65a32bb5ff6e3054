#include "counting_new.h"

#include <cstdlib>
#include <new>

namespace reliability_test {
namespace {

struct Counter {
  bool armed = false;
  std::size_t fail_at = 0;
  std::size_t count = 0;
  bool failed = false;
};

thread_local Counter counter;

// True when this allocation is the one to fail.
bool Fails() {
  if (!counter.armed) return false;
  ++counter.count;
  if (counter.fail_at == 0 || counter.count != counter.fail_at) return false;
  counter.failed = true;
  return true;
}

void* Allocate(std::size_t size) {
  if (Fails()) throw std::bad_alloc();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateNothrow(std::size_t size) noexcept {
  if (Fails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

FailingAllocation::FailingAllocation(std::size_t fail_at) {
  counter = Counter();
  counter.fail_at = fail_at;
  counter.armed = true;
}

FailingAllocation::~FailingAllocation() { counter.armed = false; }

std::size_t FailingAllocation::count() const { return counter.count; }

bool FailingAllocation::failed() const { return counter.failed; }

}  // namespace reliability_test

// The replacements (the aligned forms stay the runtime's: nothing here uses
// them). Every form allocates with malloc and frees with free, so that the
// address sanitizer still sees every block and every leak.
void* operator new(std::size_t size) { return reliability_test::Allocate(size); }
void* operator new[](std::size_t size) { return reliability_test::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return reliability_test::AllocateNothrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return reliability_test::AllocateNothrow(size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
