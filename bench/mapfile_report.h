// The end of a mapping-file benchmark run: one table of the ratios the
// library is held to, at every size, each with its target and whether the
// run met it at the size of the targets; then every figure of every
// comparison with its spread, beside its floor.
#ifndef VAREZ_BENCH_MAPFILE_REPORT_H
#define VAREZ_BENCH_MAPFILE_REPORT_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "bench/mapfile_fixture.h"
#include "bench/mapfile_memory.h"

namespace varez_bench {

// Prints as the console reporter does and keeps each benchmark's real time
// per iteration, for the benchmarks that Google Benchmark times itself.
class TimingCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // Seconds per iteration of the benchmark registered as `name`; negative
  // when it did not run (filtered out, or stopped with an error).
  double Seconds(const std::string& name) const;

 private:
  std::map<std::string, double> seconds_;
};

// The benchmark name of an operation at a size, e.g. "ReadFirst/100000".
std::string BenchName(const std::string& operation, std::size_t factory_parts);

struct ReportSetting {
  std::vector<std::size_t> sizes;  // ascending
  std::string directory;           // where the files were
  FileSystem file_system;
  bool have_rapidjson = false;
};

// The size at which the targets are judged: 100000 factory parts when it
// ran, else the middle size.
std::size_t TargetSize(const std::vector<std::size_t>& sizes);

// Prints the report from the comparisons run (Comparisons()), the
// benchmarks Google Benchmark timed, the text size of each corpus and the
// heap figures. Returns how many targets were missed (figures that could not
// be computed count as neither).
int PrintReport(const ReportSetting& setting, const TimingCollector& timings,
                const std::map<std::size_t, std::size_t>& text_bytes,
                const std::map<std::size_t, MemoryFigures>& memory);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_MAPFILE_REPORT_H
