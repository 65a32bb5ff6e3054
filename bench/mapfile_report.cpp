/*
 * Turns the samples of the timed comparisons and the heap figures into a printed report with
 * targets. Ratios are formed within each round first and only then reduced to a median and range,
 * so a slow spell that hits a whole round largely cancels out. Missing data travels as an empty
 * figure or a NaN and is printed as a dash, without a verdict. Verdicts are counted as the table
 * rows are printed, and the number of missed targets is the return value of the whole report.
 */
#include "bench/mapfile_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>

#include "bench/mapfile_gen.h"
#include "bench/mapfile_rounds.h"

namespace varez_bench {
namespace {

constexpr double kMega = 1e6;
// The case of the largest size's comparisons that reads the smallest size.
constexpr const char* kSmallestRead = "Read smallest";
// Stands for a time or size that was not measured. It passes through arithmetic unchanged, so a
// difference with one missing side is missing too.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A figure at one size: the median over the rounds with its lowest and
// highest, or one value (count 1), or nothing (count 0).
using Figure = Spread;

// Wraps a single measurement, such as a heap peak, so that it fits the same table as the timed
// ratios. NaN gives the empty figure.
Figure One(double value) {
  Figure f;
  if (std::isnan(value)) return f;
  f.median = f.low = f.high = value;
  f.count = 1;
  return f;
}

// Per round, numerator's run over denominator's run.
Figure PairedRatio(const Comparison* c, const std::string& numerator,
                   const std::string& denominator) {
  // A comparison that was not run, or a case it does not have, leads to an empty figure and not to
  // an error, so callers can pass lookups straight in.
  if (c == nullptr) return Figure{};
  const CaseSamples* a = c->Find(numerator);
  const CaseSamples* b = c->Find(denominator);
  if (a == nullptr || b == nullptr) return Figure{};
  std::vector<double> ratios;
  // Rounds are matched by index up to the shorter list. Runs of 110, 126 and 150 ms over 100, 120
  // and 100 ms give 1.10, 1.05 and 1.50, so the median is 1.10 and the range 1.05-1.50.
  for (std::size_t i = 0; i < a->samples.size() && i < b->samples.size(); ++i) {
    // A run too short for the clock would divide by zero, so its round is left out.
    if (b->samples[i].wall > 0) ratios.push_back(a->samples[i].wall / b->samples[i].wall);
  }
  return SpreadOf(ratios);
}

// Per round, numerator's run over the sum of the denominators' runs.
Figure RatioToSum(const Comparison* c, const std::string& numerator,
                  const std::vector<std::string>& denominators) {
  if (c == nullptr) return Figure{};
  const CaseSamples* a = c->Find(numerator);
  std::vector<const CaseSamples*> parts;
  for (const std::string& name : denominators) parts.push_back(c->Find(name));
  // Every denominator has to exist; a sum with one part left out would make the ratio look larger
  // than it is.
  if (a == nullptr || std::find(parts.begin(), parts.end(), nullptr) != parts.end()) {
    return Figure{};
  }
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a->samples.size(); ++i) {
    double sum = 0;
    for (const CaseSamples* part : parts) {
      // Stops at the first round that one of the parts lacks and reports the complete rounds
      // before it.
      if (i >= part->samples.size()) return SpreadOf(ratios);
      sum += part->samples[i].wall;
    }
    if (sum > 0) ratios.push_back(a->samples[i].wall / sum);
  }
  return SpreadOf(ratios);
}

// Per round, (with - without) / reference, in wall or CPU time.
Figure AddedRatio(const Comparison* c, const std::string& with, const std::string& without,
                  const std::string& reference, bool cpu) {
  // Relates the extra cost of one case over another to a third. With 130 ms, 100 ms and a
  // reference of 25 ms the result is (130 - 100) / 25 = 1.20.
  if (c == nullptr) return Figure{};
  const CaseSamples* a = c->Find(with);
  const CaseSamples* b = c->Find(without);
  const CaseSamples* r = c->Find(reference);
  if (a == nullptr || b == nullptr || r == nullptr) return Figure{};
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a->samples.size() && i < b->samples.size() && i < r->samples.size();
       ++i) {
    const Sample& x = a->samples[i];
    const Sample& y = b->samples[i];
    const Sample& z = r->samples[i];
    // Can be negative when noise makes the case with the extra work the faster one. Such rounds
    // are kept, as dropping them would push the median up.
    const double added = cpu ? x.cpu - y.cpu : x.wall - y.wall;
    const double base = cpu ? z.cpu : z.wall;
    if (base > 0) ratios.push_back(added / base);
  }
  return SpreadOf(ratios);
}

// Used for the detail texts only. These are medians of each case by itself, so dividing two of
// them need not give exactly the ratio shown in the row.
double MedianSeconds(const Comparison* c, const std::string& name) {
  if (c == nullptr) return kNaN;
  const CaseSamples* s = c->Find(name);
  if (s == nullptr || s->samples.empty()) return kNaN;
  return SpreadOf(WallSeconds(*s)).median;
}

// The bounds are inclusive. An upper target uses only high and a lower one only low; the other
// field stays 0 and is not looked at.
struct Target {
  enum Kind { kNone, kAtMost, kAtLeast, kWithin } kind = kNone;
  double low = 0;
  double high = 0;

  bool Met(double value) const {
    switch (kind) {
      case kAtMost:
        return value <= high;
      case kAtLeast:
        return value >= low;
      case kWithin:
        return value >= low && value <= high;
      // A target without a bound accepts any value, but RatioTable leaves such rows out of the
      // count before asking.
      default:
        return true;
    }
  }
  std::string Text() const {
    char text[48];
    switch (kind) {
      case kAtMost:
        std::snprintf(text, sizeof text, "<= %.2f", high);
        break;
      case kAtLeast:
        std::snprintf(text, sizeof text, ">= %.2f", low);
        break;
      case kWithin:
        std::snprintf(text, sizeof text, "%.2f-%.2f", low, high);
        break;
      default:
        std::snprintf(text, sizeof text, "(info)");
        break;
    }
    return text;
  }
};

Target AtMost(double bound) { return Target{Target::kAtMost, 0, bound}; }
Target AtLeast(double bound) { return Target{Target::kAtLeast, bound, 0}; }
Target Within(double low, double high) { return Target{Target::kWithin, low, high}; }
Target Info() { return Target{}; }

// Three shapes by count: a dash for nothing, "1.10" for a single value and "1.10 (1.05-1.50)" for
// a spread, which fits the 22 characters of a column.
std::string FigureText(const Figure& f) {
  char text[64];
  if (f.count == 0) return "-";
  if (f.count == 1) {
    std::snprintf(text, sizeof text, "%.2f", f.median);
  } else {
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", f.median, f.low, f.high);
  }
  return text;
}

std::string Ms(double seconds) {
  char text[32];
  // Checked first so that an unmeasured case shows as a dash and not as "nan ms".
  if (std::isnan(seconds)) return "-";
  std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  return text;
}

// Decimal megabytes: 2500000 bytes print as "2.5 MB".
std::string Mb(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / kMega);
  return text;
}

// Shared by reference with the table. Rows without a target or without a figure add to neither
// count.
struct Verdicts {
  int missed = 0;
  int met = 0;
};

// Prints one line per figure with a column for each size, and judges only the value at the target
// size. It holds references to the sizes and the verdict counts, so both must outlive it.
class RatioTable {
 public:
  RatioTable(const std::vector<std::size_t>& sizes, std::size_t target_size, Verdicts& verdicts)
      : sizes_(sizes), target_size_(target_size), verdicts_(verdicts) {}

  void Head() const {
    // The widths 50, 22, 10 and 7 are repeated in Row and Line; change them together or the
    // columns no longer line up.
    std::printf("  %-50s", "figure");
    for (std::size_t n : sizes_) std::printf(" %22zu", n);
    std::printf("  %-10s %-7s  %s\n", "target", "verdict", "at the target size");
  }

  // `figure_at(n)` gives the figure at a size; `detail` what it was made of
  // at the target size (the figures beside their floor).
  void Row(const std::string& label, const std::function<Figure(std::size_t)>& figure_at,
           const Target& target, const std::string& detail) {
    std::printf("  %-50s", label.c_str());
    // Filled when the loop reaches the target size. If that size were not in the list, the figure
    // would stay empty and the verdict would be n/a.
    Figure at_target;
    for (std::size_t n : sizes_) {
      const Figure f = figure_at(n);
      if (n == target_size_) at_target = f;
      std::printf(" %22s", FigureText(f).c_str());
    }
    std::printf("  %-10s %-7s  %s\n", target.Text().c_str(), Verdict(at_target, target),
                detail.c_str());
  }

  // A figure over the sizes rather than at one, judged as it stands.
  void Line(const std::string& label, const Figure& figure, const Target& target,
            const std::string& detail) {
    std::printf("  %-50s", label.c_str());
    // Fills every column but the last with blanks, so the figure stands under the last size.
    // Writing i + 1 on the left avoids an unsigned wrap for an empty list.
    for (std::size_t i = 0; i + 1 < sizes_.size(); ++i) std::printf(" %22s", "");
    std::printf(" %22s  %-10s %-7s  %s\n", FigureText(figure).c_str(), target.Text().c_str(),
                Verdict(figure, target), detail.c_str());
  }

 private:
  // Also updates the counts, so it must be called exactly once per printed row. The results are
  // string literals and can go to printf directly.
  const char* Verdict(const Figure& f, const Target& target) {
    if (target.kind == Target::kNone) return "";
    // A figure that could not be measured counts as neither met nor missed, so an incomplete run
    // is not reported as a failure.
    if (f.count == 0) return "n/a";
    // A figure with a spread is judged by its median.
    if (target.Met(f.median)) {
      ++verdicts_.met;
      return "met";
    }
    ++verdicts_.missed;
    return "MISSED";
  }

  const std::vector<std::size_t>& sizes_;
  std::size_t target_size_;
  Verdicts& verdicts_;
};

std::string TwoTimes(const char* a, double a_seconds, const char* b, double b_seconds) {
  return std::string(a) + " " + Ms(a_seconds) + ", " + b + " " + Ms(b_seconds);
}

// Returns the first line only. A file that cannot be opened gives an empty string, which
// PrintSetting shows as unknown.
std::string FileText(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

void PrintSetting(const ReportSetting& setting) {
  std::printf("\nVAREZ mapping-file benchmark\n");
  std::printf("  files:   %s (%s%s)\n", setting.directory.c_str(), setting.file_system.type.c_str(),
              setting.file_system.in_memory
                  ? ", in memory: a sync costs nothing, so Write shows no disk"
                  : ", on a disk: Write waits for its syncs");
  std::printf(
      "  times:   wall time; each comparison runs its cases interleaved (A B C, A B C, "
      "...)\n"
      "           on the same input; a ratio is taken within each round and shown as "
      "the median\n"
      "           over the rounds (lowest-highest)\n");
  std::printf(
      "  memory:  first = a Read into fresh memory (freed memory handed back to the "
      "system\n"
      "           before every run); reused = a Read into memory freed by an earlier "
      "one\n");
  // The kernel lists all modes on one line with the active one in brackets, so the line is printed
  // as it is. Huge pages change the cost of first touching memory, which weighs on the first-read
  // figures.
  const std::string thp = FileText("/sys/kernel/mm/transparent_hugepage/enabled");
  // Null when the variable is not set, hence the replacement text in the printf below.
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::printf("  pages:   transparent huge pages %s; GLIBC_TUNABLES %s\n",
              thp.empty() ? "(unknown)" : thp.c_str(), tunables ? tunables : "(unset)");
  if (!setting.have_rapidjson) {
    std::printf("  built without RapidJSON: its reference is not measured\n");
  }
}

void PrintRatios(const ReportSetting& setting, const std::map<std::size_t, std::size_t>& text_bytes,
                 const std::map<std::size_t, MemoryFigures>& memory, Verdicts& verdicts) {
  const std::size_t t = TargetSize(setting.sizes);
  std::printf(
      "\nRatios at %zu library parts per factory part; targets judged at %zu factory "
      "parts:\n",
      static_cast<std::size_t>(kLibPartsPerFactoryPart), t);
  RatioTable table(setting.sizes, t, verdicts);
  table.Head();
  // These look a comparison up again for each column. The ratio helpers accept a null result, so a
  // group that was not run prints dashes across its row.
  auto first = [](std::size_t n) { return FindComparison("ReadFirst", n); };
  auto reused = [](std::size_t n) { return FindComparison("ReadReused", n); };
  auto write = [](std::size_t n) { return FindComparison("Write", n); };

  table.Row(
      "first Read / (read + memchr + first touch)",
      [&](std::size_t n) { return PairedRatio(first(n), "Read", "floor"); }, AtMost(1.10),
      TwoTimes("Read", MedianSeconds(first(t), "Read"), "floor", MedianSeconds(first(t), "floor")));
  table.Row(
      "reused Read / (read + memchr)",
      [&](std::size_t n) { return PairedRatio(reused(n), "Read", "floor"); }, AtMost(3.0),
      TwoTimes("Read", MedianSeconds(reused(t), "Read"), "floor",
               MedianSeconds(reused(t), "floor")));
  // Indented because it refines the row above: the cost of making the records is added to the
  // floor to show how much of the gap it explains. It is information only and gets no verdict.
  table.Row(
      "  reused Read / (read + memchr + making the records)",
      [&](std::size_t n) {
        return RatioToSum(reused(n), "Read", {"floor", "records"});
      },
      Info(), "records " + Ms(MedianSeconds(reused(t), "records")) + " (allocated, zero-filled)");
  // Here Read is the denominator, so a larger ratio is better and the target is a lower bound. The
  // same holds for the RapidJSON rows.
  table.Row(
      "literal reader / Read, first",
      [&](std::size_t n) { return PairedRatio(first(n), "literal", "Read"); }, AtLeast(4.0),
      TwoTimes("literal", MedianSeconds(first(t), "literal"), "Read",
               MedianSeconds(first(t), "Read")));
  table.Row(
      "literal reader / Read, reused",
      [&](std::size_t n) { return PairedRatio(reused(n), "literal", "Read"); }, AtLeast(4.0),
      TwoTimes("literal", MedianSeconds(reused(t), "literal"), "Read",
               MedianSeconds(reused(t), "Read")));
  if (setting.have_rapidjson) {
    table.Row(
        "RapidJSON / Read, first",
        [&](std::size_t n) { return PairedRatio(first(n), "RapidJSON", "Read"); }, AtLeast(1.5),
        TwoTimes("RapidJSON", MedianSeconds(first(t), "RapidJSON"), "Read",
                 MedianSeconds(first(t), "Read")));
    table.Row(
        "RapidJSON / Read, reused",
        [&](std::size_t n) { return PairedRatio(reused(n), "RapidJSON", "Read"); }, AtLeast(1.5),
        TwoTimes("RapidJSON", MedianSeconds(reused(t), "RapidJSON"), "Read",
                 MedianSeconds(reused(t), "Read")));
  }
  table.Row(
      "Write over a file / (write + fsync), plain",
      [&](std::size_t n) { return PairedRatio(write(n), "Write", "floor"); }, AtMost(1.5),
      TwoTimes("Write", MedianSeconds(write(t), "Write"), "floor",
               MedianSeconds(write(t), "floor")));
  // Divides by the same floor case as the plain row, so the cost of encrypting counts fully
  // against this target.
  table.Row(
      "Write over a file / (write + fsync), encrypted",
      [&](std::size_t n) { return PairedRatio(write(n), "Write encrypted", "floor"); }, AtMost(1.5),
      TwoTimes("Write", MedianSeconds(write(t), "Write encrypted"), "floor",
               MedianSeconds(write(t), "floor")));
  // The row takes the median of the differences per round, while the detail shows the difference
  // of two medians; the two can disagree slightly.
  table.Row(
      "encryption added to Write / AES alone",
      [&](std::size_t n) { return AddedRatio(write(n), "Write encrypted", "Write", "AES", false); },
      AtMost(1.2),
      "added " + Ms(MedianSeconds(write(t), "Write encrypted") - MedianSeconds(write(t), "Write")) +
          ", AES " + Ms(MedianSeconds(write(t), "AES")));
  table.Row(
      "  the same in CPU time",
      [&](std::size_t n) { return AddedRatio(write(n), "Write encrypted", "Write", "AES", true); },
      Info(), "");

  // Looks up both the heap figures and the text size for n, then lets pick form the ratio. A text
  // size of 0 is treated as missing, which keeps the division valid.
  auto heap = [&](std::size_t n, auto pick) -> Figure {
    const auto m = memory.find(n);
    const auto bytes = text_bytes.find(n);
    if (m == memory.end() || bytes == text_bytes.end() || bytes->second == 0) return Figure{};
    return pick(m->second, static_cast<double>(bytes->second));
  };
  // The stored peak is already measured from the level at the start of the write, when the
  // document's records were in use, so nothing needs to be subtracted here.
  auto write_peak = [&](std::size_t n, bool encrypted) {
    return heap(n, [encrypted](const MemoryFigures& m, double text) {
      const WriteMemory& w = encrypted ? m.encrypted_write : m.plain_write;
      return w.measured ? One(static_cast<double>(w.peak) / text) : Figure{};
    });
  };
  const auto m_t = memory.find(t);
  const auto text_t = text_bytes.find(t);
  // Stays NaN when the target size has no text, and peak_detail then returns an empty text.
  const double text_at_t = text_t == text_bytes.end() ? kNaN : static_cast<double>(text_t->second);
  auto peak_detail = [&](bool encrypted) -> std::string {
    if (m_t == memory.end() || std::isnan(text_at_t)) return "";
    const WriteMemory& w = encrypted ? m_t->second.encrypted_write : m_t->second.plain_write;
    return w.measured ? "peak " + Mb(static_cast<double>(w.peak)) + ", text " + Mb(text_at_t) : "";
  };
  table.Row(
      "peak heap of Write beyond the records / text, plain",
      [&](std::size_t n) { return write_peak(n, false); }, AtMost(1.2), peak_detail(false));
  table.Row(
      "peak heap of Write beyond the records / text, encrypted",
      [&](std::size_t n) { return write_peak(n, true); }, AtMost(1.2), peak_detail(true));
  table.Row(
      "peak heap of Read beyond the records / text",
      [&](std::size_t n) {
        return heap(n, [](const MemoryFigures& m, double text) {
          return m.plain_read.measured
                     ? One(static_cast<double>(m.plain_read.BeyondRecords()) / text)
                     : Figure{};
        });
      },
      Info(), "");
  table.Row(
      "encrypted Read / Read, reused",
      [&](std::size_t n) { return PairedRatio(reused(n), "Read encrypted", "Read"); }, Info(), "");

  // Time per library part, largest size over smallest: within each round of
  // the largest size's comparison, which reads the smallest as well.
  const std::size_t small = setting.sizes.front();
  const std::size_t large = setting.sizes.back();
  // Turns a ratio of whole reads into a ratio per part. With sizes 1000 and 100000 a read that
  // takes 110 times as long scales by 0.01 to 1.10, inside the 0.8-1.2 target. Library parts per
  // factory part are the same on both sides and cancel out.
  const double scale = static_cast<double>(small) / static_cast<double>(large);
  for (const auto& [label, group] :
       {std::pair{"first", "ReadFirst"}, std::pair{"reused", "ReadReused"}}) {
    const Comparison* c = FindComparison(group, large);
    // Scaling an empty figure does no harm, since its count stays 0 and that alone decides how it
    // is printed and judged.
    Figure figure = PairedRatio(c, "Read", kSmallestRead);
    figure.median *= scale;
    figure.low *= scale;
    figure.high *= scale;
    // For the absolute times in the detail the number of library parts does matter, so it enters
    // the divisor here.
    const double a =
        MedianSeconds(c, "Read") / static_cast<double>(large * kLibPartsPerFactoryPart);
    const double b =
        MedianSeconds(c, kSmallestRead) / static_cast<double>(small * kLibPartsPerFactoryPart);
    char detail[96];
    std::snprintf(detail, sizeof detail, "%.0f ns at %zu, %.0f ns at %zu", a * 1e9, large, b * 1e9,
                  small);
    char text[96];
    std::snprintf(text, sizeof text, "%s Read per library part, %zu / %zu", label, large, small);
    // With a single size the ratio would compare a size with itself, so an empty figure is passed
    // and the verdict is n/a.
    table.Line(text, small == large ? Figure{} : figure, Within(0.8, 1.2), detail);
  }
}

// Prints one comparison as a table with a line per case, each column reduced to its own median.
void PrintComparison(const Comparison& c, const std::map<std::size_t, std::size_t>& text_bytes,
                     const std::map<std::size_t, MemoryFigures>& memory) {
  // Taken from the first case and used for the heading only; the medians below use however many
  // samples each case has.
  const std::size_t rounds = c.cases.empty() ? 0 : c.cases.front().samples.size();
  std::printf("\n  %s/%zu, %s, %zu rounds", c.group.c_str(), c.factory_parts, RegimeName(c.regime),
              rounds);
  const auto bytes = text_bytes.find(c.factory_parts);
  if (bytes != text_bytes.end()) std::printf(", text %s", Mb(double(bytes->second)).c_str());
  const auto m = memory.find(c.factory_parts);
  // The record figures belong to a size and not to a regime, so they are printed with one group
  // only.
  if (c.group == "ReadFirst" && m != memory.end() && m->second.plain_read.measured) {
    std::printf(", records %s in %zu blocks", Mb(double(m->second.plain_read.records)).c_str(),
                m->second.plain_read.blocks);
  }
  std::printf(":\n");
  std::printf("    %-16s %12s %23s %12s %12s\n", "case", "wall ms", "(lowest-highest)", "cpu ms",
              "page faults");
  for (const CaseSamples& s : c.cases) {
    std::vector<double> wall, cpu, faults;
    // The map would list the stretches alphabetically, so their names are also kept in order of
    // first appearance, which is how they are printed.
    std::map<std::string, std::vector<double>> stretches;
    std::vector<std::string> order;
    for (const Sample& sample : s.samples) {
      wall.push_back(sample.wall);
      cpu.push_back(sample.cpu);
      faults.push_back(static_cast<double>(sample.faults));
      for (const auto& [name, seconds] : sample.stretches) {
        if (stretches.find(name) == stretches.end()) order.push_back(name);
        stretches[name].push_back(seconds);
      }
    }
    const Spread w = SpreadOf(wall);
    char range[48];
    std::snprintf(range, sizeof range, "(%.1f-%.1f)", w.low * 1e3, w.high * 1e3);
    std::printf("    %-16s %12.1f %23s %12.1f %12.0f", s.name.c_str(), w.median * 1e3, range,
                SpreadOf(cpu).median * 1e3, SpreadOf(faults).median);
    if (!order.empty()) {
      std::printf("   =");
      for (std::size_t i = 0; i < order.size(); ++i) {
        // Each stretch has its own median over the rounds, so the parts need not add up exactly to
        // the wall time at the left.
        std::printf("%s %s %.1f", i == 0 ? "" : " +", order[i].c_str(),
                    SpreadOf(stretches[order[i]]).median * 1e3);
      }
    }
    std::printf("\n");
  }
}

}  // namespace

// Notes the time per iteration while the normal console output goes on through the base class;
// without that call nothing would be printed. Aggregate rows and failed runs are passed over. With
// repetitions, the last one under a name replaces the earlier ones.
void TimingCollector::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
      seconds_[run.run_name.function_name] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

// Gives -1 for an unknown name, which no real time can be; PrintReport prints positive values
// only.
double TimingCollector::Seconds(const std::string& name) const {
  const auto found = seconds_.find(name);
  return found == seconds_.end() ? -1.0 : found->second;
}

// Joins name and size, as in "GetFactoryPart/1000". Lookups in TimingCollector need exactly the
// text under which the benchmark ran.
std::string BenchName(const std::string& operation, std::size_t factory_parts) {
  return operation + "/" + std::to_string(factory_parts);
}

// Prefers 100000 and otherwise takes the middle entry, the upper one for an even count: the third
// of four. The list must not be empty.
std::size_t TargetSize(const std::vector<std::size_t>& sizes) {
  if (std::find(sizes.begin(), sizes.end(), 100000) != sizes.end()) return 100000;
  return sizes[sizes.size() / 2];
}

int PrintReport(const ReportSetting& setting, const TimingCollector& timings,
                const std::map<std::size_t, std::size_t>& text_bytes,
                const std::map<std::size_t, MemoryFigures>& memory) {
  Verdicts verdicts;
  PrintSetting(setting);
  PrintRatios(setting, text_bytes, memory, verdicts);

  std::printf("\nFigures of every comparison (the floor is what the hardware cannot avoid):\n");
  for (const Comparison& c : Comparisons()) {
    // A comparison that stopped early shows its reason in place of a table, and the loop goes on
    // with the next one.
    if (!c.error.empty()) {
      std::printf("\n  %s/%zu stopped: %s\n", c.group.c_str(), c.factory_parts, c.error.c_str());
      continue;
    }
    PrintComparison(c, text_bytes, memory);
  }
  std::printf("\n  GetFactoryPart, ns per lookup:");
  for (std::size_t n : setting.sizes) {
    const double s = timings.Seconds(BenchName("GetFactoryPart", n));
    if (s > 0) std::printf("  %.0f at %zu", s * 1e9, n);
  }
  std::printf("\n\n%d target(s) met, %d missed.\n", verdicts.met, verdicts.missed);
  // Pushes the report out of the stdio buffer before the caller goes on, so later output by other
  // means cannot get ahead of it.
  std::fflush(stdout);
  // Zero means that no judged target was missed, which also holds when figures were n/a.
  return verdicts.missed;
}

}  // namespace varez_bench
