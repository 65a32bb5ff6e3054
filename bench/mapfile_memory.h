// Heap figures of reading and writing one corpus, measured outside the timed
// benchmarks with the counting operator new (mapfile_heap.h).
#ifndef VAREZ_BENCH_MAPFILE_MEMORY_H
#define VAREZ_BENCH_MAPFILE_MEMORY_H

#include <cstddef>
#include <cstdint>

namespace varez_bench {

struct ReadMemory {
  std::int64_t peak = 0;     // highest heap in use during the call, above the start
  std::int64_t records = 0;  // still in use when it returned: the records
  std::int64_t BeyondRecords() const { return peak - records; }
};

struct WriteMemory {
  std::int64_t peak = 0;  // highest heap in use, above the start
};

struct MemoryFigures {
  std::size_t factory_parts = 0;
  std::int64_t text_size = 0;       // the plain text, bytes
  std::int64_t encrypted_size = 0;  // the encrypted file, bytes
  std::int64_t cipher_size = 0;     // its cipher text alone, bytes
  ReadMemory plain_read;
  ReadMemory encrypted_read;
  // An output stream opened for an encrypted write, given exactly the text
  // and closed: the text and whatever closing it adds.
  WriteMemory encrypted_write_out;
  // VAREZ::Write of the document, encrypted, over an encrypted file:
  // backup, formatting and write-out together.
  WriteMemory encrypted_write;
};

MemoryFigures MeasureMemory(std::size_t factory_parts);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_MEMORY_H
