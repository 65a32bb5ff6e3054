#include "bench/mapfile_report.h"

#include <cstdio>

#include "bench/mapfile_gen.h"

namespace varez_bench {
namespace {

constexpr double kMega = 1e6;

struct Verdicts {
  int missed = 0;
};

// One target line: the figure, how it was made, the bound and the verdict.
void PrintRatio(Verdicts& verdicts, const char* what, double value, const std::string& detail,
                bool at_least, double bound) {
  if (value != value || value < 0) {  // NaN or a missing timing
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

double Quotient(double numerator, double denominator) {
  if (numerator < 0 || denominator <= 0) return -1;
  return numerator / denominator;
}

void PrintSpeedTargets(Verdicts& v, const TimingCollector& t, const ReportSizes& sizes) {
  const std::size_t n = sizes.ratio;
  const double read = t.Seconds(BenchName("Read/plain", n));
  const double read_enc = t.Seconds(BenchName("Read/encrypted", n));
  const double literal = t.Seconds(BenchName("Reference/literal", n));
  const double json = t.Seconds(BenchName("Reference/rapidjson", n));
  const double aes = t.Seconds(BenchName("Reference/aes", n));
  std::printf("\nTargets at %zu factory parts (%zu library parts, text %.1f MB):\n", n,
              n * kLibPartsPerFactoryPart, static_cast<double>(sizes.text_bytes_at_ratio) / kMega);
  PrintRatio(v, "Read speed-up over the literal reader", Quotient(literal, read),
             Milliseconds(literal, "literal", read, "Read"), true, 4.0);
  PrintRatio(v, "Read speed-up over RapidJSON", Quotient(json, read),
             Milliseconds(json, "RapidJSON", read, "Read"), true, 1.5);
  PrintRatio(v, "encrypted Read / plain Read", Quotient(read_enc, read),
             Milliseconds(read_enc, "encrypted", read, "plain"), false, 1.2);
  for (const char* variant : {"Write", "WriteNew"}) {
    const double plain = t.Seconds(BenchName(std::string(variant) + "/plain", n));
    const double enc = t.Seconds(BenchName(std::string(variant) + "/encrypted", n));
    const double added = (plain < 0 || enc < 0) ? -1 : enc - plain;
    PrintRatio(v,
               variant == std::string("Write") ? "encryption added to Write / AES alone"
                                               : "  the same, writing a new file (no backup)",
               Quotient(added, aes), Milliseconds(added, "added", aes, "AES"), false, 1.2);
  }
  const std::size_t small = sizes.all.front();
  const std::size_t large = sizes.all.back();
  const double per_small =
      Quotient(t.Seconds(BenchName("Read/plain", small)), double(small * kLibPartsPerFactoryPart));
  const double per_large =
      Quotient(t.Seconds(BenchName("Read/plain", large)), double(large * kLibPartsPerFactoryPart));
  char detail[160];
  std::snprintf(detail, sizeof detail, "(%.0f ns at %zu, %.0f ns at %zu)", per_large * 1e9, large,
                per_small * 1e9, small);
  PrintRatio(v, "Read time per library part, largest / smallest",
             small == large ? -1 : Quotient(per_large, per_small), detail, false, 1.3);
}

void PrintThroughput(const TimingCollector& t, const ReportSizes& sizes,
                     const std::map<std::size_t, std::size_t>& text_bytes) {
  static const char* const kColumns[] = {
      "Read/plain", "Read/encrypted", "ReadText", "Write/plain", "Write/encrypted",
      "Reference/memchr", "Reference/aes", "Reference/literal", "Reference/rapidjson"};
  static const char* const kHeads[] = {"Read",     "Read enc", "ReadText", "Write",    "Write enc",
                                       "memchr",   "AES",      "literal",  "RapidJSON"};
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
  const double write_bound = (text + cipher) / text;
  PrintRatio(v, "encrypted write-out peak / text", m.encrypted_write_out.peak / text,
             Megabytes("peak", m.encrypted_write_out.peak, "text + cipher",
                       m.text_size + m.cipher_size),
             false, write_bound);
  std::printf("  %-44s %8.2f   %-44s (for information: formatting included)\n",
              "encrypted Write, whole call, peak / text", m.encrypted_write.peak / text,
              Megabytes("peak", m.encrypted_write.peak, "text + cipher",
                        m.text_size + m.cipher_size)
                  .c_str());
}

}  // namespace

void TimingCollector::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0) continue;
    const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
    const std::string& name = run.run_name.function_name;
    const auto known = seconds_.find(name);
    if (known == seconds_.end() || seconds < known->second) seconds_[name] = seconds;
  }
  ConsoleReporter::ReportRuns(runs);
}

double TimingCollector::Seconds(const std::string& name) const {
  const auto found = seconds_.find(name);
  return found == seconds_.end() ? -1.0 : found->second;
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
