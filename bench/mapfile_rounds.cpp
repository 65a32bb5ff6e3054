/*
 * Times competing cases round by round and reduces their samples to a median and a range.
 * RunInterleaved sets up the allocator, then sends each run, warm-up or timed, through one lambda
 * that prepares, reads the counters, runs, reads them again and cleans up. It returns its
 * Comparison without adding it to Comparisons(), the list FindComparison searches, so the caller
 * has to append it.
 */
#include "bench/mapfile_rounds.h"

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>

namespace varez_bench {
namespace {

double Now(clockid_t clock) {
  timespec at{};
  clock_gettime(clock, &at);
  return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) * 1e-9;
}

// RUSAGE_THREAD counts the calling thread alone, matching the thread CPU clock used beside it.
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// glibc's own defaults, set explicitly: memory above the thresholds goes back
// to the system when freed, large blocks are mapped on their own.
constexpr int kDefaultTrimThreshold = 128 * 1024;
constexpr int kDefaultMmapThreshold = 128 * 1024;
constexpr int kDefaultMmapMax = 65536;

}  // namespace

const char* RegimeName(MemoryRegime regime) {
  return regime == MemoryRegime::kFresh ? "fresh memory" : "reused memory";
}

void Laps::Restart() {
  stretches_.clear();
  started_ = Now(CLOCK_MONOTONIC);
}

// One clock reading both ends a stretch and starts the next, so no time falls between them:
// started at 0.8, marks at 1.0 and 1.5 give 0.2 and 0.5. Time after the last mark belongs to no
// stretch.
void Laps::Mark(const char* name) {
  const double now = Now(CLOCK_MONOTONIC);
  stretches_.emplace_back(name, now - started_);
  started_ = now;
}

const CaseSamples* Comparison::Find(const std::string& name) const {
  for (const CaseSamples& c : cases) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

void UseMemoryRegime(MemoryRegime regime) {
#ifdef __GLIBC__
  if (regime == MemoryRegime::kReused) {
    mallopt(M_TRIM_THRESHOLD, -1);  // never give the heap's top back
    mallopt(M_MMAP_MAX, 0);         // large blocks from the heap too, so they are reused
  } else {
    // Setting a threshold explicitly also stops glibc from adjusting it as blocks are freed, so
    // earlier runs cannot shift it.
    mallopt(M_MMAP_MAX, kDefaultMmapMax);
    mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
  }
#endif
  ReturnFreedMemory();
}

void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

Comparison RunInterleaved(const std::string& group, std::size_t factory_parts, MemoryRegime regime,
                          std::vector<Case>& cases, int rounds) {
  Comparison result;
  result.group = group;
  result.factory_parts = factory_parts;
  result.regime = regime;
  for (const Case& c : cases) result.cases.push_back(CaseSamples{c.name, {}});
  UseMemoryRegime(regime);
  Laps laps;
  auto run_once = [&](Case& c, Sample* sample) {
    if (c.prepare) c.prepare();
    // Comes after prepare, so that memory prepare freed goes back too.
    if (regime == MemoryRegime::kFresh) ReturnFreedMemory();
    std::string error;
    const long faults = PageFaults();
    const double cpu = Now(CLOCK_THREAD_CPUTIME_ID);
    laps.Restart();
    // The readings nest, with wall time innermost: it leaves out the system calls that read the
    // other counters.
    const double wall = Now(CLOCK_MONOTONIC);
    const bool ok = c.run(laps, &error);
    const double wall_end = Now(CLOCK_MONOTONIC);
    const double cpu_end = Now(CLOCK_THREAD_CPUTIME_ID);
    const long faults_end = PageFaults();
    // Runs before the result is looked at, so a failed run is cleaned up as well.
    if (c.finish) c.finish();
    if (!ok) {
      result.error = c.name + ": " + (error.empty() ? std::string("failed") : error);
      return false;
    }
    if (sample != nullptr) {
      sample->wall = wall_end - wall;
      sample->cpu = cpu_end - cpu;
      sample->faults = faults_end - faults;
      sample->stretches = laps.Stretches();
    }
    return true;
  };
  if (regime == MemoryRegime::kReused) {
    for (Case& c : cases) {
      if (!run_once(c, nullptr)) return result;
    }
  }
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      Sample sample;
      // Samples of earlier runs stay in the result: if B fails in round 3, A has three and B two.
      // FindComparison passes over such a comparison because its error is set.
      if (!run_once(cases[i], &sample)) return result;
      result.cases[i].samples.push_back(std::move(sample));
    }
  }
  return result;
}

std::vector<Comparison>& Comparisons() {
  static std::vector<Comparison> all;
  return all;
}

const Comparison* FindComparison(const std::string& group, std::size_t factory_parts) {
  for (const Comparison& c : Comparisons()) {
    if (c.group == group && c.factory_parts == factory_parts && c.error.empty()) return &c;
  }
  return nullptr;
}

Spread SpreadOf(std::vector<double> values) {
  Spread spread;
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  // With an even count the two middle values are averaged: 1, 2, 4, 9 gives 3.
  const std::size_t middle = values.size() / 2;
  spread.median =
      values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  spread.low = values.front();
  spread.high = values.back();
  spread.count = values.size();
  return spread;
}

std::vector<double> WallSeconds(const CaseSamples& samples) {
  std::vector<double> seconds;
  for (const Sample& s : samples.samples) seconds.push_back(s.wall);
  return seconds;
}

}  // namespace varez_bench
