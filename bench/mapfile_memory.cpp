#include "bench/mapfile_memory.h"

#include <string>

#include "bench/mapfile_fixture.h"
#include "bench/mapfile_heap.h"
#include "bench/references/document_records.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace varez_bench {
namespace {

// Bytes of the container before its cipher text: header words, key
// identifier and initialisation vector.
constexpr std::int64_t kContainerHeader = 4 + 4 + 32 + 16;

ReadMemory MeasureRead(std::string path, bool encrypted) {
  VAREZ document;
  const std::int64_t start = HeapInUse();
  ResetHeapPeak();
  const EQV_RM_RetVal result = document.Read(path.data(), encrypted);
  ReadMemory figures;
  figures.peak = HeapPeak() - start;
  figures.records = HeapInUse() - start;
  DestroyRecords(document);
  if (result != EQV_RM_Success) Abort("VAREZ::Read failed on " + path);
  return figures;
}

WriteMemory MeasureWriteOut(const std::string& text) {
  std::string path = WorkspacePath("memory-out.enc");
  const std::int64_t start = HeapInUse();
  ResetHeapPeak();
  {
    roz_oefstream stream;
    if (QV_OpenFile(path.data(), EQV_OpenFile_Write, stream, true) != EQV_File_Success) {
      Abort("cannot open " + path + " for an encrypted write");
    }
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (QV_CloseFile(stream) != EQV_File_Success) Abort("the encrypted write-out failed");
  }
  return WriteMemory{HeapPeak() - start};
}

WriteMemory MeasureWrite(VAREZ& document) {
  std::string path = WorkspacePath("memory-write.map");
  if (!document.Write(path.data(), false, true)) Abort("VAREZ::Write failed on " + path);
  const std::int64_t start = HeapInUse();
  ResetHeapPeak();
  const bool written = document.Write(path.data(), false, true);
  const WriteMemory figures{HeapPeak() - start};
  if (!written) Abort("VAREZ::Write failed on " + path);
  return figures;
}

}  // namespace

MemoryFigures MeasureMemory(std::size_t factory_parts) {
  const Corpus& corpus = CorpusFor(factory_parts);
  MemoryFigures figures;
  figures.factory_parts = factory_parts;
  figures.text_size = static_cast<std::int64_t>(corpus.text.size());
  figures.encrypted_size = static_cast<std::int64_t>(corpus.encrypted_size);
  figures.cipher_size = figures.encrypted_size - kContainerHeader;

  UseKey(false);
  figures.plain_read = MeasureRead(corpus.plain_path, false);
  UseKey(true);
  figures.encrypted_read = MeasureRead(corpus.encrypted_path, true);
  figures.encrypted_write_out = MeasureWriteOut(corpus.text);
  VAREZ& document = DocumentFor(factory_parts);
  UseKey(true);
  figures.encrypted_write = MeasureWrite(document);
  return figures;
}

}  // namespace varez_bench
