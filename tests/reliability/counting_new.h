// A replacement of the global operator new for one test binary that counts
// the allocations of the calling thread and can make the N-th of them fail,
// as a host that runs out of memory would see it (std::bad_alloc, or null
// from the nothrow forms), and that can look into every block the thread
// frees for bytes that must not be left there (key bytes, decrypted text).
// Allocations of other threads are not counted or looked at.
#ifndef VAREZ_TESTS_RELIABILITY_COUNTING_NEW_H
#define VAREZ_TESTS_RELIABILITY_COUNTING_NEW_H

#include <cstddef>
#include <string>
#include <vector>

namespace reliability_test {

// While it lives, the `fail_at`-th allocation of this thread (from 1) fails;
// 0 fails none, and only counts.
class FailingAllocation {
 public:
  explicit FailingAllocation(std::size_t fail_at);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Allocations made so far in this scope, the failed one included.
  std::size_t count() const;
  // Whether the allocation that was to fail was reached.
  bool failed() const;
};

// While it lives, every block this thread frees through operator delete is
// looked at for each of `needles` (which must outlive the watch).
class FreedMemoryWatch {
 public:
  explicit FreedMemoryWatch(const std::vector<std::string>& needles);
  ~FreedMemoryWatch();
  FreedMemoryWatch(const FreedMemoryWatch&) = delete;
  FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

  // Blocks freed so far, and how many needles were found in them.
  std::size_t blocks() const;
  std::size_t hits() const;
};

}  // namespace reliability_test

#endif  // VAREZ_TESTS_RELIABILITY_COUNTING_NEW_H
