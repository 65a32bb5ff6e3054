/*
 * Sends finished bytes to standard output, a pipe or a device. WriteTextToStream encodes the
 * mapping text and passes the result to WriteToStream, which does the writing and turns failures
 * into exceptions.
 */
#include "io/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "io/input.h"
#include "os/os.h"
#include "varez/write_report.h"

namespace varez_tool {

bool IsStreamTarget(const std::string& path) { return KindOf(path) == PathKind::kStream; }

std::string ShownOutput(const std::string& path) {
  return path == "-" ? std::string("standard output") : Printable(path);
}

void WriteToStream(const std::string& path, const std::string& bytes) {
  // /dev/stdout and the like may be standard output itself: reports of what
  // was done go to standard error then.
  SetOutputCarriesData(true);
  if (path == "-") {
    Out(bytes);
    // Buffered output can fail as late as the flush, so success is judged only after it.
    const std::string failure = FlushOut();
    if (!failure.empty()) throw ToolFailure("cannot write to standard output: " + failure);
    return;
  }
  std::FILE* file = os::OpenFile(path, "wb");
  if (file == nullptr) {
    throw Failure("varez: cannot write " + ShownOutput(path) + ": " + std::strerror(errno));
  }
  errno = 0;
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  // Kept before fclose can change errno; 0 means no reason is known and the message says "write
  // error".
  const int error = errno;
  // fclose stands first so that the file is closed even when the write failed; the other order
  // would skip it.
  if (std::fclose(file) != 0 || !written) {
    throw Failure("varez: cannot write " + ShownOutput(path) + ": " +
                  (error != 0 ? std::strerror(error) : "write error"));
  }
}

void WriteTextToStream(const std::string& path, const std::string& text, bool encrypted) {
  std::string bytes;
  std::string reason;
  // The whole text is encoded in memory before the target is opened, so an encoding failure sends
  // nothing to it.
  if (!varez::EncodeMappingText(text.data(), text.size(), encrypted, &bytes, &reason)) {
    throw FileFailure(path, reason);
  }
  WriteToStream(path, bytes);
}

}  // namespace varez_tool
