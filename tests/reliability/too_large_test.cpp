// A mapping file too large for the address space (a 32-bit host has 2 GiB)
// is refused with a clear reason, never a crash. The file is sparse, so it
// takes no room on the disk. POSIX only: sparse files by truncate, and on a
// 64-bit build a child process whose address space is limited (RLIMIT_AS),
// which the sanitizers' own reservations rule out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "reliability_support.h"
#include "varez/diagnostics.h"

namespace reliability_test {
namespace {

using varez_test::TempDir;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Reads `file` and tells whether the read failed cleanly, saying the file is
// too large.
bool RefusedAsTooLarge(const std::string& file, std::string* reason) {
  OwnedDocument document;
  varez::ReadDiagnostics diagnostics;
  const EQV_RM_RetVal result = varez::ReadMappingFile(*document, file.c_str(), false, diagnostics);
  *reason = diagnostics.open_reason();
  return result == EQV_RM_Failure && diagnostics.open_result() == EQV_File_CannotOpen &&
         reason->find("too large") != std::string::npos;
}

TEST(TooLarge, AFileBeyondTheAddressSpaceIsRefusedWithItsReason) {
  TempDir dir;
  const std::string file = dir.File("huge.map");
  if (sizeof(void*) == 4) {
    // Larger than any string a 32-bit process can hold (and than its
    // file offsets reach).
    varez_test::WriteBytes(file, "Version: 1\n\n");
    ASSERT_EQ(truncate64(file.c_str(), off64_t{3} << 30), 0);
    std::string reason;
    EXPECT_TRUE(RefusedAsTooLarge(file, &reason)) << reason;
    return;
  }
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than a limit allows";
  varez_test::WriteBytes(file, "Version: 1\n\n");
  ASSERT_EQ(truncate64(file.c_str(), off64_t{1} << 30), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 512 MiB of address space: the 1 GiB file cannot be held.
    const rlimit limit{rlim_t{512} << 20, rlim_t{512} << 20};
    setrlimit(RLIMIT_AS, &limit);
    std::string reason;
    _exit(RefusedAsTooLarge(file, &reason) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the read ended with signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the read did not fail cleanly as too large";
}

}  // namespace
}  // namespace reliability_test
