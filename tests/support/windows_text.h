// UTF-8 and UTF-16 text for the Windows side of the test helpers, and
// command lines that Windows programs split back into the same arguments.
// Only for sources that include <windows.h> before it.
#ifndef VAREZ_TESTS_SUPPORT_WINDOWS_TEXT_H
#define VAREZ_TESTS_SUPPORT_WINDOWS_TEXT_H

#include <string>
#include <vector>

namespace varez_test {

inline std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &wide[0], size);
  return wide;
}

inline std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &narrow[0], size, nullptr, nullptr);
  return narrow;
}

// `argument` as one word of a command line, quoted the way the C runtime
// (and CommandLineToArgvW) splits it: backslashes count only in front of a
// double quote. A wildcard is quoted too, so that the program takes it as
// it stands, as a program started with an argument vector on POSIX does.
inline std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"*?") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == argument.size()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (argument[i] == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted.push_back(argument[i]);
  }
  quoted.push_back(L'"');
  return quoted;
}

inline std::wstring CommandLine(const std::vector<std::string>& arguments) {
  std::wstring line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line.push_back(L' ');
    line += QuotedArgument(Wide(argument));
  }
  return line;
}

}  // namespace varez_test

#endif  // VAREZ_TESTS_SUPPORT_WINDOWS_TEXT_H
