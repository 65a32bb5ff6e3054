// Writers killed in the middle of a write, on every platform (Windows and
// wine included): a child process writes one file (the library's Write,
// plain or encrypted, backup kept or dropped; the tool's select and rekey)
// and the test ends it at once (SIGKILL, TerminateProcess) at a random moment
// of a write. The moment is timed from the writer's own progress, the
// appearance of its temporary file beside the target: starting a program
// takes longer under wine than a whole write, so a delay from the start
// would rarely land inside one. After every kill:
// - the target exists and holds one whole text: the one before or a later
//   one (never an older one);
// - every backup holds a whole earlier text;
// - every other file is a temporary file of the recognisable names
//   (nothing else a system call may leave, such as a file the system made
//   for a replacement of its own).
// The seed is printed with the figures; VAREZ_CRASH_SEED=N repeats a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "child_process.h"
#include "portable.h"
#include "reliability_support.h"
#include "varez/keys.h"
#include "varez/write_report.h"

namespace reliability_test {
namespace {

using varez_test::ChildProcess;
using varez_test::TempDir;

// Texts of about 100 KB: a write takes long enough to be hit at every step.
constexpr int kParts = 3;
constexpr std::size_t kPadding = 30000;
constexpr int kLibraryKills = 50;
constexpr int kToolKills = 40;
// How long a writer may take to begin a write before the test gives up on
// it (a program starting under a loaded wine takes seconds).
constexpr auto kBeginDeadline = std::chrono::seconds(60);

// The child: writes generations from the one given on, with the key file
// given, until it is killed. Exit 3 when a write fails, 4 without keys.
// Arguments: file, key file, "encrypted" or "plain", "keep" or "drop", the
// first generation.
int WriteGenerationsUntilKilled(const std::vector<std::string>& arguments) {
  std::string error;
  if (!varez::UseKeyFile(arguments.at(1).c_str(), &error)) return 4;
  const bool encrypted = arguments.at(2) == "encrypted";
  const bool keep = arguments.at(3) == "keep";
  for (auto generation = static_cast<unsigned>(std::stoul(arguments.at(4)));; ++generation) {
    if (!WriteGeneration(arguments.at(0), generation, keep, encrypted, kParts, kPadding)) return 3;
  }
}
const varez_test::ChildRegistration kWriteGenerations("write-generations-until-killed",
                                                      &WriteGenerationsUntilKilled);

// A directory holding board.map, and a key file beside it (outside it) that
// this process and its children use.
class Scene {
 public:
  explicit Scene(bool encrypted) : file_(dir_.File("board.map")) {
    key_file_ = keys_dir_.File("keys");
    varez_test::WriteBytes(key_file_, std::string("crash-test ") + varez_test::kKeyHex + "\n");
    std::string error;
    if (!varez::UseKeyFile(key_file_.c_str(), &error)) ADD_FAILURE() << error;
    if (!WriteGeneration(file_, 1, false, encrypted, kParts, kPadding)) {
      ADD_FAILURE() << "the first generation was not written";
    }
  }
  ~Scene() { varez::ClearKeys(); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const TempDir& dir() const { return dir_; }
  const std::string& file() const { return file_; }
  const std::string& key_file() const { return key_file_; }

 private:
  TempDir keys_dir_;
  TempDir dir_;
  std::string file_;
  std::string key_file_;
};

// Whether the target's own temporary file is in the directory.
bool WriteUnderWay(const TempDir& dir) {
  for (const std::string& name : dir.Entries()) {
    if (IsTemporaryName(name, "board.map")) return true;
  }
  return false;
}

void SpinFor(std::chrono::microseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
  }
}

void RemoveFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(varez_test::FsPath(path), ignored);
}

enum class Ending { kKilled, kFinished, kFailed, kNeverBegan };

// Waits for `child` to begin writing the target, lets it go on for a random
// part of *window, and kills it. Without a window yet (zero), the write is
// timed instead (how long its temporary file lives, from the writer's
// progress as the directory shows it) and sets the window, a quarter longer,
// and the child is let finish (a program that ends) or killed once the write
// is over (a writer that goes on for ever, `endless`).
Ending KillDuringAWrite(const TempDir& dir, ChildProcess& child, std::mt19937& random,
                        std::chrono::microseconds* window, bool endless) {
  const auto deadline = std::chrono::steady_clock::now() + kBeginDeadline;
  while (!WriteUnderWay(dir)) {
    if (child.Ended()) return child.Wait() == 0 ? Ending::kFinished : Ending::kFailed;
    if (std::chrono::steady_clock::now() > deadline) return Ending::kNeverBegan;
  }
  if (window->count() == 0) {
    const auto start = std::chrono::steady_clock::now();
    while (WriteUnderWay(dir) && std::chrono::steady_clock::now() < deadline) {
    }
    *window = std::max(std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start) *
                           5 / 4,
                       std::chrono::microseconds(100));
    if (!endless) return child.Wait() == 0 ? Ending::kFinished : Ending::kFailed;
  } else {
    SpinFor(std::chrono::microseconds(
        std::uniform_int_distribution<long long>(0, window->count())(random)));
  }
  child.Kill();
  const int status = child.Wait();
  // A writer that finished just before the kill ends as it would have.
  if (status == -1) return Ending::kKilled;
  return status == 0 ? Ending::kFinished : Ending::kFailed;
}

struct Figures {
  int kills = 0;
  int mid_write = 0;  // kills that left a temporary file: inside a write
  int finished = 0;   // writers that ended by themselves before the kill
  int missing = 0;    // targets missing after a kill
};

// What a writer's end left in the scene, judged: `whole` tells whether a
// text is one the target may hold now, `earlier` whether a backup may hold
// it. Everything but the target is removed afterwards, as a user would.
// Whether a temporary file was left (the kill came inside a write).
bool Judge(const Scene& scene, const std::function<bool(const std::string&)>& whole,
           const std::function<bool(const std::string&)>& earlier, const std::string& where,
           Figures* figures) {
  if (!varez_test::Exists(scene.file())) {
    ++figures->missing;
    ADD_FAILURE() << where << ": the target is missing; left: "
                  << ::testing::PrintToString(scene.dir().Entries());
  } else {
    const std::optional<std::string> text = PlainText(varez_test::ReadBytes(scene.file()));
    EXPECT_TRUE(text && whole(*text)) << where << ": the target holds no whole text it may hold";
  }
  bool temporaries = false;
  for (const std::string& name : scene.dir().Entries()) {
    if (name == "board.map") continue;
    const std::string path = scene.dir().File(name);
    if (IsBackupName(name)) {
      const std::optional<std::string> held = PlainText(varez_test::ReadBytes(path));
      EXPECT_TRUE(held && earlier(*held)) << where << ": backup " << name;
    } else {
      temporaries = true;
      EXPECT_TRUE(IsOurTemporaryName(name)) << where << ": an unexpected file " << name;
    }
    RemoveFile(path);
  }
  if (temporaries) ++figures->mid_write;
  return temporaries;
}

// The window of the kills follows the writer's pace: wider after a kill
// inside a write, narrower after one that came later, so that the kills
// spread over the end of the write, where the target is replaced.
std::chrono::microseconds Adapted(std::chrono::microseconds window, bool mid_write) {
  return mid_write ? window * 11 / 10 : window * 9 / 10;
}

void Report(const std::string& what, const Figures& figures) {
  std::printf(
      "killed writers, %s: %d kills, %d landed mid-write, %d writers finished first, targets "
      "missing: %d (seed %u, VAREZ_CRASH_SEED repeats it)\n",
      what.c_str(), figures.kills, figures.mid_write, figures.finished, figures.missing,
      CrashSeed());
}

// Kill after kill, most of them must land inside a write: a test that never
// hits one proves nothing.
void ExpectWritesWereHit(const Figures& figures, int rounds) {
  EXPECT_GT(figures.mid_write, rounds / 4) << "too few kills landed inside a write";
  EXPECT_EQ(figures.missing, 0);
}

// --- The library's Write ------------------------------------------------------------

class KilledLibraryWriter : public ::testing::TestWithParam<std::pair<bool, bool>> {};

TEST_P(KilledLibraryWriter, TheTargetAlwaysHoldsOneWholeGeneration) {
  const auto [encrypted, keep] = GetParam();
  const std::string label = std::string("Write ") + (encrypted ? "encrypted" : "plain") +
                            (keep ? ", backup kept" : ", backup dropped");
  std::mt19937 random(CrashSeed() + (encrypted ? 2 : 0) + (keep ? 1 : 0));
  Scene scene(encrypted);
  ASSERT_FALSE(::testing::Test::HasFailure());
  // The kills spread over a write from its temporary file's first moment to
  // a little beyond its end; the first writer's write is timed.
  std::chrono::microseconds window(0);
  unsigned seen = 1;
  Figures figures;
  for (int round = 0; round < kLibraryKills; ++round) {
    const std::string where = label + ", kill " + std::to_string(round);
    ChildProcess child("write-generations-until-killed",
                       {scene.file(), scene.key_file(), encrypted ? "encrypted" : "plain",
                        keep ? "keep" : "drop", std::to_string(seen + 1)});
    const Ending ending = KillDuringAWrite(scene.dir(), child, random, &window, true);
    ASSERT_EQ(ending, Ending::kKilled) << where << ": the writer failed or never wrote";
    ++figures.kills;
    const std::optional<unsigned> now = GenerationIn(scene.file(), kParts, kPadding);
    const bool mid_write = Judge(
        scene,
        [&](const std::string& text) { return GenerationOf(text, kParts, kPadding) >= seen; },
        [&](const std::string& text) {
          const std::optional<unsigned> held = GenerationOf(text, kParts, kPadding);
          return held && (!now || *held <= *now);
        },
        where, &figures);
    if (::testing::Test::HasFailure()) break;
    seen = *now;
    window = Adapted(window, mid_write);
  }
  Report(label, figures);
  ExpectWritesWereHit(figures, kLibraryKills);
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, KilledLibraryWriter,
                         ::testing::Values(std::make_pair(false, false),
                                           std::make_pair(false, true), std::make_pair(true, false),
                                           std::make_pair(true, true)),
                         [](const ::testing::TestParamInfo<std::pair<bool, bool>>& info) {
                           return std::string(info.param.first ? "Encrypted" : "Plain") +
                                  (info.param.second ? "KeepBackup" : "DropBackup");
                         });

// --- The tool ---------------------------------------------------------------------

#if defined(VAREZ_TOOL)
// Runs `arguments` of the tool again and again, killing each run inside its
// write; `next` gives, before each run, the texts the target may hold after
// it (the one before and the one the run writes).
Figures KillTheTool(const Scene& scene, const std::string& label,
                    const std::function<std::vector<std::string>(std::set<std::string>*)>& next,
                    std::mt19937& random) {
  // The tool takes the keys from the environment, as a user's does.
  const varez_test::ScopedEnvironment keys("VAREZ_KEY_FILE", scene.key_file());
  // The first run's write is timed, to spread the kills over the others'.
  std::chrono::microseconds window(0);
  std::set<std::string> earlier = {*PlainText(varez_test::ReadBytes(scene.file()))};
  Figures figures;
  for (int round = 0; round < kToolKills; ++round) {
    const std::string where = label + ", run " + std::to_string(round);
    std::set<std::string> allowed;
    const std::vector<std::string> arguments = next(&allowed);
    if (::testing::Test::HasFailure()) break;
    std::unique_ptr<ChildProcess> child = ChildProcess::StartProgram(VAREZ_TOOL, arguments);
    const Ending ending = KillDuringAWrite(scene.dir(), *child, random, &window, false);
    EXPECT_TRUE(ending == Ending::kKilled || ending == Ending::kFinished)
        << where << ": the tool failed or never wrote";
    if (ending == Ending::kKilled) ++figures.kills;
    if (ending == Ending::kFinished) ++figures.finished;
    const bool mid_write = Judge(
        scene, [&](const std::string& text) { return allowed.count(text) != 0; },
        [&](const std::string& text) { return earlier.count(text) != 0; }, where, &figures);
    window = Adapted(window, mid_write);
    if (::testing::Test::HasFailure()) break;
    earlier.insert(*PlainText(varez_test::ReadBytes(scene.file())));
  }
  Report(label, figures);
  return figures;
}

TEST(KilledTool, SelectLeavesTheTextBeforeOrAfterWhole) {
  std::mt19937 random(CrashSeed() + 4);
  Scene scene(true);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::vector<FactoryValues> parts = Generation(1, kParts, kPadding);
  const Figures figures = KillTheTool(
      scene, "varez select",
      [&](std::set<std::string>* allowed) {
        std::string after;
        const std::string choice = NextSelection(scene.file(), true, parts[0], &after);
        allowed->insert(*PlainText(varez_test::ReadBytes(scene.file())));
        allowed->insert(after);
        return std::vector<std::string>{"select", scene.file(),       parts[0].name,  choice,
                                        "--cell", parts[0].cell_name, "--keep-backup"};
      },
      random);
  ExpectWritesWereHit(figures, kToolKills);
}

TEST(KilledTool, RekeyLeavesTheTextWhole) {
  std::mt19937 random(CrashSeed() + 5);
  Scene scene(true);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string text = *PlainText(varez_test::ReadBytes(scene.file()));
  const Figures figures = KillTheTool(
      scene, "varez rekey",
      [&](std::set<std::string>* allowed) {
        allowed->insert(text);
        return std::vector<std::string>{"rekey", scene.file()};
      },
      random);
  ExpectWritesWereHit(figures, kToolKills);
}
#endif

}  // namespace
}  // namespace reliability_test
