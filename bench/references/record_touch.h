// The records' memory without the records: blocks of the sizes that a read
// leaves allocated, allocated in the same order and written once in every
// page they span, as the first write into new memory faults the page in.
// What a first read into fresh memory cannot avoid, however it parses. Or
// the same blocks zero-filled, as the records' layout has them made.
#ifndef VAREZ_BENCH_REFERENCES_RECORD_TOUCH_H
#define VAREZ_BENCH_REFERENCES_RECORD_TOUCH_H

#include <cstddef>
#include <vector>

namespace varez_bench {

class RecordMemory {
 public:
  // `sizes`: the requested size of every block, in allocation order.
  explicit RecordMemory(std::vector<std::size_t> sizes);
  RecordMemory(const RecordMemory&) = delete;
  RecordMemory& operator=(const RecordMemory&) = delete;
  ~RecordMemory();

  // Makes room for the block pointers and touches it, so that the timed
  // part does not fault in its own bookkeeping.
  void Prepare();
  // Allocates every block with operator new and writes a byte into each
  // page it spans.
  void AllocateAndTouch();
  // Allocates every block and fills it with zeros, as the records'
  // constructors fill their fixed arrays: what making the records costs
  // however the text is parsed, the least a read into reused memory does.
  void AllocateAndClear();
  // Frees every block.
  void Release();

  std::size_t Blocks() const { return sizes_.size(); }
  std::size_t Bytes() const { return bytes_; }

 private:
  std::vector<std::size_t> sizes_;
  std::vector<char*> blocks_;
  std::size_t bytes_ = 0;
};

}  // namespace varez_bench

#endif  // VAREZ_BENCH_REFERENCES_RECORD_TOUCH_H
