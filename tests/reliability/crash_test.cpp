// Writers killed with SIGKILL at random moments: a child process writes one
// file again and again (the library's Write, plain or encrypted, backup kept
// or dropped; and the tool's import), and the parent kills it. After every
// kill the file is one whole generation, the one before or a later one;
// every backup is a whole earlier generation; a temporary file left by the
// killed writer has the recognisable name; and the next write succeeds and
// leaves no temporary file of its own. Two processes writing one file never
// leave a mixed file either.
//
// POSIX only: fork, SIGKILL and waitpid are what the test is about; the
// order that makes this hold is proved on every platform by the power-loss
// test on the model file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "reliability_support.h"
#include "varez/keys.h"
#include "varez/write_report.h"

extern char** environ;

namespace reliability_test {
namespace {

using varez_test::ReadBytes;
using varez_test::TempDir;

// Texts of about 100 KB, so that a kill often lands inside a write-out.
constexpr int kParts = 3;
constexpr std::size_t kPadding = 30000;

std::optional<unsigned> GenerationIn(const std::string& file) {
  return reliability_test::GenerationIn(file, kParts, kPadding);
}

bool WriteGeneration(const std::string& file, unsigned generation, bool keep, bool encrypted) {
  return reliability_test::WriteGeneration(file, generation, keep, encrypted, kParts, kPadding);
}

// What a kill left in the directory, checked; the backups and the killed
// writer's temporary files are removed afterwards, as a user would.
struct Aftermath {
  unsigned generation = 0;
  std::size_t backups = 0;
  std::size_t temporaries = 0;
};

Aftermath Inspect(const TempDir& dir, unsigned at_least, const std::string& where) {
  Aftermath after;
  const std::string file = dir.File("board.map");
  const std::optional<unsigned> generation = GenerationIn(file);
  EXPECT_TRUE(generation.has_value())
      << where << ": the file is no whole generation (" << ReadBytes(file).size() << " bytes)";
  if (!generation) return after;
  after.generation = *generation;
  EXPECT_GE(*generation, at_least) << where << ": an older generation came back";
  for (const std::string& name : dir.Entries()) {
    if (name == "board.map" || name == "keys") continue;
    if (IsBackupName(name)) {
      ++after.backups;
      const std::optional<unsigned> held = GenerationIn(dir.File(name));
      EXPECT_TRUE(held.has_value()) << where << ": backup " << name << " is no whole generation";
      if (held) {
        EXPECT_LE(*held, *generation) << where << ": backup " << name;
      }
    } else {
      ++after.temporaries;
      EXPECT_TRUE(IsOurTemporaryName(name)) << where << ": an unexpected file " << name;
    }
    std::remove(dir.File(name).c_str());
  }
  return after;
}

// The temporary files in the directory now.
std::set<std::string> Temporaries(const TempDir& dir) {
  std::set<std::string> names;
  for (const std::string& name : dir.Entries()) {
    if (name.find(".tmp-") != std::string::npos) names.insert(name);
  }
  return names;
}

std::chrono::microseconds TimeOneWrite(const std::string& file, unsigned generation, bool keep,
                                       bool encrypted) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(WriteGeneration(file, generation, keep, encrypted));
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

struct Figures {
  std::size_t kills = 0;
  std::size_t generations_checked = 0;
  std::size_t backups_checked = 0;
  std::size_t temporaries_left = 0;
};

Figures& Totals() {
  static Figures figures;
  return figures;
}

class CrashTest : public ::testing::TestWithParam<std::pair<bool, bool>> {
 protected:
  static void TearDownTestSuite() {
    const Figures& f = Totals();
    std::printf(
        "crash test: %zu kills, %zu files checked whole (%zu backups), %zu temporary "
        "files of killed writers\n",
        f.kills, f.generations_checked, f.backups_checked, f.temporaries_left);
  }
  TestKeys keys_;
};

TEST_P(CrashTest, EveryKillLeavesOneWholeGeneration) {
  const auto [encrypted, keep] = GetParam();
  const unsigned seed = CrashSeed();
  RecordProperty("seed", static_cast<int>(seed));
  std::mt19937 random(seed + (encrypted ? 2 : 0) + (keep ? 1 : 0));
  TempDir dir;
  const std::string file = dir.File("board.map");
  const auto write_time = TimeOneWrite(file, 1, false, encrypted);
  // Kill anywhere from before the first write to a few writes in.
  std::uniform_int_distribution<long> delay(0, 4 * write_time.count() + 200);

  unsigned seen = 1;
  for (int kill_number = 0; kill_number < 60; ++kill_number) {
    const std::string where = std::string(encrypted ? "encrypted" : "plain") +
                              (keep ? ", backup kept" : "") + ", kill " +
                              std::to_string(kill_number) + ", seed " + std::to_string(seed);
    const unsigned from = seen + 1;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned g = from;; ++g) {
        if (!WriteGeneration(file, g, keep, encrypted)) _exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << where << ": the writer ended by itself, status " << status;

    const Aftermath after = Inspect(dir, seen, where);
    ++Totals().kills;
    Totals().generations_checked += 1 + after.backups;
    Totals().backups_checked += after.backups;
    Totals().temporaries_left += after.temporaries;
    if (HasFailure()) return;

    // The next write succeeds and leaves nothing of its own behind.
    seen = after.generation + 1;
    const std::set<std::string> before = Temporaries(dir);
    ASSERT_TRUE(WriteGeneration(file, seen, keep, encrypted)) << where;
    EXPECT_EQ(Temporaries(dir), before) << where;
    EXPECT_EQ(GenerationIn(file), seen) << where;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, CrashTest,
                         ::testing::Values(std::make_pair(false, false),
                                           std::make_pair(false, true), std::make_pair(true, false),
                                           std::make_pair(true, true)),
                         [](const ::testing::TestParamInfo<std::pair<bool, bool>>& info) {
                           return std::string(info.param.first ? "Encrypted" : "Plain") +
                                  (info.param.second ? "KeepBackup" : "DropBackup");
                         });

// --- The tool's writing command ---------------------------------------------------

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Generation `generation` as `varez show --json` prints it.
std::string JsonOf(unsigned generation) {
  std::string json = "{\"version\":" + std::to_string(generation) + ",\"factory_parts\":[";
  bool first_factory = true;
  for (const FactoryValues& f : Generation(generation, kParts, kPadding)) {
    json += (first_factory ? "" : ",") + std::string("{\"name\":") + JsonText(f.name) +
            ",\"cell\":" + JsonText(f.cell_name) + ",\"path\":" + JsonText(f.path) +
            ",\"library_parts\":[";
    first_factory = false;
    bool first_part = true;
    for (const LibPartValues& p : f.parts) {
      json += (first_part ? "" : ",") + std::string("{\"name\":") + JsonText(p.name) +
              ",\"subseries\":" + JsonText(p.subseries) +
              ",\"selected\":" + (p.select ? "true" : "false") +
              ",\"user\":" + (p.user ? "true" : "false") +
              ",\"obsolete\":" + (p.obsolete ? "true" : "false") +
              ",\"generic_path\":" + JsonText(p.generic_path) + ",\"path\":" + JsonText(p.path) +
              ",\"vendor_code\":" + JsonText(p.vendor_code) + "}";
      first_part = false;
    }
    json += "]}";
  }
  return json + "]}";
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& key_file) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string(*variable).rfind("VAREZ_KEY_FILE=", 0) != 0) environment.push_back(*variable);
  }
  environment.push_back("VAREZ_KEY_FILE=" + key_file);
  std::vector<char*> argv, envp;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (const std::string& variable : environment)
    envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? child : -1;
}

#if defined(VAREZ_TOOL)
// The scene of a tool's crash test: a key file that the process uses, and
// generation 1 written into `file`.
void PrepareToolScene(const std::string& file, const std::string& key_file, bool encrypted) {
  varez_test::WriteBytes(key_file, std::string("crash-test ") + varez_test::kKeyHex + "\n");
  std::string error;
  ASSERT_TRUE(varez::UseKeyFile(key_file.c_str(), &error)) << error;
  ASSERT_TRUE(WriteGeneration(file, 1, false, encrypted));
}

// Kills `child` with SIGKILL after `microseconds` and reaps it; its wait
// status in *status (a child that finished first keeps its exit status).
void KillAfter(pid_t child, double microseconds, int* status) {
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(microseconds)));
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, status, 0), child);
}

TEST(ToolCrashTest, KilledImportsLeaveOneWholeGeneration) {
  const unsigned seed = CrashSeed();
  std::mt19937 random(seed + 4);
  for (const bool encrypted : {false, true}) {
    TempDir dir;
    const std::string file = dir.File("board.map");
    const std::string key_file = dir.File("keys");
    ASSERT_NO_FATAL_FAILURE(PrepareToolScene(file, key_file, encrypted));
    // How long one import takes here, to kill anywhere from its start to
    // a little after its end; the window follows the machine's pace as it
    // goes (wider after a kill, narrower after an import that finished).
    varez_test::WriteBytes(dir.File("g.json"), JsonOf(2));
    const auto start = std::chrono::steady_clock::now();
    const pid_t timed = Spawn({VAREZ_TOOL, "import", dir.File("g.json"), "-o", file}, key_file);
    ASSERT_GT(timed, 0);
    int timed_status = 0;
    ASSERT_EQ(waitpid(timed, &timed_status, 0), timed);
    ASSERT_TRUE(WIFEXITED(timed_status) && WEXITSTATUS(timed_status) == 0);
    double window = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
    std::uniform_real_distribution<double> share(0.0, 1.25);
    std::remove(dir.File("g.json").c_str());
    Inspect(dir, 2, "the timed import");
    unsigned seen = 2;
    std::size_t finished = 0;
    for (int round = 0; round < 80; ++round) {
      const std::string where = std::string(encrypted ? "encrypted" : "plain") + ", import " +
                                std::to_string(round) + ", seed " + std::to_string(seed);
      const std::string json = dir.File("g.json");
      varez_test::WriteBytes(json, JsonOf(seen + 1));
      const pid_t child = Spawn({VAREZ_TOOL, "import", json, "-o", file}, key_file);
      ASSERT_GT(child, 0) << where;
      int status = 0;
      ASSERT_NO_FATAL_FAILURE(KillAfter(child, share(random) * window, &status)) << where;
      if (WIFEXITED(status)) {
        ASSERT_EQ(WEXITSTATUS(status), 0) << where << ": the import failed by itself";
        ++finished;
        window *= 0.9;
      } else {
        ++Totals().kills;
        window *= 1.1;
      }
      std::remove(json.c_str());
      const Aftermath after = Inspect(dir, seen, where);
      Totals().generations_checked += 1 + after.backups;
      Totals().backups_checked += after.backups;
      Totals().temporaries_left += after.temporaries;
      if (WIFEXITED(status)) {
        EXPECT_EQ(after.generation, seen + 1) << where;
      }
      if (HasFailure()) break;
      seen = after.generation;
    }
    varez::ClearKeys();
    // Some imports ran to their end, most were killed: both outcomes were met.
    EXPECT_GT(finished, 0u) << (encrypted ? "encrypted" : "plain");
    EXPECT_LT(finished, 80u) << (encrypted ? "encrypted" : "plain");
    if (HasFailure()) return;
  }
}

// `varez select` killed while it writes the file back: the file holds the
// text before the selection or the text after it, whole, and every backup a
// whole earlier text.
TEST(ToolCrashTest, KilledSelectsLeaveTheTextBeforeOrAfter) {
  const unsigned seed = CrashSeed();
  std::mt19937 random(seed + 5);
  for (const bool encrypted : {false, true}) {
    TempDir dir;
    const std::string file = dir.File("board.map");
    const std::string key_file = dir.File("keys");
    ASSERT_NO_FATAL_FAILURE(PrepareToolScene(file, key_file, encrypted));
    std::set<std::string> earlier = {*PlainText(varez_test::ReadBytes(file))};
    const std::vector<FactoryValues> parts = Generation(1, kParts, kPadding);
    double window = 20000;
    std::uniform_real_distribution<double> share(0.0, 1.25);
    std::size_t finished = 0, killed = 0;
    for (int round = 0; round < 60; ++round) {
      const std::string where = std::string(encrypted ? "encrypted" : "plain") + ", select " +
                                std::to_string(round) + ", seed " + std::to_string(seed);
      // The text the selection gives: the first two parts take turns, so
      // that every select changes the file (one that changes nothing
      // writes nothing).
      const std::string before = *PlainText(varez_test::ReadBytes(file));
      std::string after;
      const std::string choice = NextSelection(file, encrypted, parts[0], &after);
      ASSERT_FALSE(HasFailure()) << where;
      const auto start = std::chrono::steady_clock::now();
      const pid_t child = Spawn({VAREZ_TOOL, "select", file, parts[0].name, choice, "--cell",
                                 parts[0].cell_name, "--keep-backup"},
                                key_file);
      ASSERT_GT(child, 0) << where;
      int status = 0;
      ASSERT_NO_FATAL_FAILURE(KillAfter(child, share(random) * window, &status)) << where;
      const double took = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count());
      if (WIFEXITED(status)) {
        ASSERT_EQ(WEXITSTATUS(status), 0) << where << ": the select failed by itself";
        ++finished;
        window = 0.9 * window + 0.1 * took;
      } else {
        ++killed;
        ++Totals().kills;
        window *= 1.1;
      }
      const std::optional<std::string> now = PlainText(varez_test::ReadBytes(file));
      ASSERT_TRUE(now.has_value()) << where << ": the file does not open";
      EXPECT_TRUE(*now == before || *now == after) << where << ": the file is neither text whole";
      if (WIFEXITED(status)) {
        EXPECT_EQ(*now, after) << where;
      }
      ++Totals().generations_checked;
      for (const std::string& name : dir.Entries()) {
        if (name == "board.map" || name == "keys") continue;
        if (IsBackupName(name)) {
          const std::optional<std::string> held = PlainText(varez_test::ReadBytes(dir.File(name)));
          EXPECT_TRUE(held && earlier.count(*held) != 0) << where << ": backup " << name;
          ++Totals().generations_checked;
          ++Totals().backups_checked;
        } else {
          EXPECT_TRUE(IsOurTemporaryName(name)) << where << ": an unexpected file " << name;
          ++Totals().temporaries_left;
        }
        std::remove(dir.File(name).c_str());
      }
      earlier.insert(*now);
      if (HasFailure()) break;
    }
    varez::ClearKeys();
    EXPECT_GT(finished, 0u) << (encrypted ? "encrypted" : "plain");
    EXPECT_GT(killed, 0u) << (encrypted ? "encrypted" : "plain");
    if (HasFailure()) return;
  }
}
#endif

// --- Two writers -------------------------------------------------------------------

// Small texts: the point is many writes that overlap.
bool WriteSmallGeneration(const std::string& file, unsigned generation, bool encrypted) {
  OwnedDocument document;
  Fill(document, Generation(generation));
  document->SetVersion(generation - 1);
  std::vector<char> path = Chars(file);
  return document->Write(path.data(), false, encrypted);
}

TEST(TwoWriters, NeverLeaveAMixedFile) {
  TestKeys keys;
  TempDir dir;
  const std::string file = dir.File("board.map");
  ASSERT_TRUE(WriteSmallGeneration(file, 1, false));
  const auto whole = [&file] {
    const std::optional<std::string> text = PlainText(ReadBytes(file));
    return text && GenerationOf(*text).has_value();
  };
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      // Writer 0 writes even generations, writer 1 odd ones; each checks
      // after every write that the file is one whole generation.
      int mixed = 0;
      for (unsigned i = 0; i < 300; ++i) {
        if (!WriteSmallGeneration(file, 2 + 2 * i + static_cast<unsigned>(w), w == 1)) _exit(3);
        if (!whole()) ++mixed;
      }
      _exit(mixed == 0 ? 0 : 1);
    }
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a mixed file was seen; 3: a write failed";
  }
  EXPECT_TRUE(whole());
  for (const std::string& name : dir.Entries()) {
    EXPECT_TRUE(name == "board.map") << "left " << name;
  }
}

}  // namespace
}  // namespace reliability_test
