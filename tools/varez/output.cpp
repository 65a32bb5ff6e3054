#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "failure.h"
#include "input.h"
#include "printable.h"
#include "private_dir.h"

namespace varez_tool {

bool IsStreamTarget(const std::string& path) { return KindOf(path) == PathKind::kStream; }

std::string ShownOutput(const std::string& path) {
  return path == "-" ? std::string("standard output") : Printable(path);
}

void WriteToStream(const std::string& path, const std::string& bytes) {
  if (path == "-") {
    SetOutputCarriesData(true);
    Out(bytes);
    const std::string failure = FlushOut();
    if (!failure.empty()) throw ToolFailure("cannot write to standard output: " + failure);
    return;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw Failure("varez: cannot write " + ShownOutput(path) + ": " + std::strerror(errno));
  }
  errno = 0;
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  const int error = errno;
  if (std::fclose(file) != 0 || !written) {
    throw Failure("varez: cannot write " + ShownOutput(path) + ": " +
                  (error != 0 ? std::strerror(error) : "write error"));
  }
}

void DeliverFile(const std::string& path,
                 const std::function<void(const std::string&)>& writeFile) {
  if (KindOf(path) == PathKind::kDirectory) {
    throw FileFailure(path, "is a directory; name the file to write");
  }
  if (!IsStreamTarget(path)) {
    writeFile(path);
    return;
  }
  // /dev/stdout and the like may be standard output itself: reports of what
  // was done go to standard error then.
  SetOutputCarriesData(true);
  PrivateDir scratch;
  const std::string file = (scratch.path() + "/output.map");
  writeFile(file);
  WriteToStream(path, ReadAllBytes(file));
}

}  // namespace varez_tool
