// Filling a document with Insert and looking every factory part up again, at
// sizes a real mapping reaches. The factory-part hash gives few distinct
// values for names like these, so this is where a crowded dictionary shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "varez/document.h"

namespace {

struct Identity {
  std::string name;
  std::string cell;
};

// Factory part names as boards carry them: package, value, tolerance or
// dielectric, and a serial number; cell names are footprints.
std::vector<Identity> MakeIdentities(std::size_t count) {
  static const char* const kResistorValues[] = {"10K", "4K7", "100R", "1M", "220R", "47K"};
  static const char* const kResistorTolerances[] = {"1%", "5%", "0.1%"};
  static const char* const kCapacitorValues[] = {"100N", "10U", "1N", "22P", "4U7"};
  static const char* const kDielectrics[] = {"X7R", "X5R", "C0G"};
  static const char* const kPackages[] = {"0402", "0603", "0805", "1206"};
  static const char* const kOtherCells[] = {"SOT23", "SOT223", "SOIC8", "QFN32", "TSSOP16"};
  static const char* const kOtherPrefixes[] = {"Q_BC847", "U_LM358", "D_1N4148", "U_STM32"};

  std::vector<Identity> out;
  out.reserve(count);
  char name[64];
  for (std::size_t i = 0; i < count; ++i) {
    const char* package = kPackages[i % 4];
    unsigned serial = static_cast<unsigned>(i);
    switch (i % 5) {
      case 0:
      case 1:
        std::snprintf(name, sizeof name, "R%s_%s_%s_%07u", package, kResistorValues[(i / 5) % 6],
                      kResistorTolerances[(i / 7) % 3], serial);
        out.push_back({name, std::string("SMD") + package});
        break;
      case 2:
      case 3:
        std::snprintf(name, sizeof name, "C%s_%s_%s_%07u", package, kCapacitorValues[(i / 5) % 5],
                      kDielectrics[(i / 7) % 3], serial);
        out.push_back({name, std::string("SMD") + package});
        break;
      default:
        std::snprintf(name, sizeof name, "%s_%07u", kOtherPrefixes[(i / 5) % 4], serial);
        out.push_back({name, kOtherCells[(i / 5) % 5]});
        break;
    }
  }
  return out;
}

void Fill(VAREZ& doc, std::vector<Identity>& ids) {
  for (Identity& id : ids) {
    doc.Insert(new QV_MapFPart(id.name.data(), id.cell.data(), nullptr, false), new QV_MapLibList);
  }
}

const std::vector<Identity>& Identities(std::size_t count) {
  static std::vector<Identity> cache;
  if (cache.size() != count) cache = MakeIdentities(count);
  return cache;
}

// Every factory part looked up once per iteration. Shuffled, the table is
// reached as a host reaches it; in insertion order, the records come from
// memory in the order they were allocated, which shows how much of the cost
// is the memory rather than the table.
void LookupEvery(benchmark::State& state, bool shuffled) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  std::vector<Identity> ids = Identities(count);
  VAREZ doc;
  Fill(doc, ids);
  if (shuffled) std::shuffle(ids.begin(), ids.end(), std::mt19937(12345));

  for (auto _ : state) {
    for (Identity& id : ids) {
      QV_MapFPart* found = doc.GetFactoryPart(id.name.data(), id.cell.data());
      if (found == nullptr) {
        state.SkipWithError("a factory part was not found");
        break;
      }
      benchmark::DoNotOptimize(found);
    }
  }
  state.counters["lookups"] = static_cast<double>(count);
  state.counters["time_per_lookup"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  doc.Clear();
}

void BM_LookupEvery(benchmark::State& state) { LookupEvery(state, true); }
void BM_LookupInInsertionOrder(benchmark::State& state) { LookupEvery(state, false); }

void BM_InsertAll(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  std::vector<Identity> ids = Identities(count);
  for (auto _ : state) {
    VAREZ doc;
    Fill(doc, ids);
    state.PauseTiming();
    doc.Clear();
    state.ResumeTiming();
  }
  state.counters["time_per_insert"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// Clear restarts its walk after every removal; this shows it stays linear.
void BM_Clear(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  std::vector<Identity> ids = Identities(count);
  for (auto _ : state) {
    state.PauseTiming();
    VAREZ doc;
    Fill(doc, ids);
    state.ResumeTiming();
    doc.Clear();
  }
  state.counters["time_per_entry"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LookupEvery)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupInInsertionOrder)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertAll)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clear)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
