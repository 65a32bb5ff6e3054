// The tool's arguments on Windows: the wide command line split by the C
// runtime's rules, which arguments are wildcards, and what a wildcard
// matches. cmd.exe expands no wildcard; Windows programs expand their own.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "os/os.h"
#include "os/windows/wide.h"

// The C runtime's own expansion of wildcards in `argv` stays off whatever
// the toolchain's default: the tool expands those of its file arguments
// itself, from the wide command line, where the quotes still tell a pattern
// from a literal name.
extern "C" {
int _dowildcard = 0;
}

namespace varez_tool {
namespace os {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsWildcard(wchar_t c) { return c == L'*' || c == L'?'; }

// Splits the arguments after the program's name off `line` as the C runtime
// does: blanks separate them outside double quotes; 2n backslashes before a
// quote give n backslashes and the quote opens or closes a quoted stretch,
// 2n + 1 give n and a literal quote; "" within a quoted stretch is a
// literal quote; other backslashes are themselves. The program's name ends
// at its closing quote or at a blank, without escapes.
std::vector<Argument> Split(const wchar_t* line) {
  const wchar_t* at = line;
  if (*at == L'"') {
    for (++at; *at != L'\0' && *at != L'"'; ++at) {
    }
    if (*at != L'\0') ++at;
  } else {
    while (*at != L'\0' && !IsBlank(*at)) ++at;
  }
  std::vector<Argument> arguments;
  for (;;) {
    while (IsBlank(*at)) ++at;
    if (*at == L'\0') return arguments;
    std::wstring text;
    // Where the wildcards outside quotes stand in `text`, and whether one
    // stands inside quotes.
    std::vector<std::size_t> open_wildcards;
    bool quoted_wildcard = false;
    bool quoted = false;
    while (*at != L'\0' && (quoted || !IsBlank(*at))) {
      if (*at == L'\\') {
        std::size_t backslashes = 0;
        for (; *at == L'\\'; ++at) ++backslashes;
        if (*at != L'"') {
          text.append(backslashes, L'\\');
          continue;
        }
        text.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          text += L'"';
          ++at;
        }
        continue;
      }
      if (*at == L'"') {
        if (quoted && at[1] == L'"') {
          text += L'"';
          at += 2;
        } else {
          quoted = !quoted;
          ++at;
        }
        continue;
      }
      if (IsWildcard(*at)) {
        if (quoted) {
          quoted_wildcard = true;
        } else {
          open_wildcards.push_back(text.size());
        }
      }
      text += *at++;
    }
    // The '?' of a verbatim "\\?\" prefix is no wildcard.
    if (text.compare(0, 4, L"\\\\?\\") == 0 && !open_wildcards.empty() && open_wildcards[0] == 2) {
      open_wildcards.erase(open_wildcards.begin());
    }
    arguments.push_back({win::Utf8(text), !open_wildcards.empty() && !quoted_wildcard});
  }
}

// `text` in upper case, as a sequence of code points (a surrogate pair is
// one), for matching names without case as the file system compares them.
std::vector<std::uint32_t> FoldedCodePoints(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      points.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(unit);
    }
  }
  return points;
}

// Whether `name` matches `pattern` ('*' any run, '?' one code point).
bool Matches(const std::vector<std::uint32_t>& pattern, const std::vector<std::uint32_t>& name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Matches, and a name without an extension for a pattern ending in ".*"
// ("*.*" is every file, "board.*" takes "board" too), as Windows has it.
bool NameMatches(std::vector<std::uint32_t> pattern, const std::vector<std::uint32_t>& name) {
  if (Matches(pattern, name)) return true;
  const std::size_t size = pattern.size();
  if (size < 2 || pattern[size - 2] != '.' || pattern[size - 1] != '*' ||
      std::find(name.begin(), name.end(), '.') != name.end()) {
    return false;
  }
  pattern.resize(size - 2);
  return Matches(pattern, name);
}

// Orders names as a listing of the folder shows them: without case, then
// by their code units.
bool ComesFirst(const std::wstring& a, const std::wstring& b) {
  const int order = CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                         static_cast<int>(b.size()), TRUE);
  if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
  return a < b;
}

}  // namespace

std::vector<Argument> CommandLineArguments(int argc, char** argv) {
  const wchar_t* line = GetCommandLineW();
  if (line != nullptr) return Split(line);
  // Without the wide command line, the code page's arguments are all there
  // is.
  std::vector<Argument> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back({argv[i], false});
  return arguments;
}

std::vector<std::string> MatchWildcard(const std::string& pattern) {
  std::wstring wide;
  if (!win::WideText(pattern, &wide)) return {};
  // The folder as the pattern spells it: up to its last delimiter, or the
  // drive of a drive-relative "C:*.map".
  std::size_t name_start = wide.find_last_of(L"\\/");
  if (name_start != std::wstring::npos) {
    ++name_start;
  } else {
    name_start = wide.size() >= 2 && wide[1] == L':' ? 2 : 0;
  }
  const std::wstring folder = wide.substr(0, name_start);
  const std::wstring name_pattern = wide.substr(name_start);
  const std::size_t prefix = folder.compare(0, 4, L"\\\\?\\") == 0 ? 4 : 0;
  if (name_pattern.empty() ||
      std::any_of(folder.begin() + static_cast<std::ptrdiff_t>(prefix), folder.end(), IsWildcard)) {
    return {};
  }
  std::vector<DirectoryEntry> entries;
  ListDirectory(folder.empty() ? std::string(".") : win::Utf8(folder), &entries);
  const std::vector<std::uint32_t> folded_pattern = FoldedCodePoints(name_pattern);
  std::vector<std::wstring> names;
  for (const DirectoryEntry& entry : entries) {
    std::wstring name;
    if (entry.directory || !win::WideText(entry.name, &name)) continue;
    if (NameMatches(folded_pattern, FoldedCodePoints(name))) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), ComesFirst);
  std::vector<std::string> matches;
  for (const std::wstring& name : names) matches.push_back(win::Utf8(folder + name));
  return matches;
}

}  // namespace os
}  // namespace varez_tool
