// path-entry: the installer's and the uninstaller's hand on PATH.
//
//   path-entry add user|machine FOLDER
//   path-entry remove user|machine FOLDER
//
// edits the Path value of the user's environment (HKCU\Environment) or the
// machine's (HKLM\...\Session Manager\Environment) through the wide registry
// API, whatever its length (an installer's own strings stop at 1024
// characters, and a PATH cut there loses folders), keeps the value's type
// (REG_EXPAND_SZ or REG_SZ; a new value is REG_EXPAND_SZ) and deletes a
// value that ends up empty. path_list.h says which element is added and which
// is removed. Telling the running programs that the environment changed is
// the caller's part: the installer, whose window answers while it waits (a
// broadcast from here would wait on that very window).
//
// Exit status: 0 the value was changed; 1 it was left as it was (the folder
// is on PATH already, or the entry to remove is not there); 2 failure, with
// the reason on standard error; 3 (add) the value would grow too long.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "packaging/path_entry/path_list.h"

namespace {

constexpr int kChanged = 0;
constexpr int kUnchanged = 1;
constexpr int kFailed = 2;
constexpr int kTooLong = 3;

constexpr wchar_t kValueName[] = L"Path";

int Fail(const wchar_t* what, LSTATUS status) {
  wchar_t text[512] = L"";
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(status), 0, text, sizeof text / sizeof text[0], nullptr);
  std::fwprintf(stderr, L"path-entry: %ls: %ls\n", what, text);
  return kFailed;
}

// Reads the Path value of `key`: empty, of type REG_EXPAND_SZ, when there is
// none. The buffer grows until the whole value fits.
LSTATUS ReadPath(HKEY key, std::wstring* value, DWORD* type) {
  std::wstring buffer(1024, L'\0');
  while (true) {
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LSTATUS status = RegQueryValueExW(key, kValueName, nullptr, type,
                                            reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
      *type = REG_EXPAND_SZ;
      value->clear();
      return ERROR_SUCCESS;
    }
    if (status == ERROR_MORE_DATA) {
      buffer.resize(bytes / sizeof(wchar_t) + 1);
      continue;
    }
    if (status != ERROR_SUCCESS) return status;
    if (*type != REG_SZ && *type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    buffer.resize(bytes / sizeof(wchar_t));
    // The stored value may or may not carry its terminating zeros.
    while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
    *value = std::move(buffer);
    return ERROR_SUCCESS;
  }
}

LSTATUS WritePath(HKEY key, const std::wstring& value, DWORD type) {
  if (value.empty()) {
    const LSTATUS status = RegDeleteValueW(key, kValueName);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
  }
  return RegSetValueExW(key, kValueName, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

int Run(std::wstring_view verb, std::wstring_view scope, std::wstring_view folder) {
  HKEY root;
  const wchar_t* subkey;
  if (scope == L"user") {
    root = HKEY_CURRENT_USER;
    subkey = L"Environment";
  } else if (scope == L"machine") {
    root = HKEY_LOCAL_MACHINE;
    subkey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  } else {
    std::fwprintf(stderr, L"path-entry: the scope is user or machine\n");
    return kFailed;
  }
  if ((verb != L"add" && verb != L"remove") || folder.empty()) {
    std::fwprintf(stderr, L"path-entry: add|remove user|machine FOLDER\n");
    return kFailed;
  }
  HKEY key;
  LSTATUS status = RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                   nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return Fail(subkey, status);

  std::wstring value;
  DWORD type = REG_EXPAND_SZ;
  status = ReadPath(key, &value, &type);
  int outcome = kUnchanged;
  if (status == ERROR_SUCCESS) {
    if (verb == L"add") {
      switch (varez::packaging::AppendPathEntry(&value, folder)) {
        case varez::packaging::AppendOutcome::kAppended:
          outcome = kChanged;
          break;
        case varez::packaging::AppendOutcome::kAlreadyThere:
          break;
        case varez::packaging::AppendOutcome::kTooLong:
          outcome = kTooLong;
          break;
      }
    } else if (varez::packaging::RemovePathEntry(&value, folder)) {
      outcome = kChanged;
    }
    if (outcome == kChanged) status = WritePath(key, value, type);
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return Fail(L"Path", status);
  if (outcome == kTooLong) {
    std::fwprintf(stderr, L"path-entry: Path would be longer than %u characters\n",
                  static_cast<unsigned>(varez::packaging::kMaxPathValueLength));
  }
  return outcome;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 4) {
    std::fwprintf(stderr, L"path-entry: add|remove user|machine FOLDER\n");
    return kFailed;
  }
  const int status = Run(arguments[1], arguments[2], arguments[3]);
  LocalFree(arguments);
  return status;
}
