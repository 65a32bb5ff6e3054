// The varez tool on big mapping files, run as a user runs it: a separate
// process per command, timed from start to exit, its peak memory (the
// largest resident set, as the system reports it for the child) taken from
// wait4. Measures `show`, `show --json`, `import`, `check` and `merge` (the
// file merged with itself as base, ours and theirs: every unit compared, none
// changed) at 10k and 200k factory parts (three library parts each), and prints beside every
// figure the floors: the size of the file and the memory that the document's
// own records take (what any reader of the whole file must hold).
//
// POSIX only (posix_spawn, wait4). Flags besides Google Benchmark's:
//   --tool=PATH  the varez to run (default: the one built with this tree),
//                so that another build can be measured the same way
//   --dir=DIR    where the files go (default: the working directory; keep
//                it on a real disk)
// The compared commands run interleaved (random interleaving), each case
// repeated; medians and spread are reported.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/mapfile_gen.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"

extern char** environ;

namespace {

std::string g_tool = VAREZ_TOOL;
std::string g_dir;

struct Run {
  double seconds = 0;
  double peakMiB = 0;
  int status = -1;
};

// Runs the tool with `args`, standard output to `out` (empty: discarded into
// a scratch file), and measures it.
Run RunTool(const std::vector<std::string>& args, const std::string& out) {
  std::vector<std::string> argv{g_tool};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const std::string sink = out.empty() ? g_dir + "/stdout.scratch" : out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, sink.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Run run;
  if (posix_spawn(&pid, g_tool.c_str(), &actions, nullptr, pointers.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

struct Files {
  std::string map;
  std::string json;
  double mapMiB = 0;
  double jsonMiB = 0;
};

// The mapping file of `parts` factory parts and its JSON, made once.
const Files& FilesFor(std::size_t parts) {
  static std::map<std::size_t, Files> made;
  auto found = made.find(parts);
  if (found != made.end()) return found->second;
  Files files;
  files.map = g_dir + "/tool_bench_" + std::to_string(parts) + ".map";
  files.json = g_dir + "/tool_bench_" + std::to_string(parts) + ".json";
  // Made in a child process: a child's peak memory as the system reports it
  // starts from its parent's peak, so the parent must stay small.
  const pid_t maker = fork();
  if (maker == 0) {
    const std::string text = varez_bench::MakeMappingText(varez_bench::kMappingSeed, parts);
    std::ofstream(files.map, std::ios::binary) << text;
    _exit(0);
  }
  int made_status = 0;
  waitpid(maker, &made_status, 0);
  if (RunTool({"show", files.map, "--json"}, files.json).status != 0) {
    std::fprintf(stderr, "tool_bench: %s show --json failed\n", g_tool.c_str());
    std::exit(1);
  }
  files.mapMiB = static_cast<double>(std::filesystem::file_size(files.map)) / (1 << 20);
  files.jsonMiB = static_cast<double>(std::filesystem::file_size(files.json)) / (1 << 20);
  return made.emplace(parts, files).first->second;
}

// The memory that the records of `parts` factory parts take at the least.
double RecordsMiB(std::size_t parts) {
  const double perPart = sizeof(QV_MapFPart) + sizeof(QV_MapLibList) +
                         varez_bench::kLibPartsPerFactoryPart * sizeof(QV_MapLibPart);
  return perPart * static_cast<double>(parts) / (1 << 20);
}

enum class Command { kShow, kShowJson, kImport, kCheck, kMerge };

void BM_Tool(benchmark::State& state, Command command) {
  const std::size_t parts = static_cast<std::size_t>(state.range(0));
  const Files& files = FilesFor(parts);
  const std::string imported = g_dir + "/tool_bench_imported.map";
  const std::string merged = g_dir + "/tool_bench_merged.map";
  double peak = 0;
  double seconds = 0;
  for (auto _ : state) {
    std::vector<std::string> args;
    switch (command) {
      case Command::kShow:
        args = {"show", files.map};
        break;
      case Command::kShowJson:
        args = {"show", files.map, "--json"};
        break;
      case Command::kImport:
        std::filesystem::remove(imported);
        args = {"import", files.json, "-o", imported};
        break;
      case Command::kCheck:
        args = {"check", files.map};
        break;
      case Command::kMerge:
        std::filesystem::remove(merged);
        args = {"merge", files.map, files.map, files.map, "-o", merged};
        break;
    }
    const Run run = RunTool(args, "");
    if (run.status != 0) {
      state.SkipWithError("the tool failed");
      break;
    }
    state.SetIterationTime(run.seconds);
    seconds += run.seconds;
    peak = run.peakMiB;
  }
  state.counters["peak_MiB"] = peak;
  state.counters["records_MiB_floor"] = RecordsMiB(parts);
  state.counters["file_MiB"] = command == Command::kImport ? files.jsonMiB : files.mapMiB;
  state.counters["us_per_part"] =
      seconds * 1e6 / static_cast<double>(parts) / static_cast<double>(state.iterations());
}

void Register(const char* name, Command command) {
  benchmark::RegisterBenchmark(name, BM_Tool, command)
      ->Arg(10000)
      ->Arg(200000)
      ->UseManualTime()
      ->Iterations(1)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  g_dir = std::filesystem::current_path().string();
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--tool=", 0) == 0) {
      g_tool = arg.substr(7);
    } else if (arg.rfind("--dir=", 0) == 0) {
      g_dir = arg.substr(6);
    } else {
      rest.push_back(argv[i]);
    }
  }
  // Compared cases interleaved, so that a slow moment of the machine spreads
  // over all of them.
  // Five repetitions unless the command line says otherwise.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char repetitions[] = "--benchmark_repetitions=5";
  rest.insert(rest.begin() + 1, interleave);
  rest.insert(rest.begin() + 1, repetitions);
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  std::printf("tool: %s\nfiles in: %s\n", g_tool.c_str(), g_dir.c_str());
  Register("show", Command::kShow);
  Register("show_json", Command::kShowJson);
  Register("import", Command::kImport);
  Register("check", Command::kCheck);
  Register("merge", Command::kMerge);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::size_t parts : {std::size_t{10000}, std::size_t{200000}}) {
    const Files& files = FilesFor(parts);
    std::filesystem::remove(files.map);
    std::filesystem::remove(files.json);
  }
  std::filesystem::remove(g_dir + "/tool_bench_imported.map");
  std::filesystem::remove(g_dir + "/tool_bench_merged.map");
  std::filesystem::remove(g_dir + "/stdout.scratch");
  return 0;
}
