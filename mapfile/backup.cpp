// The backup of a mapping file: VAREZ::CreateBackupPath, where it goes, and
// VAREZ::CopyMappingFile, what it holds.
//
// Backup names: <directory><name without extension>_<local time>.edm
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "files/file_text.h"
#include "streams/container.h"
#include "streams/keys/key_configuration.h"
#include "varez/document.h"
#include "varez/keys.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace varez::mapfile {
namespace {

// Backup file names: <directory><name without extension>_<time>.edm
constexpr char kBackupTimeSeparator = '_';
constexpr const char* kBackupTimeFormat = "%Y%m%d_%H%M%S";
constexpr unsigned kBackupTimeBufferSize = 16;
constexpr char kBackupExtension[] = ".edm";

// The local time as the backup name carries it; empty when the time
// functions give nothing.
std::string BackupTimeStamp() {
  long now = 0;
  QV_time(&now);
  struct tm local;
  std::memset(&local, 0, sizeof local);
  QV_localtime(&local, &now);
  char stamp[kBackupTimeBufferSize];
  QV_memset(stamp, 0, sizeof stamp);
  QV_strftime(stamp, sizeof stamp, kBackupTimeFormat, &local);
  return stamp;
}

// Copying an encrypted mapping file that is already under the write key: its
// bytes are then as good as a new encryption of its text, and copying them
// spares decrypting and encrypting the whole text again.
//
// True, with the file's bytes in *bytes, when the file at `path` is an
// encrypted container under the key that encrypted writes use now and it
// decrypts whole (a damaged container is never copied as it is). False, and
// *bytes empty, otherwise: plain, another key, damaged, unreadable.
bool ReadContainerUnderWriteKey(const char* path, std::string* bytes) {
  bytes->clear();
  const keys::KeyState state = keys::CurrentKeys();
  if (!state.keys || files::ReadWholeFile(path, bytes, nullptr) != EQV_File_Success) return false;
  bool usable = container::HasHeader(*bytes) && container::HasWholeHeader(*bytes);
  if (usable) {
    const long position = state.keys->Find(container::KeyIdOf(*bytes));
    usable = position >= 0 && state.keys->name(position) == state.keys->write_key_name();
    std::string plain;
    usable = usable && container::Decrypt(*bytes, state.keys->key(position).data(), &plain);
  }
  if (!usable) std::string().swap(*bytes);
  return usable;
}

// A source already encrypted under the write key is copied byte for byte: the
// result is what encrypting its text again would give, but for the IV.
bool CopyContainerAsItIs(char* source, char* destination, bool* copied) {
  std::string bytes;
  if (!ReadContainerUnderWriteKey(source, &bytes)) return false;
  roz_oefstream output;
  bool opened = false;
  if (QV_OpenFile(destination, EQV_OpenFile_Write, output, false) == EQV_File_Success) {
    output.rdbuf()->str(std::move(bytes));
    opened = true;
  }
  *copied = QV_CloseFile(output) == EQV_File_Success && opened;
  return true;
}

}  // namespace
}  // namespace varez::mapfile

using varez::mapfile::BackupTimeStamp;
using varez::mapfile::CopyContainerAsItIs;

std::string VAREZ::CreateBackupPath(char* path) {
  const std::string_view whole = path ? path : "";
  // The directory part ends at the last delimiter of either kind; without
  // one the backup goes to the working directory, beside the file.
  const std::size_t delimiter = whole.find_last_of("\\/");
  const std::size_t name_start = delimiter == std::string_view::npos ? 0 : delimiter + 1;
  const std::string_view directory = whole.substr(0, name_start);
  std::string_view name = whole.substr(name_start);
  // The name part drops the last extension; a name without one stays whole.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);

  std::string backup;
  backup.reserve(whole.size() + 24);
  backup += directory;
  backup += name;
  backup += varez::mapfile::kBackupTimeSeparator;
  backup += BackupTimeStamp();
  backup += varez::mapfile::kBackupExtension;
  return backup;
}

bool VAREZ::CopyMappingFile(char* source, char* destination) {
  bool copied = false;
  if (CopyContainerAsItIs(source, destination, &copied)) return copied;

  roz_iefstream input;
  roz_oefstream output;
  bool opened = false;
  if (QV_OpenFile(source, EQV_OpenFile_Read, input, true) == EQV_File_Success) {
    // Encrypted when a write key is configured; otherwise the source was
    // plain (an encrypted one does not open without its key), and so is the
    // copy, rather than no copy at all.
    const bool encrypt = varez::HasWriteKey();
    if (QV_OpenFile(destination, EQV_OpenFile_Write, output, encrypt) == EQV_File_Success) {
      // The whole text, from the input's start, changes hands without a
      // copy: the input is not read again.
      output.rdbuf()->str(std::move(*input.rdbuf()).str());
      opened = true;
    }
  }
  // Both streams are closed in every case; each accepts being unattached.
  QV_CloseFile(input);
  const bool copied_text = QV_CloseFile(output) == EQV_File_Success;
  return opened && copied_text;
}
