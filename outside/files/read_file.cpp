#include "outside/files/read_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "streams/container_reader.h"

namespace varez::files {
namespace {

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

EQV_File_RetVal Fail(std::string* bytes, EQV_File_RetVal result) {
  std::string().swap(*bytes);
  return result;
}

}  // namespace

EQV_File_RetVal ReadWholeFile(const char* path, std::string* bytes) {
  bytes->clear();
  File file(std::fopen(path, "rb"), &std::fclose);
  if (!file) return EQV_File_CannotOpen;
  struct stat info {};
  if (::fstat(::fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
    return EQV_File_CannotOpen;
  }
  // Read in one piece into a string of the file's size, so the text is held
  // once; a file that grows meanwhile (or reports no size) is read to its end.
  if (info.st_size > 0) {
    const auto size = static_cast<unsigned long long>(info.st_size);
    if (size > bytes->max_size()) return EQV_File_CannotOpen;
    bytes->resize(static_cast<std::size_t>(size));
    bytes->resize(std::fread(bytes->data(), 1, bytes->size(), file.get()));
  }
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes->append(chunk, got);
  if (std::ferror(file.get()) != 0) return Fail(bytes, EQV_File_CannotOpen);
  return EQV_File_Success;
}

EQV_File_RetVal DecodeFileBytes(std::string* bytes, const KeySet* keys) {
  if (!container::HasHeader(*bytes)) return EQV_File_Success;
  if (!container::HasWholeHeader(*bytes)) return Fail(bytes, EQV_File_Damaged);
  const long position = keys != nullptr ? keys->Find(container::KeyIdOf(*bytes)) : -1;
  if (position < 0) return Fail(bytes, EQV_File_NoKey);
  std::string plain;
  if (!container::Decrypt(*bytes, keys->key(position).data(), &plain)) {
    return Fail(bytes, EQV_File_Damaged);
  }
  // The cipher text goes at once: the file is held as plain text only.
  *bytes = std::move(plain);
  return EQV_File_Success;
}

}  // namespace varez::files
