// Two rules that depend on the POSIX system's own settings: the backup
// stamp is the local time of the time zone in force (checked under two zones
// twelve hours apart, so that a 12-hour clock cannot pass), and a writer
// without privilege does not replace a read-only file. POSIX only: the TZ
// variable and set-user-ID are what they are about.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mapfile/document_access.h"
#include "reliability_support.h"
#include "varez/write_report.h"

namespace reliability_test {
namespace {

using varez_test::ReadBytes;
using varez_test::TempDir;

// The stamp of `when` in a zone `east_hours` east of UTC, worked out without
// the C library's local time.
std::string StampAt(std::time_t when, int east_hours) {
  const std::time_t shifted = when + static_cast<std::time_t>(east_hours) * 3600;
  std::tm utc{};
  gmtime_r(&shifted, &utc);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return stamp;
}

// Sets TZ for its life, and puts the old value back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(BackupStamp, IsTheLocalTimeOfTheZoneInForce) {
  // POSIX zone names: "UTC-12" lies twelve hours east of UTC.
  struct Zone {
    const char* tz;
    int east_hours;
  };
  VAREZ document;
  std::vector<char> path = Chars("C:\\maps\\board.map");
  std::vector<std::string> stamps;
  for (const Zone& zone : {Zone{"UTC0", 0}, Zone{"UTC-12", 12}}) {
    TimeZone in(zone.tz);
    const std::time_t before = std::time(nullptr);
    const std::string backup =
        varez::detail::DocumentAccess::CreateBackupPath(document, path.data());
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(backup.size(), std::string("C:\\maps\\board_").size() + 15 + 4) << backup;
    const std::string stamp = backup.substr(14, 15);
    bool found = false;
    for (std::time_t t = before; t <= after; ++t)
      found = found || stamp == StampAt(t, zone.east_hours);
    EXPECT_TRUE(found) << zone.tz << ": " << stamp << ", expected "
                       << StampAt(before, zone.east_hours);
    stamps.push_back(stamp);
  }
  // Twelve hours apart, the two stamps differ in their hours (or their day).
  EXPECT_NE(stamps[0], stamps[1]);
}

TEST(ReadOnlyTarget, AWriterWithoutPrivilegeDoesNotReplaceIt) {
  TempDir dir;
  const std::string sub = dir.File("shared");
  ASSERT_EQ(mkdir(sub.c_str(), 0777), 0);
  ASSERT_EQ(chmod(sub.c_str(), 0777), 0);  // whatever the umask
  const std::string file = sub + "/board.map";
  const std::string old_text =
      "Version: 1\n\nFPT: \"A\" \nFPH: \"\"\nQVP: \"a\" \"NoSeries\" F F F\n\n";
  varez_test::WriteBytes(file, old_text);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);

  const bool root = geteuid() == 0;
  // As root, the test's own directory lets the unprivileged writer through
  // to its subdirectory; nothing outside it changes.
  if (root) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(4);
    if (geteuid() == 0) _exit(5);
    OwnedDocument document;
    Fill(document, Generation(2));
    varez::WriteReport report;
    std::vector<char> path = Chars(file);
    if (document->Write(path.data(), false, false)) _exit(1);
    if (!varez::WriteMappingFile(*document, file.c_str(), false, false, report) &&
        report.failed_step() == varez::WriteStep::kTarget &&
        report.message().find("read-only") != std::string::npos) {
      _exit(0);
    }
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: Write replaced a read-only file; 2: the report does not say read-only; "
         "4, 5: the writer could not drop its privilege";
  EXPECT_EQ(ReadBytes(file), old_text);
  // A backup made before the open was refused stays, as after any failed
  // open; it holds the old text. Nothing else is left.
  for (const auto& entry : std::filesystem::directory_iterator(sub)) {
    const std::string name = entry.path().filename().string();
    if (name == "board.map") continue;
    EXPECT_TRUE(IsBackupName(name)) << "left " << name;
    EXPECT_EQ(ReadBytes(entry.path().string()), old_text) << name;
  }
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
}

}  // namespace
}  // namespace reliability_test
