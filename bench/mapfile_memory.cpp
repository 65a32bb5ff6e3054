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
  CountHeap(true);
  const std::int64_t start = HeapInUse();
  const EQV_RM_RetVal result = document.Read(path.data(), encrypted);
  ReadMemory figures;
  figures.peak = HeapPeak() - start;
  figures.records = HeapInUse() - start;
  CountHeap(false);
  DestroyRecords(document);
  if (result != EQV_RM_Success) Abort("VAREZ::Read failed on " + path);
  return figures;
}

// The stream's buffer gets exactly the text, as VAREZ::Write hands it over
// (a string moved in, no growth slack), so the peak is the text plus what
// closing adds to it.
WriteMemory MeasureWriteOut(const std::string& text) {
  std::string path = WorkspacePath("memory-out.enc");
  CountHeap(true);
  const std::int64_t start = HeapInUse();
  {
    roz_oefstream stream;
    if (QV_OpenFile(path.data(), EQV_OpenFile_Write, stream, true) != EQV_File_Success) {
      Abort("cannot open " + path + " for an encrypted write");
    }
    stream.rdbuf()->str(std::string(text));
    stream.rdbuf()->pubseekoff(0, std::ios_base::end, std::ios_base::out);
    if (QV_CloseFile(stream) != EQV_File_Success) Abort("the encrypted write-out failed");
  }
  const WriteMemory figures{HeapPeak() - start};
  CountHeap(false);
  return figures;
}

WriteMemory MeasureWrite(VAREZ& document) {
  std::string path = WorkspacePath("memory-write.map");
  if (!document.Write(path.data(), false, true)) Abort("VAREZ::Write failed on " + path);
  CountHeap(true);
  const std::int64_t start = HeapInUse();
  const bool written = document.Write(path.data(), false, true);
  const WriteMemory figures{HeapPeak() - start};
  CountHeap(false);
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
