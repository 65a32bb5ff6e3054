#include "files/file_text.h"

#include <limits>
#include <utility>

#include "platform/crypto.h"
#include "streams/container.h"

namespace varez::files {
namespace {

EQV_File_RetVal Fail(std::string* bytes, EQV_File_RetVal result) {
  platform::SecureWipe(bytes->data(), bytes->size());
  std::string().swap(*bytes);
  return result;
}

}  // namespace

EQV_File_RetVal ReadWholeFile(const std::string& path, std::string* bytes,
                              platform::FileError* error) {
  platform::FileError ignored;
  if (!platform::CurrentEnv().ReadFile(path, std::numeric_limits<std::size_t>::max(), bytes,
                                       error != nullptr ? error : &ignored)) {
    return EQV_File_CannotOpen;
  }
  return EQV_File_Success;
}

EQV_File_RetVal DecodeFileBytes(std::string* bytes, const keys::KeySet* keys) {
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

void DropCarriageReturnsBeforeLineFeeds(std::string& text) {
  std::string::size_type from = text.find("\r\n");
  if (from == std::string::npos) return;
  std::string::size_type to = from;
  const std::string::size_type size = text.size();
  while (from < size) {
    if (text[from] == '\r' && from + 1 < size && text[from + 1] == '\n') {
      ++from;
      continue;
    }
    text[to++] = text[from++];
  }
  text.resize(to);
}

}  // namespace varez::files
