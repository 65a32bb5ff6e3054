// The value of the PATH environment variable as Windows keeps it in the
// registry: folders separated by ';'. The installer adds its bin folder with
// AppendPathEntry and the uninstaller takes exactly that entry out again
// with RemovePathEntry, so that an install and an uninstall leave the value
// as it was, byte for byte, whatever else it holds and however long it is.
//
// Pure functions on UTF-16 text (wchar_t is UTF-16 on Windows), without any
// call to the system: path_entry_windows.cpp reads and writes the registry.
#ifndef VAREZ_PACKAGING_PATH_ENTRY_PATH_LIST_H
#define VAREZ_PACKAGING_PATH_ENTRY_PATH_LIST_H

#include <cstddef>
#include <string>
#include <string_view>

namespace varez::packaging {

// The longest value Windows takes for an environment variable, in
// characters, without the terminating zero.
inline constexpr std::size_t kMaxPathValueLength = 32766;

enum class AppendOutcome {
  kAppended,      // `entry` is the value's last element now
  kAlreadyThere,  // an element names the same folder; the value is unchanged
  kTooLong,       // the value would be longer than kMaxPathValueLength; unchanged
};

// Appends ";entry" to *value ("entry" alone to an empty value), unless one
// of its elements names the same folder already: the same text with ASCII
// letters of either case, with or without trailing backslashes and
// surrounding double quotes. The separator goes in front even after a ';'
// that ends the value, so that RemovePathEntry gives back the value as it
// was.
AppendOutcome AppendPathEntry(std::wstring* value, std::wstring_view entry);

// Takes the last element of *value that is exactly `entry` out, with the
// separator in front of it (behind it when it is the first element), and
// answers true; false, the value unchanged, when no element is exactly
// `entry` (the user changed or removed it: then it is not ours to touch).
bool RemovePathEntry(std::wstring* value, std::wstring_view entry);

}  // namespace varez::packaging

#endif  // VAREZ_PACKAGING_PATH_ENTRY_PATH_LIST_H
