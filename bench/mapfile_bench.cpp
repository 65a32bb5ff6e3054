// Speed and memory of reading and writing mapping files, set against
// references over the same content: the line ends found with memchr (the
// floor), the straightforward getline-and-string-stream reader, RapidJSON
// over the equivalent JSON, and AES-128-CBC encryption alone.
//
// The run first checks that every reader fills the same records (the ratios
// would compare different work otherwise), then times, then measures the
// heap, and ends with the targets and whether they were met.
//
// Flags of its own (beside Google Benchmark's):
//   --mapfile_sizes=10000,100000,1000000  factory parts per corpus
//   --mapfile_dir=DIR      where the files go (default $TMPDIR, else /dev/shm,
//                          else /tmp)
//   --mapfile_memory=0     skip the heap measurement
//   --mapfile_verify=0     skip the check that the readers agree
//   --mapfile_keep_memory=0  leave the allocator as it is (see main)
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "bench/mapfile_fixture.h"
#include "bench/mapfile_gen.h"
#include "bench/mapfile_memory.h"
#include "bench/mapfile_report.h"
#include "bench/mapfile_verify.h"
#include "bench/references/aes_alone.h"
#include "bench/references/document_records.h"
#include "bench/references/line_count.h"
#include "bench/references/literal_reader.h"
#include "bench/references/rapidjson_reader.h"
#include "bench/references/records_only.h"
#include "varez/diagnostics.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace varez_bench {
namespace {

struct Options {
  std::vector<std::size_t> sizes{10000, 100000, 1000000};
  std::string directory;
  bool memory = true;
  bool verify = true;
  bool keep_memory = true;
};

// The size where the speed ratios and the heap are measured.
std::size_t RatioSize(const std::vector<std::size_t>& sizes) {
  if (std::find(sizes.begin(), sizes.end(), 100000) != sizes.end()) return 100000;
  return sizes[sizes.size() / 2];
}

std::vector<std::size_t> ParseSizes(const std::string& list) {
  std::vector<std::size_t> sizes;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string item = list.substr(start, comma - start);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || value == 0) Abort("bad --mapfile_sizes: " + list);
    sizes.push_back(static_cast<std::size_t>(value));
    start = comma + 1;
  }
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

// $TMPDIR when set; otherwise a memory file system where there is one, so
// that the files stay in memory between benchmarks (a disk's page cache may
// be reclaimed in between, and a Read would then time the disk); else /tmp.
std::string DefaultDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && *tmp != '\0') return tmp;
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  return "/tmp";
}

// Takes this benchmark's own flags out of argv, leaving Google Benchmark's.
Options ParseOptions(int& argc, char** argv) {
  Options options;
  options.directory = DefaultDirectory();
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* flag) -> const char* {
      const std::size_t n = std::strlen(flag);
      return arg.compare(0, n, flag) == 0 ? argv[i] + n : nullptr;
    };
    if (const char* v = value("--mapfile_sizes=")) {
      options.sizes = ParseSizes(v);
    } else if (const char* v = value("--mapfile_dir=")) {
      options.directory = v;
    } else if (const char* v = value("--mapfile_memory=")) {
      options.memory = std::strcmp(v, "0") != 0 && std::strcmp(v, "false") != 0;
    } else if (const char* v = value("--mapfile_verify=")) {
      options.verify = std::strcmp(v, "0") != 0 && std::strcmp(v, "false") != 0;
    } else if (const char* v = value("--mapfile_keep_memory=")) {
      options.keep_memory = std::strcmp(v, "0") != 0 && std::strcmp(v, "false") != 0;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return options;
}

// MB/s of mapping text and the time per library part, for every benchmark
// that handles a whole corpus per iteration.
void SetCorpusCounters(benchmark::State& state, const Corpus& corpus) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(corpus.text.size()));
  state.counters["per_lib_part"] =
      benchmark::Counter(static_cast<double>(corpus.library_parts),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The process keeps the memory it frees (see main), so an iteration reuses
// what the one before it freed. `fresh` hands it back to the system after
// each iteration instead, so that every read gets new pages from the kernel,
// as a host's first read in a process does.
void KeepFreedMemory() {
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, -1);  // never give the heap's top back
  mallopt(M_MMAP_MAX, 0);         // large blocks from the heap too, so they are reused
#endif
}

void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// Runs `read` once per iteration into one document and frees the records
// outside the timing.
template <typename ReadOnce>
void TimeReads(benchmark::State& state, std::size_t factory_parts, ReadOnce read,
               bool fresh = false) {
  VAREZ document;
  // The first read of a size grows the heap to hold its records; that is
  // paid once, untimed, so that every timed read at every size finds the
  // memory of the one before.
  static std::set<std::size_t> warmed;
  if (!fresh && warmed.insert(factory_parts).second) {
    read(document);
    DestroyRecords(document);
  }
  for (auto _ : state) {
    const bool ok = read(document);
    state.PauseTiming();
    const bool whole = document.GetNumOfFactoryParts() == static_cast<int>(factory_parts);
    DestroyRecords(document);
    if (fresh) ReturnFreedMemory();
    state.ResumeTiming();
    if (!ok || !whole) {
      state.SkipWithError(ok ? "the reader missed factory parts" : "the reader failed");
      break;
    }
  }
}

void BM_Read(benchmark::State& state, std::size_t n, bool encrypted, bool fresh) {
  const Corpus& corpus = CorpusFor(n);
  UseKey(encrypted);
  std::string path = encrypted ? corpus.encrypted_path : corpus.plain_path;
  TimeReads(
      state, n,
      [&](VAREZ& document) { return document.Read(path.data(), encrypted) == EQV_RM_Success; },
      fresh);
  SetCorpusCounters(state, corpus);
}

void BM_ReadText(benchmark::State& state, std::size_t n) {
  const Corpus& corpus = CorpusFor(n);
  TimeReads(state, n, [&](VAREZ& document) {
    return varez::ReadMappingText(document, corpus.text.data(), corpus.text.size(), nullptr) ==
           EQV_RM_Success;
  });
  SetCorpusCounters(state, corpus);
}

void BM_LiteralReader(benchmark::State& state, std::size_t n) {
  const Corpus& corpus = CorpusFor(n);
  UseKey(false);
  std::string path = corpus.plain_path;
  TimeReads(state, n, [&](VAREZ& document) {
    return ReadMappingLiterally(document, path.data(), false) == EQV_RM_Success;
  });
  SetCorpusCounters(state, corpus);
}

void BM_RapidJson(benchmark::State& state, std::size_t n) {
  const std::string& path = JsonPathFor(n);
  const Corpus& corpus = CorpusFor(n);
  TimeReads(state, n, [&](VAREZ& document) {
    std::string error;
    return ReadMappingJson(document, path.c_str(), &error);
  });
  SetCorpusCounters(state, corpus);
}

// The generated values of every factory part, held in memory once per size.
const std::vector<GeneratedFactoryPart>& ModelFor(std::size_t n) {
  static std::size_t made_for = 0;
  static std::vector<GeneratedFactoryPart> model;
  if (made_for != n) {
    model.clear();
    model.reserve(n);
    for (std::size_t i = 0; i < n; ++i) model.push_back(MakeFactoryPart(kMappingSeed, i));
    made_for = n;
  }
  return model;
}

void BM_RecordsOnly(benchmark::State& state, std::size_t n) {
  const Corpus& corpus = CorpusFor(n);
  const std::vector<GeneratedFactoryPart>& model = ModelFor(n);
  TimeReads(state, n, [&](VAREZ& document) {
    BuildRecords(document, kGeneratedVersion, model);
    return true;
  });
  SetCorpusCounters(state, corpus);
}

void BM_LineCount(benchmark::State& state, std::size_t n) {
  const Corpus& corpus = CorpusFor(n);
  for (auto _ : state) {
    std::size_t lines = CountLines(corpus.text.data(), corpus.text.size());
    benchmark::DoNotOptimize(lines);
  }
  SetCorpusCounters(state, corpus);
}

void BM_AesAlone(benchmark::State& state, std::size_t n) {
  const Corpus& corpus = CorpusFor(n);
  const AesCbcEncryptor encryptor;
  std::vector<unsigned char> cipher;
  for (auto _ : state) {
    if (!encryptor.Encrypt(corpus.text.data(), corpus.text.size(), cipher)) {
      state.SkipWithError("encryption failed");
      break;
    }
    benchmark::DoNotOptimize(cipher.data());
  }
  SetCorpusCounters(state, corpus);
}

// `over_existing`: every timed Write replaces the file the previous one left,
// backup copy included, as a host saving its mapping does; otherwise each
// Write goes to a path where no file is (no backup to make).
void BM_Write(benchmark::State& state, std::size_t n, bool encrypted, bool over_existing) {
  VAREZ& document = DocumentFor(n);
  const Corpus& corpus = CorpusFor(n);
  UseKey(encrypted);
  std::string path = WorkspacePath(std::string(over_existing ? "over" : "new") +
                                   (encrypted ? ".enc" : ".map"));
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (over_existing && !document.Write(path.data(), false, encrypted)) {
    state.SkipWithError("the first Write failed");
    return;
  }
  for (auto _ : state) {
    if (!over_existing) {
      state.PauseTiming();
      std::filesystem::remove(path, ignored);
      state.ResumeTiming();
    }
    if (!document.Write(path.data(), false, encrypted)) {
      state.SkipWithError("Write failed");
      break;
    }
  }
  std::filesystem::remove(path, ignored);
  SetCorpusCounters(state, corpus);
}

// The streams layer alone: an output stream given exactly the text (as
// VAREZ::Write hands it over) and closed, to a path without a file. What
// encryption adds here is the write-out's own share of what it adds to Write.
// `fresh`: the memory freed by each iteration goes back to the system, so
// the write-out's buffers are new pages, as in a host that writes now and
// then.
void BM_WriteOut(benchmark::State& state, std::size_t n, bool encrypted, bool fresh) {
  const Corpus& corpus = CorpusFor(n);
  UseKey(encrypted);
  std::string path = WorkspacePath(encrypted ? "out.enc" : "out.map");
  std::error_code ignored;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path, ignored);
    if (fresh) ReturnFreedMemory();
    std::string text = corpus.text;
    state.ResumeTiming();
    roz_oefstream stream;
    if (QV_OpenFile(path.data(), EQV_OpenFile_Write, stream, encrypted) != EQV_File_Success) {
      state.SkipWithError("the open failed");
      break;
    }
    stream.rdbuf()->str(std::move(text));
    stream.rdbuf()->pubseekoff(0, std::ios_base::end, std::ios_base::out);
    if (QV_CloseFile(stream) != EQV_File_Success) {
      state.SkipWithError("the write-out failed");
      break;
    }
  }
  std::filesystem::remove(path, ignored);
  SetCorpusCounters(state, corpus);
}

struct LookupKeys {
  std::size_t factory_parts = 0;
  std::vector<std::string> names;
  std::vector<std::string> cells;
};

// Every factory part of the document once, in an order that jumps through
// the whole table (a stride coprime to the count).
const LookupKeys& LookupKeysFor(VAREZ& document, std::size_t n) {
  static LookupKeys keys;
  if (keys.factory_parts == n) return keys;
  keys = LookupKeys();
  std::vector<std::string> names, cells;
  for (QV_MapFPart* part = document.GetFirstFactoryPart(); part != nullptr;
       part = document.GetNextFactoryPart()) {
    names.push_back(NameOf(*part));
    cells.push_back(CellOf(*part));
  }
  const std::size_t stride = 7919;  // prime, so coprime to every count but its multiples
  std::size_t step = (names.size() % stride == 0) ? 1 : stride;
  for (std::size_t i = 0, at = 0; i < names.size(); ++i, at = (at + step) % names.size()) {
    keys.names.push_back(names[at]);
    keys.cells.push_back(cells[at]);
  }
  keys.factory_parts = n;
  return keys;
}

void BM_GetFactoryPart(benchmark::State& state, std::size_t n) {
  VAREZ& document = DocumentFor(n);
  const LookupKeys& keys = LookupKeysFor(document, n);
  std::vector<std::string> names = keys.names;
  std::vector<std::string> cells = keys.cells;
  std::size_t next = 0;
  std::size_t missed = 0;
  for (auto _ : state) {
    QV_MapFPart* found = document.GetFactoryPart(names[next].data(), cells[next].data());
    benchmark::DoNotOptimize(found);
    missed += (found == nullptr);
    if (++next == names.size()) next = 0;
  }
  if (missed != 0) state.SkipWithError("a factory part of the document was not found");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Up to the size of the ratios, three repetitions (the report takes the
// fastest, as the least disturbed by other load). A corpus of a million
// factory parts takes seconds per pass: single passes, two of them for the
// benchmarks whose figures enter a target (the faster one counts).
template <typename Function, typename... Args>
benchmark::internal::Benchmark* Register(const std::string& operation, std::size_t n,
                                         std::size_t ratio, Function function, Args... args) {
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
      BenchName(operation, n).c_str(),
      [=](benchmark::State& state) { function(state, n, args...); });
  b->UseRealTime()->Unit(benchmark::kMillisecond);
  if (n <= ratio) {
    b->Repetitions(3);
  } else if (n >= 1000000) {
    b->Iterations(1)->Repetitions(operation.rfind("Read/", 0) == 0 ? 2 : 1);
  }
  return b;
}

void RegisterAll(const Options& options) {
  const std::size_t ratio = RatioSize(options.sizes);
  for (std::size_t n : options.sizes) {
    Register("Reference/memchr", n, ratio, BM_LineCount);
    Register("Reference/aes", n, ratio, BM_AesAlone);
    // The slow references serve the ratios; beyond that size they would
    // only make the run long.
    if (n <= ratio) {
      Register("Reference/literal", n, ratio, BM_LiteralReader);
      Register("Reference/rapidjson", n, ratio, BM_RapidJson);
      Register("Reference/records", n, ratio, BM_RecordsOnly);
    }
    Register("Read/plain", n, ratio, BM_Read, false, false);
    Register("Read/encrypted", n, ratio, BM_Read, true, false);
    if (n == ratio) Register("Read/plain-fresh", n, ratio, BM_Read, false, true);
    Register("ReadText", n, ratio, BM_ReadText);
    Register("Write/plain", n, ratio, BM_Write, false, true);
    Register("Write/encrypted", n, ratio, BM_Write, true, true);
    // Where the time of an encrypted write goes, for the ratios.
    if (n <= ratio) {
      Register("WriteNew/plain", n, ratio, BM_Write, false, false);
      Register("WriteNew/encrypted", n, ratio, BM_Write, true, false);
      Register("WriteOut/plain", n, ratio, BM_WriteOut, false, false);
      Register("WriteOut/encrypted", n, ratio, BM_WriteOut, true, false);
      Register("WriteOutFresh/plain", n, ratio, BM_WriteOut, false, true);
      Register("WriteOutFresh/encrypted", n, ratio, BM_WriteOut, true, true);
    }
    benchmark::RegisterBenchmark(BenchName("GetFactoryPart", n).c_str(),
                                 [n](benchmark::State& state) { BM_GetFactoryPart(state, n); })
        ->Unit(benchmark::kNanosecond);
  }
}

}  // namespace
}  // namespace varez_bench

int main(int argc, char** argv) {
  using namespace varez_bench;
  // The run configures its own key; an inherited key file must not decide
  // what the benchmarks measure.
  unsetenv("VAREZ_KEY_FILE");
  const Options options = ParseOptions(argc, argv);
  // Every size is timed with the allocator in the same state: memory freed
  // by one iteration is there for the next. Otherwise small sizes would
  // reuse their memory while a 1M corpus (5 GB of records) got part of it
  // new from the kernel each time, and the time per library part would
  // compare the two regimes instead of the library at two sizes.
  if (options.keep_memory) KeepFreedMemory();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::string error;
  if (!StartWorkspace(options.directory, &error)) {
    std::fprintf(stderr, "mapfile benchmark: %s\n", error.c_str());
    return 1;
  }
  if (options.verify) VerifyReadersAgree(options.sizes.front());
  RegisterAll(options);

  TimingCollector timings;
  benchmark::RunSpecifiedBenchmarks(&timings);

  ReportSizes sizes;
  sizes.all = options.sizes;
  sizes.ratio = RatioSize(options.sizes);
  MemoryFigures memory;
  if (options.memory) memory = MeasureMemory(sizes.ratio);
  const auto known = TextSizes().find(sizes.ratio);
  sizes.text_bytes_at_ratio = known == TextSizes().end() ? 0 : known->second;
  PrintReport(timings, sizes, TextSizes(), options.memory ? &memory : nullptr);

  FinishWorkspace();
  benchmark::Shutdown();
  return 0;
}
