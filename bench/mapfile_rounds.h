// Compared cases timed in alternation: every round runs each case once, in
// the same order (A B C, A B C, ...), so that whatever else the machine does
// meanwhile falls on every case alike, and a ratio is taken between the runs
// of one round. Each run is timed in wall time, with the thread's CPU time
// and its page faults beside it.
//
// The allocator is put into one of two regimes for a whole comparison:
// - fresh: glibc's usual settings, and the freed memory handed back to the
//   system before every run, so that a run gets new pages from the kernel,
//   as a host's first read in a process does;
// - reused: nothing freed is handed back, and each case runs once untimed
//   before the first round, so that every timed run reuses memory freed by
//   an earlier one, as a host that reads, clears and reads again does.
//
// Threads: one; the regimes are process-wide.
#ifndef VAREZ_BENCH_MAPFILE_ROUNDS_H
#define VAREZ_BENCH_MAPFILE_ROUNDS_H

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace varez_bench {

enum class MemoryRegime { kFresh, kReused };

const char* RegimeName(MemoryRegime regime);

// The wall time of named stretches inside one run (the parts of a floor).
class Laps {
 public:
  // Ends the current stretch, named `name`, and starts the next.
  void Mark(const char* name);
  const std::vector<std::pair<std::string, double>>& Stretches() const { return stretches_; }
  void Restart();

 private:
  double started_ = 0;
  std::vector<std::pair<std::string, double>> stretches_;
};

struct Case {
  std::string name;
  // Untimed, before every run (and the untimed warm-up run); may be empty.
  std::function<void()> prepare;
  // The timed work. False (with a reason in *error) stops the comparison.
  std::function<bool(Laps& laps, std::string* error)> run;
  // Untimed, after every run: frees what the run made; may be empty.
  std::function<void()> finish;
};

struct Sample {
  double wall = 0;  // seconds
  double cpu = 0;   // seconds of the thread's CPU time
  long faults = 0;  // minor and major page faults
  std::vector<std::pair<std::string, double>> stretches;
};

struct CaseSamples {
  std::string name;
  std::vector<Sample> samples;  // one per round
};

struct Comparison {
  std::string group;
  std::size_t factory_parts = 0;
  MemoryRegime regime = MemoryRegime::kFresh;
  std::vector<CaseSamples> cases;
  std::string error;  // empty when every run succeeded

  // Null when no case of that name ran.
  const CaseSamples* Find(const std::string& name) const;
};

// Runs `rounds` rounds of `cases` under `regime`.
Comparison RunInterleaved(const std::string& group, std::size_t factory_parts, MemoryRegime regime,
                          std::vector<Case>& cases, int rounds);

// Every comparison run so far, in order.
std::vector<Comparison>& Comparisons();
// The comparison of that group and size; null when it did not run.
const Comparison* FindComparison(const std::string& group, std::size_t factory_parts);

// The median of a set of figures with its lowest and highest.
struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
  std::size_t count = 0;  // 0: no figures
};
Spread SpreadOf(std::vector<double> values);

// Per round, the wall seconds of a case.
std::vector<double> WallSeconds(const CaseSamples& samples);

// The allocator regimes, and handing freed memory back to the system.
void UseMemoryRegime(MemoryRegime regime);
void ReturnFreedMemory();

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_ROUNDS_H
