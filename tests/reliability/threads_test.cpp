// The thread rules of the headers, exercised: distinct documents read and
// written by many threads at once, keys installed while others use them, one
// key table shared by readers, and the time functions from many threads. The
// tsan build runs these under ThreadSanitizer, which reports any data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "reliability_support.h"
#include "varez/diagnostics.h"
#include "varez/keys.h"
#include "varez/keytable.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace reliability_test {
namespace {

using varez_test::TempDir;

constexpr int kThreads = 8;

roz_keytable TableOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  roz_keytable table;
  for (const auto& [name, hex] : entries) {
    table.names.push_back(name);
    table.numbers.push_back(static_cast<int32_t>(table.names.size()));
    const std::string key = varez_test::FromHex(hex);
    table.keys.emplace_back(key.begin(), key.end());
  }
  return table;
}

TEST(Threads, DistinctDocumentsAreWrittenAndReadInParallel) {
  TestKeys keys;
  TempDir dir;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string file = dir.File("board" + std::to_string(t) + ".map");
      for (unsigned round = 1; round <= 20; ++round) {
        const unsigned generation = static_cast<unsigned>(t) * 1000 + round;
        OwnedDocument document;
        Fill(document, Generation(generation));
        document->SetVersion(generation - 1);
        std::vector<char> path = Chars(file);
        const bool encrypted = (round + t) % 2 == 0;
        if (!document->Write(path.data(), round % 3 == 0, encrypted)) {
          ++mismatches;
          continue;
        }
        OwnedDocument read;
        varez::ReadReport report;
        if (varez::ReadMappingFile(*read, path.data(), encrypted, &report) != EQV_RM_Success ||
            read->GetVersion() != generation ||
            read->GetNumOfFactoryParts() != document->GetNumOfFactoryParts()) {
          ++mismatches;
        }
        if (document->DoesQvmContainQuotes(path.data(), encrypted) != EQV_RM_Success) {
          ++mismatches;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(Threads, KeysAreInstalledWhileOthersUseThem) {
  TempDir dir;
  const std::string hex = varez_test::kKeyHex;
  // Both configurations hold the key that every file is written under, so
  // every file stays readable whichever is in force; between them there are
  // moments without keys, when an encrypted open must fail cleanly.
  const roz_keytable one = TableOf({{"shared", hex}});
  const roz_keytable two =
      TableOf({{"shared", hex}, {"other", "f0e1d2c3b4a5968778695a4b3c2d1e0f"}});
  const std::string key_file = dir.File("keys");
  varez_test::WriteBytes(key_file, "shared " + hex + "\n");
  std::string error;
  ASSERT_TRUE(varez::InstallKeyTable(one, &error)) << error;

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0}, written{0}, refused{0};
  std::thread configurer([&] {
    for (int i = 0; i < 300; ++i) {
      std::string message;
      switch (i % 4) {
        case 0:
          varez::InstallKeyTable(two, &message);
          break;
        case 1:
          varez::UseKeyFile(key_file.c_str(), &message);
          break;
        case 2:
          varez::ClearKeys();  // the variable is empty in the tests: no keys
          break;
        default:
          varez::InstallKeyTable(one, &message);
          break;
      }
      varez::HasWriteKey();
      varez::KeyIdHex("shared");
    }
    stop = true;
  });
  std::vector<std::thread> users;
  for (int t = 0; t < kThreads; ++t) {
    users.emplace_back([&, t] {
      const std::string file = dir.File("enc" + std::to_string(t) + ".map");
      for (unsigned round = 1; !stop || round < 5; ++round) {
        OwnedDocument document;
        Fill(document, Generation(round, 2));
        document->SetVersion(round - 1);
        std::vector<char> path = Chars(file);
        if (!document->Write(path.data(), false, true)) {
          ++refused;  // no write key at that moment: nothing was written
          continue;
        }
        ++written;
        OwnedDocument read;
        varez::ReadReport report;
        const EQV_RM_RetVal result = varez::ReadMappingFile(*read, path.data(), true, &report);
        if (result == EQV_RM_Success) {
          if (read->GetVersion() != round) ++bad;
        } else if (report.open_result != EQV_File_NoKey) {
          ++bad;  // only a moment without keys may stop the read
        }
        varez::FileInfo info;
        std::string message;
        if (!varez::InspectFile(path.data(), &info, &message) || !info.encrypted) ++bad;
      }
    });
  }
  configurer.join();
  for (std::thread& user : users) user.join();
  varez::ClearKeys();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(written.load(), 0);
  RecordProperty("written", written.load());
  RecordProperty("refused", refused.load());
}

TEST(Threads, OneKeyTableIsSharedByReaders) {
  const roz_keytable table = TableOf({{"a", varez_test::kKeyHex}, {"b", std::string(32, 'e')}});
  const roz_keyprovider provider = {&table};
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        std::vector<unsigned char> key, id;
        if (!provider.get_key(i % 2 == 0 ? "a" : "b", key) || key.size() != 16) ++bad;
        if (!provider.get_key_id("a", id) || id.size() != 32) ++bad;
        if (table.find_key("c", key)) ++bad;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(Threads, TimeFunctionsShareNoBuffer) {
  // Each thread converts its own times; every result must be what a single
  // thread gets for the same time.
  std::vector<long> times;
  for (int t = 0; t < kThreads; ++t) times.push_back(1000000000L + t * 3600L * 7 + t * 61);
  std::vector<std::string> expected;
  for (long when : times) {
    std::tm local{};
    EXPECT_EQ(QV_localtime(&local, &when), 0);
    char text[64] = {};
    QV_strftime(text, sizeof text, "%Y%m%d_%H%M%S %j", &local);
    expected.push_back(text);
  }
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5000; ++i) {
        std::tm local;
        std::memset(&local, 0, sizeof local);
        if (QV_localtime(&local, &times[static_cast<std::size_t>(t)]) != 0) ++bad;
        char text[64] = {};
        QV_strftime(text, sizeof text, "%Y%m%d_%H%M%S %j", &local);
        if (expected[static_cast<std::size_t>(t)] != text) ++bad;
        long now = 0;
        if (QV_time(&now) != now || now <= 0) ++bad;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace reliability_test
