// The file operations on Windows: the wide (UTF-16) API throughout, so that
// non-ASCII names work whatever the process's code page, and "\\?\" in front
// of long absolute paths, so that paths beyond MAX_PATH work as well.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// <windows.h> maps MoveFile to MoveFileW; here it is the Env's operation.
#undef MoveFile
// After <windows.h>, whose types it uses.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/env.h"
#include "platform/env_common.h"
#include "platform/windows/utf16.h"

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace varez::platform {
namespace {

// A move or a removal that another program's open handle blocks is tried
// again for about this long before it is reported as in use: virus scanners
// and indexers hold a file for moments only.
constexpr DWORD kInUseRetryMs = 1000;
constexpr DWORD kFirstRetryDelayMs = 10;
constexpr DWORD kMaxRetryDelayMs = 200;

// Paths at least this long (in UTF-16 units) go through "\\?\": the plain
// API takes MAX_PATH characters with the terminator, and a directory's name
// must leave room for an 8.3 file name in it.
constexpr std::size_t kLongPath = MAX_PATH - 12;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes a replaced file keeps.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

ErrorKind KindOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
      return ErrorKind::kNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrorKind::kExists;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return ErrorKind::kAccessDenied;
    case ERROR_WRITE_PROTECT:
      return ErrorKind::kReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED:
    case ERROR_FILE_TOO_LARGE:
      return ErrorKind::kNoSpace;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return ErrorKind::kInUse;
    case ERROR_DIRECTORY:
      return ErrorKind::kNotRegular;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ErrorKind::kTooLarge;
    case ERROR_NOT_SAME_DEVICE:
      return ErrorKind::kCrossDevice;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_TOO_MANY_LINKS:
      return ErrorKind::kNotSupported;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return ErrorKind::kIo;
    default:
      return ErrorKind::kOther;
  }
}

// The system's text for `code`, in UTF-8, without the line end and the full
// stop the system ends it with.
std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) ToUtf8(std::wstring_view(buffer, length), &text);
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

bool Fail(FileError* error, Step step, const std::string& path, DWORD code) {
  if (error != nullptr) {
    error->step = step;
    error->kind = KindOf(code);
    error->code = static_cast<int>(code);
    error->path = path;
    error->reason = SystemMessage(code);
  }
  return false;
}

bool FailLast(FileError* error, Step step, const std::string& path) {
  return Fail(error, step, path, ::GetLastError());
}

// A path that WidePath could not take.
bool FailPath(FileError* error, Step step, const std::string& path) {
  const DWORD code = ::GetLastError();
  Fail(error, step, path, code);
  if (error != nullptr && code == ERROR_NO_UNICODE_TRANSLATION) {
    error->reason = "is not valid UTF-8 (paths are taken as UTF-8)";
  }
  return false;
}

// A failed stdio call: the system's error when the runtime passed one on,
// else the runtime's own.
bool FailStdio(FileError* error, Step step, const std::string& path) {
  const unsigned long system_code = _doserrno;
  if (system_code != 0) return Fail(error, step, path, static_cast<DWORD>(system_code));
  const int code = errno;
  if (error != nullptr) {
    error->step = step;
    error->kind = KindOfErrno(code);
    error->code = 0;
    error->path = path;
    error->reason = code != 0 ? std::strerror(code) : "failed";
  }
  return false;
}

void ClearStdioErrors() {
  errno = 0;
  _doserrno = 0;
}

bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

// Whether `path` begins with "\\?\": the system takes it as it is, with no
// full path made of it and '/' an ordinary character.
bool IsVerbatim(const std::wstring& path) { return path.compare(0, 4, L"\\\\?\\") == 0; }

// Whether the full path `path` names a device ("\\.\NUL") or is verbatim.
bool IsDevicePath(const std::wstring& path) {
  return IsVerbatim(path) || path.compare(0, 4, L"\\\\.\\") == 0;
}

// The UTF-16 form of the UTF-8 `path` that every system call of this file
// gets: the full path, as GetFullPathNameW makes it from the working
// directory (and, for a drive-relative "C:board.map", from that drive's own
// one), so that no call depends on how it takes a relative name (wine's
// ReplaceFileW takes a bare "board.map" for a folder), with "\\?\" (or
// "\\?\UNC\") in front when it is too long for the plain API. A "\\?\"
// path goes to the system as it is. False (ERROR_NO_UNICODE_TRANSLATION)
// when `path` is no valid UTF-8; a path the system cannot make full goes as
// it is, for the call to fail on it with the system's reason.
bool WidePath(const std::string& path, std::wstring* wide) {
  wide->clear();
  if (path.empty()) return true;
  if (path.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (!ToUtf16(path, wide)) return false;
  if (IsVerbatim(*wide)) return true;
  const DWORD needed = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (needed == 0) return true;
  std::wstring full(needed, L'\0');
  const DWORD written = ::GetFullPathNameW(wide->c_str(), needed, &full[0], nullptr);
  if (written == 0 || written >= needed) return true;
  full.resize(written);
  // A full path may be a device's ("NUL" is "\\.\NUL"), which stays as it is.
  if (full.size() < kLongPath || IsDevicePath(full)) {
    *wide = std::move(full);
  } else if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') {
    *wide = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    *wide = L"\\\\?\\" + full;
  }
  return true;
}

// The UTF-8 form of a path the system gave, without "\\?\" where the path
// does without it; empty (ERROR_NO_UNICODE_TRANSLATION) when it is no valid
// UTF-16.
std::string NarrowPath(const std::wstring& wide) {
  std::wstring path = wide;
  if (path.size() < kLongPath) {
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
      path = L"\\\\" + path.substr(8);
    } else if (path.size() >= 6 && path.compare(0, 4, L"\\\\?\\") == 0 && path[5] == L':') {
      path = path.substr(4);
    }
  }
  std::string narrow;
  ToUtf8(path, &narrow);
  return narrow;
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

std::int64_t NanosecondsSinceEpoch(const FILETIME& time) {
  // FILETIME counts 100 ns from 1601-01-01; the epoch lies 11644473600 s on.
  const std::int64_t ticks = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) |
                             static_cast<std::int64_t>(time.dwLowDateTime);
  return (ticks - INT64_C(116444736000000000)) * 100;
}

void DescribeAttributes(DWORD attributes, FileInfo* info) {
  const bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  info->writable = !read_only;
  info->mode = read_only ? 0444 : 0666;
  info->type =
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::kDirectory : FileType::kRegular;
}

bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Whether `code` may come from another program's handle on the file: a
// sharing violation, or the access denial that wine and virus scanners give
// in its place.
bool MayBeInUse(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
         code == ERROR_LOCK_VIOLATION || code == ERROR_USER_MAPPED_FILE;
}

// Calls `attempt` (which returns the system's error, or ERROR_SUCCESS) until
// it succeeds, fails for another reason than an open handle, or the retry
// time is up. Returns its last result.
template <typename Attempt>
DWORD RetryWhileInUse(Attempt attempt) {
  DWORD waited = 0;
  DWORD delay = kFirstRetryDelayMs;
  for (;;) {
    const DWORD code = attempt();
    if (code == ERROR_SUCCESS || !MayBeInUse(code) || waited >= kInUseRetryMs) return code;
    ::Sleep(delay);
    waited += delay;
    delay = delay * 2 < kMaxRetryDelayMs ? delay * 2 : kMaxRetryDelayMs;
  }
}

// After the retries: an access denial stands when the file may not be
// removed or renamed at all (its permissions, its read-only attribute);
// otherwise another program's handle blocked the step.
bool FailBlocked(FileError* error, Step step, const std::string& path, const std::wstring& wide,
                 DWORD code) {
  if (code == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return Fail(error, step, path, code);
    }
    Handle probe(::CreateFileW(wide.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!probe.valid() && ::GetLastError() == ERROR_ACCESS_DENIED) {
      return Fail(error, step, path, code);
    }
  }
  if (MayBeInUse(code)) {
    if (error != nullptr) {
      Fail(error, step, path, code);
      error->kind = ErrorKind::kInUse;
      error->reason += " (another program has the file open)";
    }
    return false;
  }
  return Fail(error, step, path, code);
}

class WindowsEnv : public Env {
 public:
  bool GetInfo(const std::string& path, FileInfo* info, FileError* error) override {
    *info = FileInfo();
    std::wstring wide;
    if (!WidePath(path, &wide)) return FailPath(error, Step::kInspect, path);
    // Opening with no access right at all succeeds whoever holds the file,
    // and follows symbolic links as POSIX stat does.
    Handle file(::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
      const DWORD code = ::GetLastError();
      if (IsMissing(code)) return true;
      return DescribeByAttributes(path, wide, info, error);
    }
    const DWORD type = ::GetFileType(file.get());
    if (type != FILE_TYPE_DISK) {
      info->type = FileType::kOther;
      return true;
    }
    BY_HANDLE_FILE_INFORMATION status{};
    if (!::GetFileInformationByHandle(file.get(), &status)) {
      return DescribeByAttributes(path, wide, info, error);
    }
    DescribeAttributes(status.dwFileAttributes, info);
    info->size = (static_cast<std::uint64_t>(status.nFileSizeHigh) << 32) | status.nFileSizeLow;
    info->device = status.dwVolumeSerialNumber;
    info->inode = (static_cast<std::uint64_t>(status.nFileIndexHigh) << 32) | status.nFileIndexLow;
    info->modified_ns = NanosecondsSinceEpoch(status.ftLastWriteTime);
    info->links = static_cast<unsigned>(status.nNumberOfLinks);
    return true;
  }

  bool ReadFile(const std::string& path, std::size_t limit, std::string* bytes,
                FileError* error) override {
    bytes->clear();
    std::wstring wide;
    if (!WidePath(path, &wide)) return FailPath(error, Step::kRead, path);
    Handle file(::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return FailOpen(path, wide, error);
    const bool read = ReadOpened(file.get(), path, limit, bytes, error);
    if (!read) std::string().swap(*bytes);
    return read;
  }

  bool ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t length,
                     std::string* bytes, FileError* error) override {
    bytes->clear();
    std::wstring wide;
    if (!WidePath(path, &wide)) return FailPath(error, Step::kRead, path);
    Handle file(::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return FailOpen(path, wide, error);
    const bool read = ReadRange(file.get(), path, offset, length, bytes, error);
    if (!read) std::string().swap(*bytes);
    return read;
  }

  bool ResolveWriteTarget(const std::string& path, std::string* target, FileError* error) override {
    *target = path;
    std::wstring wide;
    if (!WidePath(path, &wide)) return FailPath(error, Step::kResolve, path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // No link at the last component (or no file yet): the path is the target.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      return true;
    }
    Handle file(::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
      // A dangling link: the write creates the file it would point to only
      // on POSIX; here it fails where it is used, with the system's reason.
      return true;
    }
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = ::GetFinalPathNameByHandleW(file.get(), &final_path[0],
                                                       static_cast<DWORD>(final_path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (length == 0) return FailLast(error, Step::kResolve, path);
      if (length < final_path.size()) {
        final_path.resize(length);
        break;
      }
      final_path.resize(length + 1);
    }
    *target = NarrowPath(final_path);
    // A name that UTF-8 cannot hold: none other stands in for it.
    if (target->empty()) return FailLast(error, Step::kResolve, path);
    return true;
  }

  std::FILE* CreateExclusive(const std::string& path, const NewFileMode& /*mode*/,
                             FileError* error) override {
    // Permission bits and owners are POSIX notions: a new file takes the
    // security the directory passes on, and one that replaces another takes
    // on that one's when it is moved into place (MoveFile).
    std::wstring wide;
    if (!WidePath(path, &wide)) {
      FailPath(error, Step::kCreate, path);
      return nullptr;
    }
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      FailLast(error, Step::kCreate, path);
      return nullptr;
    }
    ClearStdioErrors();
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      FailStdio(error, Step::kCreate, path);
      ::CloseHandle(handle);
      RemoveAbandoned(*this, path, error);
      return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, "wb");
    if (file == nullptr) {
      FailStdio(error, Step::kCreate, path);
      ::_close(fd);  // closes the handle as well
      RemoveAbandoned(*this, path, error);
      return nullptr;
    }
    return file;
  }

  bool SyncFile(std::FILE* file, const std::string& path, FileError* error) override {
    ClearStdioErrors();
    if (std::fflush(file) != 0) return FailStdio(error, Step::kWrite, path);
    const intptr_t handle = ::_get_osfhandle(::_fileno(file));
    if (handle == -1) return Fail(error, Step::kFlush, path, ERROR_INVALID_HANDLE);
    if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) {
      return FailLast(error, Step::kFlush, path);
    }
    return true;
  }

  bool CloseFile(std::FILE* file, const std::string& path, FileError* error) override {
    ClearStdioErrors();
    if (std::fclose(file) != 0) return FailStdio(error, Step::kClose, path);
    return true;
  }

  bool MoveFile(const std::string& from, const std::string& to, bool replace,
                FileError* error) override {
    std::wstring wide_from;
    std::wstring wide_to;
    if (!WidePath(from, &wide_from)) return FailPath(error, Step::kReplace, from);
    if (!WidePath(to, &wide_to)) return FailPath(error, Step::kReplace, to);

    if (!replace) {
      // Without MOVEFILE_REPLACE_EXISTING an existing target fails the move
      // whole (ERROR_ALREADY_EXISTS).
      if (!::MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return FailLast(error, Step::kReplace, to);
      }
      return true;
    }

    // A read-only target is never replaced (ReplaceFileW would refuse it
    // too, as access denied, which the retries below would take for a
    // handle held open).
    const DWORD attributes = ::GetFileAttributesW(wide_to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return Refuse(error, Step::kReplace, to, ErrorKind::kReadOnly, "is read-only");
    }
    WIN32_FILE_ATTRIBUTE_DATA target{};
    const bool exists = ::GetFileAttributesExW(wide_to.c_str(), GetFileExInfoStandard, &target);
    // The replacement is one rename, so that the target's name never goes
    // missing, whatever moment the writer dies. The new file takes on what
    // the old one kept of its own first. An encrypted (EFS) target over a
    // new file that is not is the exception: a rename would leave its text
    // in the clear on the disk, and ReplaceFileW keeps the encryption.
    const bool keeps_encryption =
        exists && (target.dwFileAttributes & FILE_ATTRIBUTE_ENCRYPTED) != 0 &&
        (::GetFileAttributesW(wide_from.c_str()) & FILE_ATTRIBUTE_ENCRYPTED) == 0;
    if (exists && !keeps_encryption) CarryOver(target, wide_to, wide_from);
    bool target_removed = false;
    const DWORD code = RetryWhileInUse([&]() -> DWORD {
      if (keeps_encryption) return ReplaceOrMove(wide_from, wide_to, &target_removed);
      return ::MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                 ? ERROR_SUCCESS
                 : ::GetLastError();
    });
    if (code == ERROR_SUCCESS) return true;
    if (target_removed && ::GetFileAttributesW(wide_to.c_str()) == INVALID_FILE_ATTRIBUTES) {
      // The old text is gone and the new one lies under the temporary name
      // alone: that name is what the error names, so that it is kept.
      Fail(error, Step::kReplace, from, code);
      if (error != nullptr) {
        error->kind = ErrorKind::kTargetGone;
        error->reason += "; " + to + " was removed, and its new text is kept in this file";
      }
      return false;
    }
    return FailBlocked(error, Step::kReplace, to, wide_to, code);
  }

  bool SyncDirectoryOf(const std::string& /*path*/, FileError* /*error*/) override {
    // A move with MOVEFILE_WRITE_THROUGH is on the disk when it returns;
    // Windows has no handle on a directory to flush.
    return true;
  }

  bool LinkFile(const std::string& existing, const std::string& link, FileError* error) override {
    std::wstring wide_existing;
    std::wstring wide_link;
    if (!WidePath(existing, &wide_existing)) return FailPath(error, Step::kLink, existing);
    if (!WidePath(link, &wide_link)) return FailPath(error, Step::kLink, link);
    if (!::CreateHardLinkW(wide_link.c_str(), wide_existing.c_str(), nullptr)) {
      return FailLast(error, Step::kLink, link);
    }
    return true;
  }

  bool RemoveFile(const std::string& path, FileError* error) override {
    std::wstring wide;
    if (!WidePath(path, &wide)) return FailPath(error, Step::kRemove, path);
    const DWORD code = RetryWhileInUse(
        [&]() -> DWORD { return ::DeleteFileW(wide.c_str()) ? ERROR_SUCCESS : ::GetLastError(); });
    if (code != ERROR_SUCCESS) return FailBlocked(error, Step::kRemove, path, wide, code);
    return true;
  }

 private:
  // One attempt to put `from` in the place of an encrypted `to` with
  // ReplaceFileW, which keeps the encryption (and the attributes, security
  // and streams); a move when the target went meanwhile. The system's error,
  // or ERROR_SUCCESS. Sets *target_removed when ReplaceFileW removed the old
  // target without putting `from` in its place.
  static DWORD ReplaceOrMove(const std::wstring& from, const std::wstring& to,
                             bool* target_removed) {
    const DWORD attributes = ::GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                         nullptr)) {
        // Windows keeps the attributes of the replaced file; wine gives the
        // new file those of the temporary one. Set them again where they
        // differ (the new text is in place either way).
        const DWORD kept = attributes & kKeptAttributes;
        const DWORD now = ::GetFileAttributesW(to.c_str());
        if (now != INVALID_FILE_ATTRIBUTES && (now & kKeptAttributes) != kept) {
          ::SetFileAttributesW(to.c_str(), (now & ~kKeptAttributes) | kept);
        }
        return ERROR_SUCCESS;
      }
      const DWORD code = ::GetLastError();
      // ERROR_UNABLE_TO_MOVE_REPLACEMENT (and _2, which names a backup this
      // call does not ask for): the old target may be gone already and the
      // new text still lies under its temporary name; the move below puts it
      // in place. A target removed meanwhile takes the move as well.
      if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        *target_removed = true;
      } else if (code != ERROR_FILE_NOT_FOUND) {
        return code;
      }
    }
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return ERROR_SUCCESS;
    }
    return ::GetLastError();
  }

  // Gives `from`, about to take the place of `to` (described by `target`),
  // what the replaced file keeps: its attributes (hidden, system, archive,
  // not content-indexed), its creation time, its access list, and its owner
  // and group where the writer may give them. Each is carried where the
  // writer may read and set it, and left as the new file has it otherwise: a
  // failure here never keeps the new text from its place. A `from` with
  // other names is the second name of a file of its own (a backup made as a
  // link), which keeps what it has.
  static void CarryOver(const WIN32_FILE_ATTRIBUTE_DATA& target, const std::wstring& to,
                        const std::wstring& from) {
    Handle file(::CreateFileW(from.c_str(), FILE_WRITE_ATTRIBUTES | READ_CONTROL | WRITE_DAC,
                              kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr));
    if (!file.valid()) return;
    BY_HANDLE_FILE_INFORMATION status{};
    if (!::GetFileInformationByHandle(file.get(), &status) || status.nNumberOfLinks != 1) return;
    ::SetFileTime(file.get(), &target.ftCreationTime, nullptr, nullptr);
    CarrySecurity(to, file.get(), from);
    const DWORD kept = target.dwFileAttributes & kKeptAttributes;
    if ((status.dwFileAttributes & kKeptAttributes) != kept) {
      DWORD attributes = (status.dwFileAttributes & ~kKeptAttributes) | kept;
      if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
      ::SetFileAttributesW(from.c_str(), attributes);
    }
  }

  // The access list of `to` on `from` (open as `file`) where `to` has one of
  // its own (entries not inherited from the folder, or inheritance turned
  // off): a new file in the same folder inherits the rest already. Then the
  // owner and the group, where they differ and the writer may give them.
  static void CarrySecurity(const std::wstring& to, HANDLE file, const std::wstring& from) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL access = nullptr;
    if (::GetNamedSecurityInfoW(
            to.c_str(), SE_FILE_OBJECT,
            OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
            &owner, &group, &access, nullptr, &descriptor) != ERROR_SUCCESS) {
      return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    const bool is_protected = (control & SE_DACL_PROTECTED) != 0;
    if (access != nullptr && (is_protected || HasOwnEntries(access))) {
      ::SetSecurityInfo(
          file, SE_FILE_OBJECT,
          DACL_SECURITY_INFORMATION | (is_protected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION),
          nullptr, nullptr, access, nullptr);
    }
    PSECURITY_DESCRIPTOR own = nullptr;
    PSID own_owner = nullptr;
    PSID own_group = nullptr;
    if (owner != nullptr && group != nullptr &&
        ::GetSecurityInfo(file, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, &own_owner,
                          &own_group, nullptr, nullptr, &own) == ERROR_SUCCESS) {
      if (!::EqualSid(owner, own_owner) || !::EqualSid(group, own_group)) {
        // Giving a file to another owner takes a privilege; without it the
        // new file stays the writer's. (The function does not change the
        // name it is given; a copy would take memory where a write no
        // longer may.)
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(from.c_str()), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, owner,
                                group, nullptr, nullptr);
      }
      ::LocalFree(own);
    }
    ::LocalFree(descriptor);
  }

  // Whether `access` holds an entry of its own, not inherited.
  static bool HasOwnEntries(PACL access) {
    ACL_SIZE_INFORMATION size{};
    if (!::GetAclInformation(access, &size, sizeof size, AclSizeInformation)) return false;
    for (DWORD i = 0; i < size.AceCount; ++i) {
      void* entry = nullptr;
      if (::GetAce(access, i, &entry) &&
          (static_cast<ACE_HEADER*>(entry)->AceFlags & INHERITED_ACE) == 0) {
        return true;
      }
    }
    return false;
  }

  // A file that could not be opened for reading: a directory says so (it
  // cannot be opened without backup semantics), anything else gives the
  // system's reason.
  static bool FailOpen(const std::string& path, const std::wstring& wide, FileError* error) {
    const DWORD code = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Refuse(error, Step::kRead, path, ErrorKind::kNotRegular, "is a directory, not a file");
    }
    return Fail(error, Step::kRead, path, code);
  }

  // What ReadFile refuses before it reads: anything but a file on a disk.
  // The file's size in *size.
  static bool CheckRegular(HANDLE file, const std::string& path, std::uint64_t* size,
                           FileError* error) {
    if (::GetFileType(file) != FILE_TYPE_DISK) {
      return Refuse(error, Step::kRead, path, ErrorKind::kNotRegular,
                    "is not a regular file (a pipe, a device or a socket)");
    }
    LARGE_INTEGER size_field{};
    if (!::GetFileSizeEx(file, &size_field)) return FailLast(error, Step::kRead, path);
    *size = static_cast<std::uint64_t>(size_field.QuadPart);
    return true;
  }

  // The one read loop: into the `size` bytes at `data`, from the file's
  // position, until they are full or the file ends. *filled says how many
  // came.
  static bool ReadInto(HANDLE file, const std::string& path, char* data, std::size_t size,
                       std::size_t* filled, FileError* error) {
    *filled = 0;
    while (*filled < size) {
      const std::size_t left = size - *filled;
      const DWORD part = left < (DWORD{1} << 30) ? static_cast<DWORD>(left) : DWORD{1} << 30;
      DWORD got = 0;
      if (!::ReadFile(file, data + *filled, part, &got, nullptr)) {
        return FailLast(error, Step::kRead, path);
      }
      if (got == 0) break;
      *filled += got;
    }
    return true;
  }

  static bool ReadRange(HANDLE file, const std::string& path, std::uint64_t offset,
                        std::size_t length, std::string* bytes, FileError* error) {
    std::uint64_t size = 0;
    if (!CheckRegular(file, path, &size, error)) return false;
    const std::uint64_t left = offset < size ? size - offset : 0;
    bytes->resize(static_cast<std::size_t>(left < length ? left : length));
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(offset);
    if (!bytes->empty() && !::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
      return FailLast(error, Step::kRead, path);
    }
    std::size_t filled = 0;
    if (!ReadInto(file, path, &(*bytes)[0], bytes->size(), &filled, error)) return false;
    bytes->resize(filled);
    return true;
  }

  // Refuses anything but a file on a disk, and takes the opened file's
  // bytes, up to `limit`, into *bytes.
  static bool ReadOpened(HANDLE file, const std::string& path, std::size_t limit,
                         std::string* bytes, FileError* error) {
    std::uint64_t size = 0;
    if (!CheckRegular(file, path, &size, error)) return false;
    return ReadWhole(path, size, limit, bytes, error,
                     [&](char* data, std::size_t want, std::size_t* filled) {
                       return ReadInto(file, path, data, want, filled, error);
                     });
  }

  // What the attributes tell of a path that cannot be opened at all (a
  // system file held exclusively, a directory without the right to list
  // it).
  static bool DescribeByAttributes(const std::string& path, const std::wstring& wide,
                                   FileInfo* info, FileError* error) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
      const DWORD code = ::GetLastError();
      if (IsMissing(code)) return true;
      return Fail(error, Step::kInspect, path, code);
    }
    DescribeAttributes(data.dwFileAttributes, info);
    info->size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info->modified_ns = NanosecondsSinceEpoch(data.ftLastWriteTime);
    return true;
  }
};

// Where the directory part of `path` ends: after its last delimiter, or
// after a drive ("C:board.map" lies in drive C's current directory).
std::string::size_type NameStart(const std::string& path) {
  for (std::string::size_type i = path.size(); i > 0; --i) {
    if (IsDelimiter(path[i - 1])) return i;
  }
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return 2;
  }
  return 0;
}

}  // namespace

Env& PlatformEnv() {
  static WindowsEnv env;
  return env;
}

std::string DirectoryOf(const std::string& path) {
  const std::string::size_type start = NameStart(path);
  if (start == 0) return ".";
  if (!IsDelimiter(path[start - 1])) return path.substr(0, start);  // "C:"
  const std::string::size_type delimiter = start - 1;
  // The root keeps its delimiter: "/" and "\", "C:\".
  if (delimiter == 0) return path.substr(0, 1);
  if (delimiter == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, delimiter);
}

std::string FileNameOf(const std::string& path) { return path.substr(NameStart(path)); }

}  // namespace varez::platform
