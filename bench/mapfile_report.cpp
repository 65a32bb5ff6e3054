#include "bench/mapfile_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "bench/mapfile_gen.h"

namespace varez_bench {
namespace {

constexpr double kMega = 1e6;
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

struct Verdicts {
  int missed = 0;
};

// One target line: the figure, how it was made, the bound and the verdict.
void PrintRatio(Verdicts& verdicts, const char* what, double value, const std::string& detail,
                bool at_least, double bound) {
  if (std::isnan(value)) {  // a timing it needs did not run
    std::printf("  %-44s %8s   %-44s\n", what, "n/a", "(not run)");
    return;
  }
  const bool met = at_least ? value >= bound : value <= bound;
  if (!met) ++verdicts.missed;
  std::printf("  %-44s %8.2f   %-44s target %s %.2f  %s\n", what, value, detail.c_str(),
              at_least ? ">=" : "<=", bound, met ? "met" : "MISSED");
}

std::string Milliseconds(double a_seconds, const char* a, double b_seconds, const char* b) {
  char text[160];
  std::snprintf(text, sizeof text, "(%s %.1f ms, %s %.1f ms)", a, a_seconds * 1e3, b,
                b_seconds * 1e3);
  return text;
}

// Seconds of a benchmark, NaN when it did not run.
double Timing(const TimingCollector& t, const std::string& operation, std::size_t n) {
  const double seconds = t.Seconds(BenchName(operation, n));
  return seconds < 0 ? kMissing : seconds;
}

double CpuTiming(const TimingCollector& t, const std::string& operation, std::size_t n) {
  const double seconds = t.CpuSeconds(BenchName(operation, n));
  return seconds < 0 ? kMissing : seconds;
}

double Quotient(double numerator, double denominator) {
  return denominator > 0 ? numerator / denominator : kMissing;
}

void PrintSpeedTargets(Verdicts& v, const TimingCollector& t, const ReportSizes& sizes) {
  const std::size_t n = sizes.ratio;
  const double read = Timing(t, "Read/plain", n);
  const double read_enc = Timing(t, "Read/encrypted", n);
  const double literal = Timing(t, "Reference/literal", n);
  const double json = Timing(t, "Reference/rapidjson", n);
  std::printf("\nTargets at %zu factory parts (%zu library parts, text %.1f MB):\n", n,
              n * kLibPartsPerFactoryPart, static_cast<double>(sizes.text_bytes_at_ratio) / kMega);
  PrintRatio(v, "Read speed-up over the literal reader", Quotient(literal, read),
             Milliseconds(literal, "literal", read, "Read"), true, 4.0);
  PrintRatio(v, "Read speed-up over RapidJSON", Quotient(json, read),
             Milliseconds(json, "RapidJSON", read, "Read"), true, 1.5);
  PrintRatio(v, "encrypted Read / plain Read", Quotient(read_enc, read),
             Milliseconds(read_enc, "encrypted", read, "plain"), false, 1.2);
  // In CPU time: a write ends by syncing the file to the disk, and the wait
  // for the disk, which varies by far more than the encryption costs, is no
  // work of the encryption. Noise can make the difference negative.
  const double aes_cpu = CpuTiming(t, "Reference/aes", n);
  static const char* const kVariants[][2] = {
      {"Write", "encryption added to Write / AES alone"},
      {"WriteNew", "  the same, writing a new file (no backup)"},
      {"WriteOut", "  the same, the stream's write-out alone"},
      {"WriteOutFresh", "  the same, write-out into new memory"}};
  for (const auto& variant : kVariants) {
    const double added = CpuTiming(t, std::string(variant[0]) + "/encrypted", n) -
                         CpuTiming(t, std::string(variant[0]) + "/plain", n);
    PrintRatio(v, variant[1],
               Quotient(added, aes_cpu), Milliseconds(added, "CPU added", aes_cpu, "AES"), false,
               1.2);
  }
  const double records = Timing(t, "Reference/records", n);
  if (!std::isnan(records) && read > 0) {
    std::printf("  %-44s %8.2f   %-44s (for information)\n", "records alone / Read", records / read,
                Milliseconds(records, "records", read, "Read").c_str());
    std::printf("  %-44s %8.2f   %-44s (for information)\n",
                "literal reader / Read, records taken out", (literal - records) / (read - records),
                Milliseconds(literal - records, "literal", read - records, "Read").c_str());
  }
  const double fresh = Timing(t, "Read/plain-fresh", n);
  if (!std::isnan(fresh) && read > 0) {
    std::printf("  %-44s %8.2f   %-44s (for information)\n", "Read into new memory / Read",
                fresh / read, Milliseconds(fresh, "new pages", read, "reused").c_str());
  }
  const std::size_t small = sizes.all.front();
  const std::size_t large = sizes.all.back();
  const double per_small =
      Quotient(Timing(t, "Read/plain", small), double(small * kLibPartsPerFactoryPart));
  const double per_large =
      Quotient(Timing(t, "Read/plain", large), double(large * kLibPartsPerFactoryPart));
  char detail[160];
  std::snprintf(detail, sizeof detail, "(%.0f ns at %zu, %.0f ns at %zu)", per_large * 1e9, large,
                per_small * 1e9, small);
  PrintRatio(v, "Read time per library part, largest / smallest",
             small == large ? kMissing : Quotient(per_large, per_small), detail, false, 1.3);
}

void PrintThroughput(const TimingCollector& t, const ReportSizes& sizes,
                     const std::map<std::size_t, std::size_t>& text_bytes) {
  static const char* const kColumns[] = {
      "Read/plain", "Read/encrypted", "ReadText", "Write/plain", "Write/encrypted",
      "Reference/memchr", "Reference/aes", "Reference/literal", "Reference/rapidjson",
      "Reference/records"};
  static const char* const kHeads[] = {"Read",     "Read enc", "ReadText", "Write",    "Write enc",
                                       "memchr",   "AES",      "literal",  "RapidJSON",
                                       "records"};
  std::printf("\nThroughput in MB/s of mapping text (10^6 bytes; RapidJSON over the same content):\n");
  std::printf("  %9s", "parts");
  for (const char* head : kHeads) std::printf(" %10s", head);
  std::printf(" %12s %14s\n", "ns/lib part", "ns/GetFactory");
  for (std::size_t n : sizes.all) {
    const auto known = text_bytes.find(n);
    if (known == text_bytes.end()) continue;  // nothing of that size ran
    const auto bytes = static_cast<double>(known->second);
    std::printf("  %9zu", n);
    for (const char* column : kColumns) {
      const double s = t.Seconds(BenchName(column, n));
      if (s > 0) {
        std::printf(" %10.1f", bytes / s / kMega);
      } else {
        std::printf(" %10s", "-");
      }
    }
    const double read = t.Seconds(BenchName("Read/plain", n));
    const double lookup = t.Seconds(BenchName("GetFactoryPart", n));
    std::printf(" %12.1f %14.1f\n", read > 0 ? read * 1e9 / double(n * kLibPartsPerFactoryPart) : 0.0,
                lookup > 0 ? lookup * 1e9 : 0.0);
  }
}

std::string Megabytes(const char* label, std::int64_t bytes, const char* label2,
                      std::int64_t bound) {
  char text[160];
  std::snprintf(text, sizeof text, "(%s %.1f MB, %s %.1f MB)", label, double(bytes) / kMega, label2,
                double(bound) / kMega);
  return text;
}

void PrintMemory(Verdicts& v, const MemoryFigures& m) {
  const double text = static_cast<double>(m.text_size);
  const double cipher = static_cast<double>(m.cipher_size);
  std::printf("\nHeap at %zu factory parts (text %.1f MB, cipher text %.1f MB); the records of a "
              "read document take %.1f MB:\n",
              m.factory_parts, text / kMega, cipher / kMega, double(m.plain_read.records) / kMega);
  PrintRatio(v, "plain Read beyond the records / text size", m.plain_read.BeyondRecords() / text,
             Megabytes("beyond", m.plain_read.BeyondRecords(), "peak", m.plain_read.peak), false,
             1.2);
  // Bound: 1.2 x text + cipher; shown as a multiple of the text.
  const double encrypted_bound = (1.2 * text + cipher) / text;
  PrintRatio(v, "encrypted Read beyond the records / text", m.encrypted_read.BeyondRecords() / text,
             Megabytes("beyond", m.encrypted_read.BeyondRecords(), "peak", m.encrypted_read.peak),
             false, encrypted_bound);
  // The text and its cipher text, and no further copy: a few small
  // allocations (key copies, paths, the stream itself) are no copy.
  const std::int64_t bookkeeping = 64 * 1024;
  const std::int64_t write_bound = m.text_size + m.cipher_size + bookkeeping;
  PrintRatio(v, "encrypted write-out peak / text", m.encrypted_write_out.peak / text,
             Megabytes("peak", m.encrypted_write_out.peak, "text + cipher + 64 KiB", write_bound),
             false, static_cast<double>(write_bound) / text);
  std::printf("  %-44s %8.2f   %-44s (for information: formatting included)\n",
              "encrypted Write, whole call, peak / text", m.encrypted_write.peak / text,
              Megabytes("peak", m.encrypted_write.peak, "text + cipher",
                        m.text_size + m.cipher_size)
                  .c_str());
}

}  // namespace

void TimingCollector::ReportRuns(const std::vector<Run>& runs) {
  std::vector<Run> shown;
  for (const Run& run : runs) {
    if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
      const auto iterations = static_cast<double>(run.iterations);
      const std::string& name = run.run_name.function_name;
      seconds_[name].push_back(run.real_accumulated_time / iterations);
      cpu_seconds_[name].push_back(run.cpu_accumulated_time / iterations);
    }
    // Of a repeated benchmark only the summary lines are shown.
    if (run.repetitions <= 1 || run.run_type == Run::RT_Aggregate || run.error_occurred) {
      shown.push_back(run);
    }
  }
  if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

double TimingCollector::Median(const std::map<std::string, std::vector<double>>& runs,
                               const std::string& name) {
  const auto found = runs.find(name);
  if (found == runs.end() || found->second.empty()) return -1.0;
  std::vector<double> values = found->second;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double TimingCollector::Seconds(const std::string& name) const { return Median(seconds_, name); }

double TimingCollector::CpuSeconds(const std::string& name) const {
  return Median(cpu_seconds_, name);
}

std::string BenchName(const std::string& operation, std::size_t factory_parts) {
  return operation + "/" + std::to_string(factory_parts);
}

int PrintReport(const TimingCollector& timings, const ReportSizes& sizes,
                const std::map<std::size_t, std::size_t>& text_bytes,
                const MemoryFigures* memory) {
  Verdicts verdicts;
  PrintSpeedTargets(verdicts, timings, sizes);
  PrintThroughput(timings, sizes, text_bytes);
  if (memory != nullptr) PrintMemory(verdicts, *memory);
  std::printf("\n%d target(s) missed.\n", verdicts.missed);
  std::fflush(stdout);
  return verdicts.missed;
}

}  // namespace varez_bench
