// The backup of a mapping file: VAREZ::CreateBackupPath, where it goes, and
// the backup itself, what it holds (mapfile/backup.h).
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
#include "files/output_file.h"
#include "platform/crypto.h"
#include "platform/env.h"
#include "streams/buffer_access.h"
#include "streams/container.h"
#include "streams/container_format.h"
#include "streams/keys/key_configuration.h"
#include "varez/document.h"
#include "varez/keys.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace varez::mapfile {

namespace container = streams::container;
namespace keys = streams::keys;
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

// The backup of a file whose bytes are not what the backup holds: its text,
// encrypted under the write key (a plain file while a write key is
// configured, or a file under another key). A plain text that would not read
// back once encrypted (files::OpensOnceEncrypted) is kept as its bytes are. False, with the reason
// in *failure, when the file cannot be read or decrypted.
bool ChooseContent(const std::string& file, std::string* content, bool* encrypt,
                   std::string* failure) {
  platform::FileError error;
  if (files::ReadWholeFile(file, content, &error) != EQV_File_Success) {
    *failure = "cannot be read: " + error.reason;
    return false;
  }
  const keys::KeyState state = keys::CurrentKeys();
  files::TextOrigin origin;
  std::string reason;
  if (files::DecodeFileBytes(content, state.keys.get(), &origin, &reason) != EQV_File_Success) {
    *failure = std::move(reason);
    return false;
  }
  *encrypt = state.keys != nullptr && (origin.encrypted || files::OpensOnceEncrypted(*content));
  if (*encrypt) files::DropCarriageReturnsBeforeLineFeeds(*content);
  return true;
}

files::ReplaceOptions OptionsFor(const platform::FileInfo& source, const std::string& destination,
                                 bool numbered) {
  files::ReplaceOptions options;
  options.like = &source;
  if (numbered) {
    options.replace_existing = false;
    options.alternative_name = [destination](unsigned n) {
      return NumberedBackupName(destination, n);
    };
  }
  return options;
}

// Writes `content` to `destination` with the permission bits of `source`;
// with `numbered`, never over a file (the next numbered name instead).
BackupOutcome WriteBackup(const std::string& destination, const platform::FileInfo& source,
                          std::string content, bool encrypt, bool numbered) {
  BackupOutcome outcome;
  roz_oefstream output;
  const roz_encryptbuf& buffer = *output.rdbuf();
  if (files::OpenReplacing(destination, OptionsFor(source, destination, numbered), encrypt,
                           output) != EQV_File_Success) {
    // Text that was to be encrypted is wiped before it is let go.
    if (encrypt) platform::SecureWipe(content.data(), content.size());
    outcome.failure = detail::BufferAccess::LastError(buffer).Describe();
    return outcome;
  }
  output.rdbuf()->str(std::move(content));
  const EQV_File_RetVal closed = QV_CloseFile(output);
  outcome.leftover = detail::BufferAccess::LeftOver(buffer);
  if (closed != EQV_File_Success) {
    outcome.failure = detail::BufferAccess::LastError(buffer).Describe();
    return outcome;
  }
  outcome.made = true;
  outcome.path = detail::BufferAccess::PlacedAt(buffer);
  return outcome;
}

// Where the file's bytes are what the backup would hold, the backup is the
// file itself under a second name where the file system allows (no byte is
// read or written), else a copy of its bytes. A file with other names besides
// `source` is copied, so that no change made through one of them can reach
// the backup. False when the bytes are not the backup.
bool BackUpAsItIs(const std::string& file, const platform::FileInfo& info,
                  const std::string& destination, bool numbered, BackupOutcome* outcome) {
  platform::Env& env = platform::CurrentEnv();
  platform::FileError ignored;
  std::string head;
  if (!env.ReadFileRange(file, 0, container::kCipherOffset, &head, &ignored)) return false;
  const auto read_tail = [&](std::string* tail) {
    const std::size_t tail_size = TailSize(info.size);
    return info.size >= tail_size &&
           env.ReadFileRange(file, info.size - tail_size, tail_size, tail, &ignored);
  };
  if (!BytesAreTheBackup(head, info.size, read_tail)) return false;
  if (info.links == 1) {
    const bool linked =
        numbered ? files::LinkToFreeName(
                       file, destination,
                       [&destination](unsigned n) { return NumberedBackupName(destination, n); },
                       &outcome->path, &ignored)
                 : files::LinkReplace(file, destination, &ignored, &outcome->leftover);
    if (linked) {
      if (!numbered) outcome->path = destination;
      outcome->made = true;
      return true;
    }
  }

  // No second name: the bytes are copied, as they are now.
  std::string bytes;
  platform::FileError error;
  if (files::ReadWholeFile(file, &bytes, &error) != EQV_File_Success) {
    outcome->failure = "cannot be read: " + error.reason;
    return true;
  }
  const auto tail_of_bytes = [&bytes](std::string* tail) {
    const std::size_t tail_size = TailSize(bytes.size());
    if (bytes.size() < tail_size) return false;
    tail->assign(bytes, bytes.size() - tail_size, tail_size);
    return true;
  };
  if (!BytesAreTheBackup(bytes, bytes.size(), tail_of_bytes)) return false;
  *outcome = WriteBackup(destination, info, std::move(bytes), false, numbered);
  return true;
}

BackupOutcome BackUpTo(const std::string& source, const std::string& destination, bool numbered) {
  BackupOutcome outcome;
  platform::Env& env = platform::CurrentEnv();
  platform::FileError error;
  std::string file;
  platform::FileInfo info;
  if (!env.ResolveWriteTarget(source, &file, &error) || !env.GetInfo(file, &info, &error)) {
    outcome.failure = "cannot be looked at: " + error.reason;
    return outcome;
  }
  // Nothing there yet, or nothing a write replaces: no backup to make.
  if (info.type != platform::FileType::kRegular) return outcome;
  if (BackUpAsItIs(file, info, destination, numbered, &outcome)) return outcome;
  std::string content;
  bool encrypt = false;
  if (ChooseContent(file, &content, &encrypt, &outcome.failure)) {
    return WriteBackup(destination, info, std::move(content), encrypt, numbered);
  }
  // A file that is there but does not open (encrypted under a key that is not
  // configured, or damaged) would be lost to the write that replaces it: its
  // backup holds its bytes as they are.
  std::string bytes;
  if (files::ReadWholeFile(file, &bytes, nullptr) != EQV_File_Success) return outcome;
  return WriteBackup(destination, info, std::move(bytes), false, numbered);
}

}  // namespace

std::string NumberedBackupName(const std::string& name, unsigned n) {
  constexpr std::size_t kExtension = sizeof kBackupExtension - 1;
  const bool has_extension =
      name.size() >= kExtension &&
      name.compare(name.size() - kExtension, kExtension, kBackupExtension) == 0;
  const std::size_t cut = has_extension ? name.size() - kExtension : name.size();
  return name.substr(0, cut) + "_" + std::to_string(n) + name.substr(cut);
}

BackupOutcome BackUp(const std::string& source, const std::string& name) {
  return BackUpTo(source, name, true);
}

bool CopyAsBackup(const std::string& source, const std::string& destination) {
  return BackUpTo(source, destination, false).made;
}

std::string SeparateBackup(const std::string& path, const std::string& backup) {
  platform::Env& env = platform::CurrentEnv();
  platform::FileError ignored;
  std::string file;
  platform::FileInfo original;
  platform::FileInfo copy;
  if (!env.ResolveWriteTarget(path, &file, &ignored) || !env.GetInfo(file, &original, &ignored) ||
      !env.GetInfo(backup, &copy, &ignored) || original.type != platform::FileType::kRegular ||
      copy.device != original.device || copy.inode != original.inode) {
    return std::string();
  }
  std::string bytes;
  if (files::ReadWholeFile(backup, &bytes, nullptr) != EQV_File_Success) return std::string();
  // In place of the second name, with the file's own bits.
  roz_oefstream output;
  if (files::OpenReplacing(backup, OptionsFor(original, backup, false), false, output) ==
      EQV_File_Success) {
    output.rdbuf()->str(std::move(bytes));
  }
  QV_CloseFile(output);
  return detail::BufferAccess::LeftOver(*output.rdbuf());
}

}  // namespace varez::mapfile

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
  return varez::mapfile::CopyAsBackup(source != nullptr ? source : "",
                                      destination != nullptr ? destination : "");
}
