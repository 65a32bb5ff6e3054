// Speed and memory of reading and writing mapping files as a host sees them,
// set against what the hardware cannot avoid and against other readers of
// the same content.
//
// Every comparison runs its cases interleaved (mapfile_rounds.h) on the same
// input, in wall time, on files in a directory on a disk unless asked
// otherwise:
//   ReadFirst/N   fresh memory: the floor (read(2) of the file, memchr for
//                 its line ends, and the first touch of the records' memory:
//                 blocks of the same sizes allocated and written once per
//                 page), VAREZ::Read, the literal reader, RapidJSON; at the
//                 largest size also VAREZ::Read of the smallest, for the time
//                 per library part within each round (so in ReadReused too)
//   ReadReused/N  reused memory: the floor (read + memchr), the records'
//                 blocks allocated and zero-filled (what the records' layout
//                 costs), VAREZ::Read of the plain and the encrypted file,
//                 the literal reader, RapidJSON
//   Write/N       fresh memory: the floor (write(2) + fsync + rename of the
//                 text), VAREZ::Write over the file it wrote before, plain
//                 and encrypted, VAREZ::Write to a new path, AES-128-CBC of
//                 the text alone
//   GetFactoryPart/N  one lookup, as Google Benchmark times it
// The run first checks that every reader fills the same records (the ratios
// would compare different work otherwise) and ends with one table of ratios
// with their targets, then every figure with its floor.
//
// Flags of its own (beside Google Benchmark's):
//   --mapfile_sizes=10000,100000,1000000  factory parts per corpus
//   --mapfile_dir=DIR      where the files go (default /var/tmp, a disk)
//   --mapfile_tmpfs        the files in /dev/shm (memory) instead
//   --mapfile_rounds=N     rounds per comparison (default 15, 9, 3 by size;
//                          writes 15 up to 100k)
//   --mapfile_memory=0     skip the heap figures
//   --mapfile_verify=0     skip the check that the readers agree
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/mapfile_fixture.h"
#include "bench/mapfile_gen.h"
#include "bench/mapfile_memory.h"
#include "bench/mapfile_report.h"
#include "bench/mapfile_rounds.h"
#include "bench/mapfile_verify.h"
#include "bench/references/aes_alone.h"
#include "bench/references/document_records.h"
#include "bench/references/file_floor.h"
#include "bench/references/literal_reader.h"
#include "bench/references/record_touch.h"
#if VAREZ_BENCH_HAVE_RAPIDJSON
#include "bench/references/rapidjson_reader.h"
#endif

namespace varez_bench {
namespace {

struct Options {
  std::vector<std::size_t> sizes{10000, 100000, 1000000};
  std::string directory = "/var/tmp";
  int rounds = 0;  // 0: by size
  bool memory = true;
  bool verify = true;
};

Options& TheOptions() {
  static Options options;
  return options;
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

bool IsOff(const char* value) {
  return std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0;
}

// Takes this benchmark's own flags out of argv, leaving Google Benchmark's.
Options ParseOptions(int& argc, char** argv) {
  Options options;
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
    } else if (arg == "--mapfile_tmpfs") {
      options.directory = "/dev/shm";
    } else if (const char* v = value("--mapfile_rounds=")) {
      options.rounds = std::atoi(v);
      if (options.rounds < 1) Abort(std::string("bad --mapfile_rounds: ") + v);
    } else if (const char* v = value("--mapfile_memory=")) {
      options.memory = !IsOff(v);
    } else if (const char* v = value("--mapfile_verify=")) {
      options.verify = !IsOff(v);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return options;
}

// Enough rounds for a steady median where a run is short; at a million
// factory parts one run of a reader takes seconds and memory in gigabytes.
int RoundsFor(std::size_t factory_parts) {
  if (TheOptions().rounds > 0) return TheOptions().rounds;
  if (factory_parts <= 10000) return 15;
  if (factory_parts <= 100000) return 9;
  return 3;
}

// The writes wait for the disk, whose time varies from one sync to the next
// by as much as the encryption costs: more rounds there, where they are
// short enough.
int WriteRoundsFor(std::size_t factory_parts) {
  if (TheOptions().rounds > 0) return TheOptions().rounds;
  return factory_parts <= 100000 ? 15 : 3;
}

// The records' memory of a Read of each size, measured once.
RecordMemory& RecordsFor(std::size_t factory_parts) {
  static std::map<std::size_t, std::unique_ptr<RecordMemory>> records;
  std::unique_ptr<RecordMemory>& memory = records[factory_parts];
  if (!memory) {
    const Corpus& corpus = CorpusFor(factory_parts);
    memory = std::make_unique<RecordMemory>(MeasureRead(factory_parts, corpus.plain_path));
  }
  return *memory;
}

// The case that reads the smallest size beside the largest one.
constexpr const char* kSmallRead = "Read smallest";

bool Failed(std::string* error, const std::string& reason) {
  *error = reason;
  return false;
}

// A reader's case: one read into `document`, whose records are destroyed
// after the timing.
template <typename ReadOnce>
Case ReaderCase(const std::string& name, VAREZ& document, std::size_t factory_parts, bool key,
                ReadOnce read) {
  Case c;
  c.name = name;
  c.prepare = [key] { UseKey(key); };
  c.run = [&document, factory_parts, read](Laps&, std::string* error) {
    if (!read(document)) return Failed(error, "the read failed");
    if (document.GetNumOfFactoryParts() != static_cast<int>(factory_parts)) {
      return Failed(error, "the read missed factory parts");
    }
    return true;
  };
  c.finish = [&document] { DestroyRecords(document); };
  return c;
}

void AddReaders(std::vector<Case>& cases, VAREZ& document, const Corpus& corpus,
                bool with_encrypted) {
  const std::size_t n = corpus.factory_parts;
  const std::string plain = corpus.plain_path;
  cases.push_back(ReaderCase("Read", document, n, false, [plain](VAREZ& d) {
    std::string path = plain;
    return d.Read(path.data(), false) == EQV_RM_Success;
  }));
  // At the largest size, the smallest is read in every round as well, so
  // that the time per library part is compared between runs of one round.
  const std::vector<std::size_t>& sizes = TheOptions().sizes;
  if (n == sizes.back() && sizes.front() != n) {
    const std::size_t small = sizes.front();
    const std::string kept = KeptPlainPathFor(small);
    cases.push_back(ReaderCase(kSmallRead, document, small, false, [kept](VAREZ& d) {
      std::string path = kept;
      return d.Read(path.data(), false) == EQV_RM_Success;
    }));
  }
  if (with_encrypted) {
    const std::string encrypted = corpus.encrypted_path;
    cases.push_back(ReaderCase("Read encrypted", document, n, true, [encrypted](VAREZ& d) {
      std::string path = encrypted;
      return d.Read(path.data(), true) == EQV_RM_Success;
    }));
  }
  cases.push_back(ReaderCase("literal", document, n, false, [plain](VAREZ& d) {
    std::string path = plain;
    return ReadMappingLiterally(d, path.data(), false) == EQV_RM_Success;
  }));
#if VAREZ_BENCH_HAVE_RAPIDJSON
  const std::string json = JsonPathFor(n);
  cases.push_back(ReaderCase("RapidJSON", document, n, false, [json](VAREZ& d) {
    std::string error;
    return ReadMappingJson(d, json.c_str(), &error);
  }));
#endif
}

// Runs one comparison inside a Google Benchmark benchmark of one iteration:
// its time is the median of the library's case, its counters the median of
// every case in milliseconds.
void RunComparison(benchmark::State& state, const std::string& group, std::size_t n,
                   MemoryRegime regime, std::vector<Case>& cases, const std::string& main_case,
                   int rounds) {
  for (auto _ : state) {
    Comparison comparison = RunInterleaved(group, n, regime, cases, rounds);
    if (!comparison.error.empty()) {
      state.SkipWithError(comparison.error.c_str());
    } else {
      for (const CaseSamples& c : comparison.cases) {
        const double median = SpreadOf(WallSeconds(c)).median;
        state.counters[c.name] = median * 1e3;
        if (c.name == main_case) state.SetIterationTime(median);
      }
    }
    Comparisons().push_back(std::move(comparison));
  }
}

void BM_ReadFirst(benchmark::State& state, std::size_t n) {
  const Corpus& corpus = CorpusFor(n);
  RecordMemory& records = RecordsFor(n);
  const std::string plain = corpus.plain_path;
  std::vector<Case> cases;
  Case floor;
  floor.name = "floor";
  floor.prepare = [&records] { records.Prepare(); };
  floor.run = [&records, plain](Laps& laps, std::string* error) {
    FileBytes file;
    if (!ReadWholeFile(plain, &file)) return Failed(error, "cannot read " + plain);
    laps.Mark("read");
    benchmark::DoNotOptimize(CountLines(file.bytes.get(), file.size));
    laps.Mark("memchr");
    records.AllocateAndTouch();
    laps.Mark("first touch");
    return true;
  };
  floor.finish = [&records] { records.Release(); };
  cases.push_back(std::move(floor));
  VAREZ document;
  AddReaders(cases, document, corpus, false);
  RunComparison(state, "ReadFirst", n, MemoryRegime::kFresh, cases, "Read", RoundsFor(n));
}

void BM_ReadReused(benchmark::State& state, std::size_t n) {
  const Corpus& corpus = CorpusFor(n);
  RecordMemory& records = RecordsFor(n);
  const std::string plain = corpus.plain_path;
  std::vector<Case> cases;
  Case floor;
  floor.name = "floor";
  floor.run = [plain](Laps& laps, std::string* error) {
    FileBytes file;
    if (!ReadWholeFile(plain, &file)) return Failed(error, "cannot read " + plain);
    laps.Mark("read");
    benchmark::DoNotOptimize(CountLines(file.bytes.get(), file.size));
    laps.Mark("memchr");
    return true;
  };
  cases.push_back(std::move(floor));
  Case made;
  made.name = "records";
  made.prepare = [&records] { records.Prepare(); };
  made.run = [&records](Laps&, std::string*) {
    records.AllocateAndClear();
    return true;
  };
  made.finish = [&records] { records.Release(); };
  cases.push_back(std::move(made));
  VAREZ document;
  AddReaders(cases, document, corpus, true);
  RunComparison(state, "ReadReused", n, MemoryRegime::kReused, cases, "Read", RoundsFor(n));
}

Case WriteCase(const std::string& name, VAREZ& document, const std::string& path, bool encrypted,
               bool to_new_path) {
  Case c;
  c.name = name;
  c.prepare = [path, encrypted, to_new_path] {
    UseKey(encrypted);
    if (to_new_path) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  };
  c.run = [&document, path, encrypted](Laps&, std::string* error) {
    std::string target = path;
    if (!document.Write(target.data(), false, encrypted)) return Failed(error, "Write failed");
    return true;
  };
  return c;
}

void BM_Write(benchmark::State& state, std::size_t n) {
  const Corpus& corpus = CorpusFor(n);
  VAREZ& document = DocumentFor(n);
  const std::string plain = WorkspacePath("over.map");
  const std::string encrypted = WorkspacePath("over.enc");
  const std::string fresh = WorkspacePath("new.map");
  const std::string floor_path = WorkspacePath("floor.map");
  // The files that every Write over an existing file replaces.
  for (const auto& [path, encrypt] : {std::pair{plain, false}, std::pair{encrypted, true}}) {
    UseKey(encrypt);
    std::string target = path;
    if (!document.Write(target.data(), false, encrypt)) Abort("VAREZ::Write failed on " + path);
  }
  std::vector<Case> cases;
  Case floor;
  floor.name = "floor";
  floor.run = [&corpus, floor_path](Laps&, std::string* error) {
    return WriteAndSync(floor_path, corpus.text.data(), corpus.text.size(), error);
  };
  cases.push_back(std::move(floor));
  cases.push_back(WriteCase("Write", document, plain, false, false));
  cases.push_back(WriteCase("Write encrypted", document, encrypted, true, false));
  cases.push_back(WriteCase("Write new file", document, fresh, false, true));
  const AesCbcEncryptor encryptor;
  Case aes;
  aes.name = "AES";
  aes.run = [&corpus, &encryptor](Laps&, std::string* error) {
    if (encryptor.Encrypt(corpus.text.data(), corpus.text.size()) == 0) {
      return Failed(error, "encryption failed");
    }
    return true;
  };
  cases.push_back(std::move(aes));
  RunComparison(state, "Write", n, MemoryRegime::kFresh, cases, "Write", WriteRoundsFor(n));
  if (TheOptions().memory) MeasureWrites(document, n, plain, encrypted);
  std::error_code ignored;
  for (const std::string& path : {plain, encrypted, fresh, floor_path}) {
    std::filesystem::remove(path, ignored);
  }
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

void RegisterComparison(const std::string& group, std::size_t n,
                        void (*function)(benchmark::State&, std::size_t)) {
  benchmark::RegisterBenchmark(BenchName(group, n).c_str(),
                               [n, function](benchmark::State& state) { function(state, n); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

void RegisterAll(const Options& options) {
  for (std::size_t n : options.sizes) {
    RegisterComparison("ReadFirst", n, BM_ReadFirst);
    RegisterComparison("ReadReused", n, BM_ReadReused);
    RegisterComparison("Write", n, BM_Write);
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
  TheOptions() = ParseOptions(argc, argv);
  const Options& options = TheOptions();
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

  ReportSetting setting;
  setting.sizes = options.sizes;
  setting.directory = WorkspaceDirectory();
  setting.file_system = FileSystemOf(setting.directory);
#if VAREZ_BENCH_HAVE_RAPIDJSON
  setting.have_rapidjson = true;
#endif
  PrintReport(setting, timings, TextSizes(), MemoryBySize());

  FinishWorkspace();
  benchmark::Shutdown();
  return 0;
}
