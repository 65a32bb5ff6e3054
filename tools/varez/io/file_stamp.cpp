/*
 * Stamps a file when it is read and checks the stamp again before it is replaced. The stamp joins
 * file system facts with a digest of the bytes, so an edit that keeps size and time is still
 * noticed.
 */
#include "io/file_stamp.h"

#include "console/failure.h"
#include "console/printable.h"
#include "io/input.h"
#include "os/os.h"

namespace varez_tool {
namespace {

// FNV-1a, 64 bits: enough to tell another program's change from none.
std::uint64_t Digest(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    // Without the cast a signed char such as 0xe9 would be sign-extended and flip the upper 56
    // bits as well.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool StatOf(const std::string& path, FileStamp* stamp) {
  const os::FileFacts facts = os::Inspect(path);
  stamp->size = facts.size;
  stamp->modified = facts.modified;
  return facts.type == os::FileType::kRegular;
}

Failure Changed(const std::string& path) {
  return Failure("varez: " + ShownPath(path) + " changed since it was read; nothing written");
}

}  // namespace

FileStamp ReadAndStamp(const std::string& path, std::string* bytes) {
  FileStamp stamp;
  // Facts come before the bytes: a write that falls between the two leaves an old time or size in
  // the stamp, which RequireUnchanged then finds different.
  StatOf(path, &stamp);
  *bytes = ReadAllBytes(path);
  stamp.digest = Digest(*bytes);
  return stamp;
}

void RequireUnchanged(const std::string& path, const FileStamp& stamp) {
  FileStamp now;
  // The cheap facts are compared first, so the file is read again only when they match.
  if (!StatOf(path, &now) || now.size != stamp.size || now.modified != stamp.modified) {
    throw Changed(path);
  }
  std::string bytes;
  try {
    bytes = ReadAllBytes(path);
  } catch (const Failure&) {
    // A file that was readable before and no longer is counts as changed.
    throw Changed(path);
  }
  if (Digest(bytes) != stamp.digest) throw Changed(path);
}

}  // namespace varez_tool
