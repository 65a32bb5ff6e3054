/*
 * Classifies paths and reads their bytes, with "-" standing for standard input. ReadAllBytes
 * collects a whole input in one string, while InputFile hands it out block by block through a
 * stream buffer of its own. Both refuse directories before opening and take their open errors from
 * DescribeUnreadable. Standard input is borrowed and is not closed here.
 */
#include "io/input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <streambuf>

#include "console/failure.h"
#include "os/os.h"

namespace varez_tool {

PathKind KindOf(const std::string& path) {
  if (path == "-") return PathKind::kStream;
  switch (os::Inspect(path).type) {
    case os::FileType::kMissing:
      return PathKind::kMissing;
    case os::FileType::kRegular:
      return PathKind::kRegular;
    case os::FileType::kDirectory:
      return PathKind::kDirectory;
    case os::FileType::kUnknown:
      // The system could not tell (no permission on the directory, say):
      // opening it will tell why.
      return PathKind::kRegular;
    case os::FileType::kOther:
      break;
  }
  // Whatever exists but is neither a regular file nor a directory ends up here.
  return PathKind::kStream;
}

std::string DescribeUnreadable(const std::string& path) {
  switch (KindOf(path)) {
    case PathKind::kMissing:
      return "no such file";
    case PathKind::kDirectory:
      return "is a directory, not a file";
    default:
      break;
  }
  // Opening the file once more is what yields the system's reason in errno.
  std::FILE* file = os::OpenFile(path, "rb");
  if (file == nullptr) return std::strerror(errno);
  std::fclose(file);
  // Reached when this second attempt succeeds although the caller's failed, so there is no system
  // reason to give.
  return "cannot be read";
}

class InputFile::Buffer : public std::streambuf {
 public:
  // With own false, the destructor leaves the FILE open; that is the case for stdin.
  explicit Buffer(std::FILE* file, bool own) : file_(file), own_(own) {}
  ~Buffer() override {
    if (own_) std::fclose(file_);
  }
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

 protected:
  int_type underflow() override {
    // underflow only peeks: it returns the current byte without moving past it, and refills only
    // when the block is used up.
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Cleared so that an errno left by an earlier call is not taken for this read's error.
    errno = 0;
    const std::size_t got = std::fread(block_, 1, sizeof block_, file_);
    if (got == 0) {
      // A read error can come without errno; EIO then keeps error_ nonzero, which is what failed()
      // tests.
      if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
      return traits_type::eof();
    }
    // Only the bytes really read become readable, so a last block of 10 bytes ends after 10, not
    // after 65536.
    setg(block_, block_, block_ + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::FILE* file_;
  bool own_;
  int error_ = 0;
  char block_[1 << 16];
};

InputFile::InputFile(const std::string& path) {
  const bool standard_input = path == "-";
  // Checked before opening because some systems open a directory for reading and fail only at the
  // first read.
  if (!standard_input && KindOf(path) == PathKind::kDirectory) {
    throw FileFailure(path, "is a directory, not a file");
  }
  std::FILE* file = standard_input ? stdin : os::OpenFile(path, "rb");
  if (file == nullptr) throw FileFailure(path, DescribeUnreadable(path));
  buffer_ = new Buffer(file, !standard_input);
  stream_ = new std::istream(buffer_);
}

InputFile::~InputFile() {
  // The stream goes first because it still points at the buffer.
  delete stream_;
  delete buffer_;
}

std::istream& InputFile::stream() { return *stream_; }
bool InputFile::failed() const { return buffer_->failed(); }
std::string InputFile::reason() const {
  return buffer_->failed() ? std::strerror(buffer_->error()) : std::string();
}

std::string ReadAllBytes(const std::string& path) {
  const bool standard_input = path == "-";
  if (!standard_input && KindOf(path) == PathKind::kDirectory) {
    throw FileFailure(path, "is a directory, not a file");
  }
  std::FILE* file = standard_input ? stdin : os::OpenFile(path, "rb");
  if (file == nullptr) throw FileFailure(path, DescribeUnreadable(path));
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.append(chunk, got);
    // A short count means the end or an error, and ferror tells them apart below. An input of
    // exactly 65536 bytes takes a second pass that reads 0 bytes.
    if (got < sizeof chunk) break;
  }
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may overwrite errno.
  const int error = errno;
  if (!standard_input) std::fclose(file);
  if (failed) {
    throw FileFailure(
        path, std::string("cannot be read: ") + (error != 0 ? std::strerror(error) : "read error"));
  }
  return bytes;
}

}  // namespace varez_tool
