// The backup of a mapping file: VAREZ::CreateBackupPath, where it goes, and
// VAREZ::CopyMappingFile, what it holds.
//
// Backup names: <directory><name without extension>_<local time>.edm
#include "mapfile/backup.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "files/atomic_replace.h"
#include "files/file_text.h"
#include "platform/env.h"
#include "streams/container.h"
#include "streams/container_format.h"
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

// Whether the bytes of the file, as they are, are what its backup would
// hold: a plain file when no key is configured (the backup would be plain),
// or a container under the key that encrypted writes use now that decrypts
// whole (encrypting its text again would give the same but for the IV). A
// damaged container is never kept as it is. `head` holds the file's first
// bytes (at least the container's header, when it has one); `tail` its last
// two cipher blocks, read only when `read_tail` asks for them.
bool BytesAreTheBackup(std::string_view head, std::uint64_t size,
                       const std::function<bool(std::string*)>& read_tail) {
  const keys::KeyState state = keys::CurrentKeys();
  if (!container::HasHeader(head)) return !state.keys;
  if (!state.keys || !container::HasWholeHeader(head)) return false;
  const long position = state.keys->Find(container::KeyIdOf(head));
  if (position < 0 || state.keys->name(position) != state.keys->write_key_name()) return false;
  std::string tail;
  return read_tail(&tail) &&
         container::DecryptsWhole(head, tail, size, state.keys->key(position).data());
}

// The last two cipher blocks' worth of a container of `size` bytes (one
// block when it holds only one).
std::size_t TailSize(std::uint64_t size) {
  return size >= container::kCipherOffset + 2 * container::kBlockSize ? 2 * container::kBlockSize
                                                                      : container::kBlockSize;
}

// Writes `bytes` as they are to `destination`, in place of what it holds.
bool WriteBytes(char* destination, std::string bytes) {
  roz_oefstream output;
  bool opened = false;
  if (QV_OpenFile(destination, EQV_OpenFile_Write, output, false) == EQV_File_Success) {
    output.rdbuf()->str(std::move(bytes));
    opened = true;
  }
  return QV_CloseFile(output) == EQV_File_Success && opened;
}

enum class AsItIs { kNotTheBackup, kMade, kFailed };

// The backup of a file whose bytes are what the backup would hold: the file
// itself under a second name where the file system allows (no byte is read
// or written), else a copy of its bytes. A file with other names besides
// `source` is copied, so that no change made through one of them can reach
// the backup.
AsItIs BackupAsItIs(char* source, char* destination) {
  platform::Env& env = platform::CurrentEnv();
  platform::FileError ignored;
  std::string file;
  platform::FileInfo info;
  std::string head;
  if (!env.ResolveWriteTarget(source, &file, &ignored) || !env.GetInfo(file, &info, &ignored) ||
      info.type != platform::FileType::kRegular ||
      !env.ReadFileRange(file, 0, container::kCipherOffset, &head, &ignored)) {
    return AsItIs::kNotTheBackup;
  }
  const auto read_tail = [&](std::string* tail) {
    const std::size_t tail_size = TailSize(info.size);
    return info.size >= tail_size &&
           env.ReadFileRange(file, info.size - tail_size, tail_size, tail, &ignored);
  };
  if (!BytesAreTheBackup(head, info.size, read_tail)) return AsItIs::kNotTheBackup;
  if (info.links == 1 && files::LinkReplace(file, destination, &ignored)) return AsItIs::kMade;

  // No second name: the bytes are copied, as they are now.
  std::string bytes;
  if (files::ReadWholeFile(file, &bytes, nullptr) != EQV_File_Success) return AsItIs::kFailed;
  const auto tail_of_bytes = [&bytes](std::string* tail) {
    const std::size_t tail_size = TailSize(bytes.size());
    if (bytes.size() < tail_size) return false;
    tail->assign(bytes, bytes.size() - tail_size, tail_size);
    return true;
  };
  if (!BytesAreTheBackup(bytes, bytes.size(), tail_of_bytes)) return AsItIs::kNotTheBackup;
  return WriteBytes(destination, std::move(bytes)) ? AsItIs::kMade : AsItIs::kFailed;
}

}  // namespace

void SeparateBackup(const std::string& path, const std::string& backup) {
  platform::Env& env = platform::CurrentEnv();
  platform::FileError ignored;
  std::string file;
  platform::FileInfo original;
  platform::FileInfo copy;
  if (!env.ResolveWriteTarget(path, &file, &ignored) || !env.GetInfo(file, &original, &ignored) ||
      !env.GetInfo(backup, &copy, &ignored) || original.type != platform::FileType::kRegular ||
      copy.device != original.device || copy.inode != original.inode) {
    return;
  }
  std::string bytes;
  if (files::ReadWholeFile(backup, &bytes, nullptr) != EQV_File_Success) return;
  std::string destination = backup;
  WriteBytes(destination.data(), std::move(bytes));
}

}  // namespace varez::mapfile

using varez::mapfile::AsItIs;
using varez::mapfile::BackupAsItIs;
using varez::mapfile::BackupTimeStamp;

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
  switch (BackupAsItIs(source, destination)) {
    case AsItIs::kMade:
      return true;
    case AsItIs::kFailed:
      return false;
    case AsItIs::kNotTheBackup:
      break;
  }
  // The text is encrypted anew: a plain file under the write key, or one
  // under another key.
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
