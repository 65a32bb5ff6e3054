/*
 * Brackets single document reads and writes with heap counting and stores the differences from the
 * starting level by corpus size. Results are checked only after counting has stopped, and a failed
 * call aborts the run instead of leaving a figure.
 */
#include "bench/mapfile_memory.h"

#include "bench/mapfile_fixture.h"
#include "bench/mapfile_heap.h"
#include "bench/references/document_records.h"

namespace varez_bench {
namespace {

WriteMemory MeasureWrite(VAREZ& document, std::string path, bool encrypted) {
  UseKey(encrypted);
  // This write is not counted; it puts a file at the path for the counted write to replace.
  if (!document.Write(path.data(), false, encrypted)) Abort("VAREZ::Write failed on " + path);
  CountHeap(true);
  const std::int64_t start = HeapInUse();
  const bool written = document.Write(path.data(), false, encrypted);
  WriteMemory figures;
  figures.peak = HeapPeak() - start;
  figures.measured = true;
  CountHeap(false);
  if (!written) Abort("VAREZ::Write failed on " + path);
  return figures;
}

}  // namespace

std::map<std::size_t, MemoryFigures>& MemoryBySize() {
  static std::map<std::size_t, MemoryFigures> figures;
  return figures;
}

std::vector<std::size_t> MeasureRead(std::size_t factory_parts, std::string path) {
  VAREZ document;
  UseKey(false);
  LogAllocations(true);
  CountHeap(true);
  // The counter may start at any value, so peak and records are both taken relative to it.
  const std::int64_t start = HeapInUse();
  const EQV_RM_RetVal result = document.Read(path.data(), false);
  ReadMemory figures;
  figures.peak = HeapPeak() - start;
  figures.records = HeapInUse() - start;
  CountHeap(false);
  LogAllocations(false);
  // Must come after logging stops, and before DestroyRecords and later allocations can blur what
  // the read left behind.
  std::vector<std::size_t> blocks = LoggedBlocksStillInUse();
  DestroyRecords(document);
  if (result != EQV_RM_Success) Abort("VAREZ::Read failed on " + path);
  figures.blocks = blocks.size();
  figures.measured = true;
  MemoryBySize()[factory_parts].plain_read = figures;
  return blocks;
}

void MeasureWrites(VAREZ& document, std::size_t factory_parts, std::string plain_path,
                   std::string encrypted_path) {
  MemoryFigures& size = MemoryBySize()[factory_parts];
  size.plain_write = MeasureWrite(document, plain_path, false);
  size.encrypted_write = MeasureWrite(document, encrypted_path, true);
}

}  // namespace varez_bench
