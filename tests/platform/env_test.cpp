// The file operations of the platform this suite runs on, through the
// interface the library calls: what they do, how they fail, and the names
// and paths that differ between platforms (delimiters, non-ASCII names,
// long paths, files held open by another program, read-only files).
#include "platform/env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "portable.h"
#include "test_support.h"

namespace varez::platform {
namespace {

using varez_test::Exists;
using varez_test::ReadBytes;
using varez_test::TempDir;
using varez_test::WriteBytes;

// Bytes that a text-mode stream would change: CR LF, a lone LF, a NUL and a
// Ctrl-Z (end of file for Windows text mode).
const char kAwkward[] =
    "a\r\nb\nc\0d\x1a"
    "e\n";
// The length comes from sizeof, less the terminator, because building from the pointer alone would
// stop at the embedded NUL after 6 of the 11 bytes. The literal is split after \x1a since the hex
// escape would otherwise take in the following e.
const std::string kAwkwardBytes(kAwkward, sizeof kAwkward - 1);

// Runs the full sequence of a new file: exclusive create, write, sync, close. It returns an empty
// string on success and the reason otherwise, so that a test comparing with "" prints what went
// wrong. The path must not exist yet, because CreateExclusive refuses it.
std::string Write(Env& env, const std::string& path, const std::string& bytes) {
  FileError error;
  std::FILE* file = env.CreateExclusive(path, NewFileMode(), &error);
  if (file == nullptr) return error.Describe();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return "fwrite failed";
  // The sync has to come before the close, while the stream is still open. When it fails the file
  // is closed all the same, since an open handle would get in the way of later operations on the
  // name under Windows.
  if (!env.SyncFile(file, path, &error)) {
    env.CloseFile(file, path, &error);
    return error.Describe();
  }
  // The result of the close counts too: a stream can report a failed write as late as that.
  if (!env.CloseFile(file, path, &error)) return error.Describe();
  return "";
}

// GoogleTest builds a new fixture object for each test, so each one works in its own dir_ and can
// reuse names such as board.map.
class PlatformEnv : public ::testing::Test {
 protected:
  // The qualified name is required: inside this class, plain PlatformEnv means the fixture itself
  // and not the function that returns the environment.
  Env& env_ = varez::platform::PlatformEnv();
  TempDir dir_;
};

TEST_F(PlatformEnv, CreatesWritesAndReadsBytesUnchanged) {
  const std::string path = dir_.File("board.map");
  ASSERT_EQ(Write(env_, path, kAwkwardBytes), "");
  // Read back without env_ first. If the environment converted line ends both when writing and
  // when reading, the two changes could cancel out and a check through ReadFile alone would miss
  // them.
  EXPECT_EQ(ReadBytes(path), kAwkwardBytes);

  std::string bytes;
  FileError error;
  ASSERT_TRUE(env_.ReadFile(path, 1 << 20, &bytes, &error)) << error.Describe();
  EXPECT_EQ(bytes, kAwkwardBytes);
  // A limit below the file size is no error: the read succeeds and gives the first 4 of the 11
  // bytes. The string still holds the earlier result, so this also shows that it is replaced and
  // not appended to.
  ASSERT_TRUE(env_.ReadFile(path, 4, &bytes, &error)) << error.Describe();
  EXPECT_EQ(bytes, kAwkwardBytes.substr(0, 4));
}

TEST_F(PlatformEnv, CreateExclusiveRefusesAnExistingFile) {
  const std::string path = dir_.File("board.map");
  WriteBytes(path, "old");
  FileError error;
  EXPECT_EQ(env_.CreateExclusive(path, NewFileMode(), &error), nullptr);
  EXPECT_EQ(error.kind, ErrorKind::kExists);
  EXPECT_EQ(error.step, Step::kCreate);
  EXPECT_EQ(error.path, path);
  // The refusal must come before any truncation, so the old content is still there.
  EXPECT_EQ(ReadBytes(path), "old");
}

TEST_F(PlatformEnv, GetInfoDescribesFilesDirectoriesAndMissingPaths) {
  const std::string path = dir_.File("board.map");
  WriteBytes(path, "12345");
  FileInfo info;
  FileError error;
  ASSERT_TRUE(env_.GetInfo(path, &info, &error)) << error.Describe();
  EXPECT_EQ(info.type, FileType::kRegular);
  EXPECT_EQ(info.size, 5u);
  EXPECT_TRUE(info.writable);
  // 0200 is the owner's write bit. It has to agree with the writable flag on each platform,
  // Windows included.
  EXPECT_NE(info.mode & 0200, 0u);
  const auto now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // An hour of slack absorbs a file system clock that differs a little, yet a wrong epoch or a
  // wrong unit, such as seconds in place of nanoseconds, would be off by far more.
  EXPECT_LT(std::abs(now_ns - info.modified_ns), std::int64_t{3600} * 1000000000);

  FileInfo other;
  const std::string link = dir_.File("second-name.map");
  // info was filled before the second name existed and is not refreshed, which is why it still
  // says one link below while other says two.
  ASSERT_TRUE(env_.LinkFile(path, link, &error)) << error.Describe();
  ASSERT_TRUE(env_.GetInfo(link, &other, &error)) << error.Describe();
  // Device and inode together identify a file whatever name it was reached by.
  EXPECT_EQ(other.device, info.device);
  EXPECT_EQ(other.inode, info.inode);
  EXPECT_EQ(info.links, 1u);
  EXPECT_EQ(other.links, 2u);
  WriteBytes(dir_.File("third.map"), "12345");
  ASSERT_TRUE(env_.GetInfo(dir_.File("third.map"), &other, &error)) << error.Describe();
  // Same size and same content, but a different file: identity must not be derived from either.
  EXPECT_NE(other.inode, info.inode);

  ASSERT_TRUE(env_.GetInfo(dir_.path(), &info, &error)) << error.Describe();
  EXPECT_EQ(info.type, FileType::kDirectory);

  // A missing path is an answer and not a failure: the call returns true and the type says
  // kMissing. The same holds when the parent folder is missing, as in the next case.
  ASSERT_TRUE(env_.GetInfo(dir_.File("missing.map"), &info, &error)) << error.Describe();
  EXPECT_EQ(info.type, FileType::kMissing);
  ASSERT_TRUE(env_.GetInfo(dir_.File("no-such-dir/missing.map"), &info, &error));
  EXPECT_EQ(info.type, FileType::kMissing);
}

TEST_F(PlatformEnv, ReadFileRefusesDirectoriesAndReportsMissingFiles) {
  std::string bytes = "stale";
  FileError error;
  EXPECT_FALSE(env_.ReadFile(dir_.path(), 1 << 20, &bytes, &error));
  EXPECT_EQ(error.kind, ErrorKind::kNotRegular);
  // A failed read empties the output, so the caller cannot mistake stale content for the file's.
  EXPECT_EQ(bytes, "");

  const std::string missing = dir_.File("missing.map");
  EXPECT_FALSE(env_.ReadFile(missing, 1 << 20, &bytes, &error));
  EXPECT_EQ(error.kind, ErrorKind::kNotFound);
  EXPECT_EQ(error.step, Step::kRead);
  EXPECT_NE(error.code, 0);
  // The system's reason, and where: "read <path>: <reason>".
  const std::string message = error.Describe();
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(message.rfind("read " + missing + ": ", 0), 0u) << message;
  // Strictly longer than the prefix, so the system's reason cannot be empty.
  EXPECT_GT(message.size(), ("read " + missing + ": ").size()) << message;
}

TEST_F(PlatformEnv, MoveReplacesAnExistingTargetOrCreatesANewOne) {
  const std::string target = dir_.File("board.map");
  const std::string temp = dir_.File("board.map.tmp-1");
  WriteBytes(target, "old text");
  ASSERT_EQ(Write(env_, temp, "new text"), "");
  FileError error;
  // The flag true allows an existing target to be replaced. It does not demand one, as the move to
  // a fresh name further down shows.
  ASSERT_TRUE(env_.MoveFile(temp, target, true, &error)) << error.Describe();
  EXPECT_EQ(ReadBytes(target), "new text");
  EXPECT_FALSE(Exists(temp));

  const std::string fresh = dir_.File("fresh.map");
  // The temporary name can be created again only because the first move took it away;
  // CreateExclusive would refuse it otherwise.
  ASSERT_EQ(Write(env_, temp, "fresh text"), "");
  ASSERT_TRUE(env_.MoveFile(temp, fresh, true, &error)) << error.Describe();
  EXPECT_EQ(ReadBytes(fresh), "fresh text");
  // Comparing the whole listing also catches leftover temporary or side files.
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"board.map", "fresh.map"}));
}

TEST_F(PlatformEnv, MoveReplacesAFileNamedWithoutAFolder) {
  // Names relative to the working directory, as a tool run in the folder
  // of its file gives them.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(varez_test::FsPath(dir_.path()));
  WriteBytes("board.map", "old text");
  WriteBytes("board.map.tmp-1", "new text");
  FileError error;
  // The result is kept and asserted only after the working directory is restored. That directory
  // belongs to the whole process, and a failing ASSERT returns at once, which would leave the
  // later tests running in this folder.
  const bool moved = env_.MoveFile("board.map.tmp-1", "board.map", true, &error);
  std::filesystem::current_path(before);
  ASSERT_TRUE(moved) << error.Describe();
  EXPECT_EQ(ReadBytes(dir_.File("board.map")), "new text");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"board.map"});
}

TEST_F(PlatformEnv, MoveWithoutReplaceLeavesAnExistingTargetAlone) {
  const std::string target = dir_.File("board.map_20240102_030405.edm");
  const std::string temp = dir_.File("backup.tmp");
  WriteBytes(target, "first backup");
  WriteBytes(temp, "second backup");
  FileError error;
  // With the flag false an existing target makes the move fail, and both files must keep their
  // content, so that neither the earlier backup nor the new one is lost.
  EXPECT_FALSE(env_.MoveFile(temp, target, false, &error));
  EXPECT_EQ(error.kind, ErrorKind::kExists);
  EXPECT_EQ(error.step, Step::kReplace);
  EXPECT_EQ(ReadBytes(target), "first backup");
  EXPECT_EQ(ReadBytes(temp), "second backup");

  // The moved-from name may still name the file (a link on POSIX): the
  // caller removes it, as any temporary name.
  const std::string other = dir_.File("other.edm");
  ASSERT_TRUE(env_.MoveFile(temp, other, false, &error)) << error.Describe();
  EXPECT_EQ(ReadBytes(other), "second backup");
  ASSERT_TRUE(RemoveTemporary(env_, temp, &error)) << error.Describe();
  EXPECT_FALSE(Exists(temp));
  EXPECT_EQ(ReadBytes(other), "second backup");
  EXPECT_TRUE(RemoveTemporary(env_, temp, &error)) << "a name gone already counts as removed";
}

TEST_F(PlatformEnv, LinkAndRemove) {
  const std::string path = dir_.File("board.map");
  const std::string link = dir_.File("board.map.bak");
  WriteBytes(path, "text");
  FileError error;
  ASSERT_TRUE(env_.LinkFile(path, link, &error)) << error.Describe();
  EXPECT_EQ(ReadBytes(link), "text");
  // Refused even though the name already refers to this very file: an existing name is reported,
  // not taken as success.
  EXPECT_FALSE(env_.LinkFile(path, link, &error));
  EXPECT_EQ(error.kind, ErrorKind::kExists);
  EXPECT_EQ(error.step, Step::kLink);

  // Removes one name only. The content stays reachable through the link until its last name is
  // gone.
  ASSERT_TRUE(env_.RemoveFile(path, &error)) << error.Describe();
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ReadBytes(link), "text");
  // Unlike RemoveTemporary, which accepts a name already gone, RemoveFile reports it as kNotFound.
  EXPECT_FALSE(env_.RemoveFile(path, &error));
  EXPECT_EQ(error.kind, ErrorKind::kNotFound);
  EXPECT_EQ(error.step, Step::kRemove);
  // Takes the path of an entry, not that of the folder.
  EXPECT_TRUE(env_.SyncDirectoryOf(link, &error)) << error.Describe();
}

TEST_F(PlatformEnv, ResolveWriteTargetKeepsAPlainPath) {
  const std::string path = dir_.File("board.map");
  std::string target;
  FileError error;
  // Asked first while nothing exists at the path and then again with a file there. Both must give
  // the path back unchanged, so a new file can be resolved before it is created.
  ASSERT_TRUE(env_.ResolveWriteTarget(path, &target, &error)) << error.Describe();
  EXPECT_EQ(target, path);
  WriteBytes(path, "text");
  ASSERT_TRUE(env_.ResolveWriteTarget(path, &target, &error)) << error.Describe();
  EXPECT_EQ(target, path);
}

TEST_F(PlatformEnv, NonAsciiNamesAreStoredAsTheirCharacters) {
  // Latin, Greek, CJK and a character outside the Basic Multilingual Plane
  // (a UTF-16 surrogate pair).
  const std::string name =
      "M\xc3\xbcller-\xce\xb1\xce\xb2-\xe9\x83\xa8\xe5\x93\x81-\xf0\x9f\x94\x8c.map";
  const std::string path = dir_.File(name);
  ASSERT_EQ(Write(env_, path, "text"), "");
  // The directory, listed by the standard library, shows the name itself,
  // not its bytes taken in some code page.
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{name});

  FileInfo info;
  FileError error;
  ASSERT_TRUE(env_.GetInfo(path, &info, &error)) << error.Describe();
  EXPECT_EQ(info.type, FileType::kRegular);
  std::string bytes;
  ASSERT_TRUE(env_.ReadFile(path, 100, &bytes, &error)) << error.Describe();
  EXPECT_EQ(bytes, "text");
  // The second name starts with a non-ASCII character as well, so source and target of the move
  // both need the conversion.
  const std::string moved = dir_.File("\xc3\xa9t\xc3\xa9.map");
  ASSERT_TRUE(env_.MoveFile(path, moved, true, &error)) << error.Describe();
  ASSERT_TRUE(env_.RemoveFile(moved, &error)) << error.Describe();
  EXPECT_TRUE(dir_.Entries().empty());

  if (varez_test::OnWindows()) {
    // Windows names are UTF-16: bytes that are no UTF-8 name no file there.
    EXPECT_EQ(env_.CreateExclusive(dir_.File("bad\xff.map"), NewFileMode(), &error), nullptr);
    // The refusal has to name the encoding as its reason, so that a user can tell it from an
    // ordinary system error.
    EXPECT_NE(error.reason.find("UTF-8"), std::string::npos) << error.Describe();
    // The folder was empty before the attempt, so an entry here would be a file created under an
    // altered name.
    EXPECT_TRUE(dir_.Entries().empty());
  }
}

TEST_F(PlatformEnv, PathsLongerThanTheOldLimitWork) {
  // Over 260 characters in all, each component within the 255 a file
  // system takes.
  const std::string directory = dir_.File(std::string(150, 'd'));
  ASSERT_NO_THROW(std::filesystem::create_directory(varez_test::FsPath(directory)));
  // The folder name, the slash and the file name come to 150 + 1 + 144 = 295 characters, and the
  // path of the temporary folder brings the total over 300. The forward slash matters as well: the
  // extended-length form of Windows paths accepts only backslashes.
  const std::string path = directory + "/" + std::string(140, 'f') + ".map";
  ASSERT_GT(path.size(), 300u);
  ASSERT_EQ(Write(env_, path, kAwkwardBytes), "");
  FileInfo info;
  FileError error;
  ASSERT_TRUE(env_.GetInfo(path, &info, &error)) << error.Describe();
  EXPECT_EQ(info.size, kAwkwardBytes.size());
  std::string bytes;
  ASSERT_TRUE(env_.ReadFile(path, 1 << 20, &bytes, &error)) << error.Describe();
  EXPECT_EQ(bytes, kAwkwardBytes);

  // The suffix makes the last component 150 characters, still within 255. From here on both
  // arguments of the move and the link are long, so each has to be handled and not just the first.
  const std::string temp = path + ".tmp-1";
  ASSERT_EQ(Write(env_, temp, "new"), "");
  ASSERT_TRUE(env_.MoveFile(temp, path, true, &error)) << error.Describe();
  ASSERT_TRUE(env_.ReadFile(path, 1 << 20, &bytes, &error)) << error.Describe();
  EXPECT_EQ(bytes, "new");
  ASSERT_TRUE(env_.LinkFile(path, path + ".bak", &error)) << error.Describe();
  ASSERT_TRUE(env_.RemoveFile(path + ".bak", &error)) << error.Describe();
  ASSERT_TRUE(env_.RemoveFile(path, &error)) << error.Describe();
  ASSERT_TRUE(env_.GetInfo(path, &info, &error)) << error.Describe();
  EXPECT_EQ(info.type, FileType::kMissing);
}

TEST_F(PlatformEnv, ReadOnlyFileIsReportedNotWritable) {
  if (varez_test::IgnoresPermissions()) {
    GTEST_SKIP() << "permissions do not bind this process (root): every file is writable";
  }
  const std::string path = dir_.File("board.map");
  WriteBytes(path, "kept");
  ASSERT_TRUE(varez_test::SetReadOnly(path, true));
  FileInfo info;
  FileError error;
  ASSERT_TRUE(env_.GetInfo(path, &info, &error)) << error.Describe();
  EXPECT_FALSE(info.writable);
  // 0222 covers the write bits of owner, group and others; none of them may be set.
  EXPECT_EQ(info.mode & 0222, 0u);
}

TEST_F(PlatformEnv, ReadOnlyTargetIsNeverReplaced) {
  if (!varez_test::OnWindows()) {
    GTEST_SKIP() << "on POSIX a rename replaces a read-only file (the directory's permissions "
                    "decide); the library refuses it by the writable flag, checked above";
  }
  const std::string target = dir_.File("board.map");
  const std::string temp = dir_.File("board.map.tmp-1");
  WriteBytes(target, "kept");
  WriteBytes(temp, "new");
  ASSERT_TRUE(varez_test::SetReadOnly(target, true));
  FileError error;
  EXPECT_FALSE(env_.MoveFile(temp, target, true, &error));
  // Reported apart from kInUse, because waiting for another program would not help here.
  EXPECT_EQ(error.kind, ErrorKind::kReadOnly);
  EXPECT_EQ(error.step, Step::kReplace);
  EXPECT_EQ(ReadBytes(target), "kept");
}

TEST_F(PlatformEnv, TargetHeldOpenIsRetriedThenReportedInUse) {
  const std::string target = dir_.File("board.map");
  const std::string temp = dir_.File("board.map.tmp-1");
  WriteBytes(target, "kept");
  WriteBytes(temp, "new");
  // The holder lives to the end of the test, so the target stays blocked through every retry of
  // the move and through the removal too. Where an open file blocks nothing, held() is false and
  // the test is skipped.
  varez_test::HeldOpen holder(target);
  if (!holder.held()) {
    GTEST_SKIP() << "POSIX has no share modes: a file open elsewhere never blocks a rename";
  }
  FileError error;
  EXPECT_FALSE(env_.MoveFile(temp, target, true, &error));
  EXPECT_EQ(error.kind, ErrorKind::kInUse) << error.Describe();
  EXPECT_EQ(error.step, Step::kReplace);
  EXPECT_EQ(ReadBytes(target), "kept");
  // The temporary file survives the failed move with the new text in it, so the caller can still
  // try again or clean up.
  EXPECT_EQ(ReadBytes(temp), "new");

  EXPECT_FALSE(env_.RemoveFile(target, &error));
  EXPECT_EQ(error.kind, ErrorKind::kInUse) << error.Describe();
  EXPECT_EQ(ReadBytes(target), "kept");
}

TEST_F(PlatformEnv, TargetReleasedDuringTheRetriesIsReplaced) {
  const std::string target = dir_.File("board.map");
  const std::string temp = dir_.File("board.map.tmp-1");
  WriteBytes(target, "old");
  WriteBytes(temp, "new");
  varez_test::HeldOpen holder(target);
  if (!holder.held()) {
    GTEST_SKIP() << "POSIX has no share modes: a file open elsewhere never blocks a rename";
  }
  // Lets go of the target 150 ms later, while the main thread is normally inside MoveFile. The
  // move can succeed only if its retries last longer than that.
  std::thread releaser([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    holder.Release();
  });
  FileError error;
  // Kept in a variable so that the thread is joined before the ASSERT. A failing ASSERT returns
  // from the test, and destroying a thread that is still joinable ends the whole process.
  const bool moved = env_.MoveFile(temp, target, true, &error);
  releaser.join();
  ASSERT_TRUE(moved) << error.Describe();
  EXPECT_EQ(ReadBytes(target), "new");
}

TEST(PathParts, DirectoryAndFileName) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    // Marks rows that depend on backslashes or drive letters, which mean nothing special in a
    // POSIX path.
    bool windows_only;
  };
  // The split is at the last delimiter, which is dropped: "dir/board.map" gives "dir". A root
  // keeps its own, so "/board.map" gives "/", and "C:\" must not shrink to "C:", which means the
  // current folder of that drive. Without a delimiter the directory is ".", and a trailing one
  // leaves the name empty.
  const Case cases[] = {
      {"board.map", ".", "board.map", false},
      {"dir/board.map", "dir", "board.map", false},
      {"/board.map", "/", "board.map", false},
      {"/a/b/board.map", "/a/b", "board.map", false},
      {"dir/", "dir", "", false},
      {"C:\\designs\\board.map", "C:\\designs", "board.map", true},
      {"C:\\board.map", "C:\\", "board.map", true},
      {"C:/designs/board.map", "C:/designs", "board.map", true},
      {"C:board.map", "C:", "board.map", true},
      {"designs\\sub/board.map", "designs\\sub", "board.map", true},
      {"designs/sub\\board.map", "designs/sub", "board.map", true},
      {"\\\\server\\share\\board.map", "\\\\server\\share", "board.map", true},
      {"\\board.map", "\\", "board.map", true},
  };
  for (const Case& c : cases) {
    if (c.windows_only && !varez_test::OnWindows()) continue;
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryOf(c.path), c.directory);
    EXPECT_EQ(FileNameOf(c.path), c.name);
  }
  if (!varez_test::OnWindows()) {
    // A backslash is an ordinary character of a POSIX file name.
    EXPECT_EQ(FileNameOf("dir/a\\b.map"), "a\\b.map");
    // With no slash in it the whole text is one file name, so the directory is the current one.
    EXPECT_EQ(DirectoryOf("a\\b.map"), ".");
  }
}

}  // namespace
}  // namespace varez::platform
