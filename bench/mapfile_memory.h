// Heap figures of reading and writing one corpus, measured outside the timed
// comparisons with the counting operator new (mapfile_heap.h).
#ifndef VAREZ_BENCH_MAPFILE_MEMORY_H
#define VAREZ_BENCH_MAPFILE_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "varez/document.h"

namespace varez_bench {

struct ReadMemory {
  bool measured = false;
  std::int64_t peak = 0;     // highest heap in use during the call, above the start
  std::int64_t records = 0;  // still in use when it returned: the records
  std::size_t blocks = 0;    // how many blocks the records take
  std::int64_t BeyondRecords() const { return peak - records; }
};

struct WriteMemory {
  bool measured = false;
  std::int64_t peak = 0;  // highest heap in use during the call, above the start
};

struct MemoryFigures {
  ReadMemory plain_read;
  // VAREZ::Write of a read document over the file it wrote before (backup
  // and its removal included): plain over plain, encrypted over encrypted.
  WriteMemory plain_write;
  WriteMemory encrypted_write;
};

// The figures of every size measured so far.
std::map<std::size_t, MemoryFigures>& MemoryBySize();

// VAREZ::Read of the plain file at `path` (of `factory_parts` factory
// parts), counted and logged: its figures go into
// MemoryBySize(), and the requested sizes of the blocks its records take,
// in allocation order, are returned.
std::vector<std::size_t> MeasureRead(std::size_t factory_parts, std::string path);

// Two counted writes of `document` over files that it wrote before: plain
// over `plain_path` and encrypted over `encrypted_path` (the key is chosen
// for each). Their figures go into MemoryBySize().
void MeasureWrites(VAREZ& document, std::size_t factory_parts, std::string plain_path,
                   std::string encrypted_path);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_MEMORY_H
