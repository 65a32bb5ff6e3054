#include "counting_new.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace reliability_test {
namespace {

struct Counter {
  bool armed = false;
  std::size_t fail_at = 0;
  std::size_t count = 0;
  bool failed = false;
};

thread_local Counter counter;

// The needles a FreedMemoryWatch looks for, and what it saw. Not allocated
// through operator new (the watch would see itself).
struct Watch {
  bool armed = false;
  const std::vector<std::string>* needles = nullptr;
  std::size_t blocks = 0;
  std::size_t hits = 0;
};

thread_local Watch watch;

// Every block carries its size in front, so that a freed block can be looked
// at whole; the front keeps malloc's alignment.
constexpr std::size_t kFront = 16;

// True when this allocation is the one to fail.
bool Fails() {
  if (!counter.armed) return false;
  ++counter.count;
  if (counter.fail_at == 0 || counter.count != counter.fail_at) return false;
  counter.failed = true;
  return true;
}

void* Place(void* block, std::size_t size) {
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  return static_cast<char*>(block) + kFront;
}

void* Allocate(std::size_t size) {
  if (Fails()) throw std::bad_alloc();
  void* block = Place(std::malloc(size + kFront), size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateNothrow(std::size_t size) noexcept {
  if (Fails()) return nullptr;
  return Place(std::malloc(size + kFront), size);
}

void Free(void* data) noexcept {
  if (data == nullptr) return;
  char* block = static_cast<char*>(data) - kFront;
  if (watch.armed && watch.needles != nullptr) {
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    ++watch.blocks;
    const std::string_view bytes(static_cast<const char*>(data), size);
    for (const std::string& needle : *watch.needles) {
      if (!needle.empty() && bytes.find(needle) != std::string_view::npos) ++watch.hits;
    }
  }
  std::free(block);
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

FreedMemoryWatch::FreedMemoryWatch(const std::vector<std::string>& needles) {
  watch = Watch();
  watch.needles = &needles;
  watch.armed = true;
}

FreedMemoryWatch::~FreedMemoryWatch() { watch.armed = false; }

std::size_t FreedMemoryWatch::blocks() const { return watch.blocks; }

std::size_t FreedMemoryWatch::hits() const { return watch.hits; }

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
void operator delete(void* block) noexcept { reliability_test::Free(block); }
void operator delete[](void* block) noexcept { reliability_test::Free(block); }
void operator delete(void* block, std::size_t) noexcept { reliability_test::Free(block); }
void operator delete[](void* block, std::size_t) noexcept { reliability_test::Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { reliability_test::Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  reliability_test::Free(block);
}
