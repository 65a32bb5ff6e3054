// The end of a mapping-file benchmark run: the collected timings turned into
// the figures the library is held to (speed ratios against the references,
// throughput, heap beyond the records), each with its target and whether the
// run met it.
#ifndef VAREZ_BENCH_MAPFILE_REPORT_H
#define VAREZ_BENCH_MAPFILE_REPORT_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "bench/mapfile_memory.h"

namespace varez_bench {

// Prints as the console reporter does (only the summary of a repeated
// benchmark) and keeps each benchmark's time per iteration: the median of
// its repetitions, which one disturbed repetition does not move.
class TimingCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // Seconds of real time per iteration of the benchmark registered as
  // `name`; negative when it did not run (filtered out, or stopped with an
  // error).
  double Seconds(const std::string& name) const;
  // The same in CPU time of the benchmark's thread.
  double CpuSeconds(const std::string& name) const;

 private:
  static double Median(const std::map<std::string, std::vector<double>>& runs,
                       const std::string& name);

  std::map<std::string, std::vector<double>> seconds_;
  std::map<std::string, std::vector<double>> cpu_seconds_;
};

// The benchmark name of an operation at a size, e.g. "Read/plain/100000".
std::string BenchName(const std::string& operation, std::size_t factory_parts);

struct ReportSizes {
  std::vector<std::size_t> all;  // every size that was run, ascending
  std::size_t ratio = 0;         // where the speed ratios are taken
  std::size_t text_bytes_at_ratio = 0;
};

// Prints the targets, the throughput table and, when `memory` is not null,
// the heap figures. Returns how many targets were missed (figures that could
// not be computed count as neither).
int PrintReport(const TimingCollector& timings, const ReportSizes& sizes,
                const std::map<std::size_t, std::size_t>& text_bytes,
                const MemoryFigures* memory);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_REPORT_H
