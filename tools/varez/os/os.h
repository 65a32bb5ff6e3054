// What the tool needs of the operating system beyond standard C++: its
// arguments (and, on Windows, their wildcards), environment and files in
// UTF-8, terminals, private files, signals and starting an editor. One implementation per
// system lies beside this header (posix/, windows/); CMake builds the one of
// the target system. Nothing else in the tool names a system.
#ifndef VAREZ_TOOL_OS_OS_H
#define VAREZ_TOOL_OS_OS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace varez_tool {
namespace os {

// An argument of the program, in UTF-8.
struct Argument {
  std::string text;
  // Whether the argument holds '*' or '?' outside double quotes (and none
  // inside them) as the user typed it: on Windows, where the shell expands
  // no wildcard, the program does (MatchWildcard). Always false on POSIX,
  // where the shell has expanded what it would.
  bool wildcard = false;
};

// The program's arguments (without the program's name). POSIX passes `argv`
// through; Windows splits the wide command line (GetCommandLineW) by the C
// runtime's rules itself, since `argv` holds the arguments in the process's
// code page, losing every character outside it, and without the quotes that
// tell a wildcard from a literal '*' or '?' (the runtime's own expansion
// stays off).
std::vector<Argument> CommandLineArguments(int argc, char** argv);

// The files (not folders) that the wildcard `pattern` matches, as Windows
// programs expand a pattern: '*' stands for any run of characters, '?' for
// one, in the last component only, compared without case ("*.*" and
// "board.*" match a name without an extension too); hidden files match as
// well. Each is spelled as `pattern` spells its folder ("maps\a.map" from
// "maps\*.map"), sorted by name without case. Empty when nothing matches
// (and on POSIX, where patterns never reach the program).
std::vector<std::string> MatchWildcard(const std::string& pattern);

// The value of the environment variable `name` in UTF-8 (the wide
// environment on Windows). False when it is not set; *value is then empty.
bool GetEnvironment(const char* name, std::string* value);

// std::fopen for the UTF-8 path `path`, `mode` "rb" or "wb". On Windows
// through CreateFileW with the path made full (and "\\?\" in front beyond
// the old 260-character limit), as every file function here takes it. Null
// with errno set when it fails.
std::FILE* OpenFile(const std::string& path, const char* mode);

enum class FileType { kMissing, kRegular, kDirectory, kOther, kUnknown };

// What a path names, following symbolic links: kOther for a pipe, a device
// or a socket (NUL, /dev/stdout), kUnknown when the system cannot tell (no
// permission to look). For a regular file its size and its last
// modification, in the system's units (for comparing, not for showing).
struct FileFacts {
  FileType type = FileType::kMissing;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
};
FileFacts Inspect(const std::string& path);

struct DirectoryEntry {
  std::string name;
  // A folder (a link to one is not: it is never followed).
  bool directory = false;
};

// The entries of the folder `path`, without "." and "..", in no particular
// order. False when it cannot be read.
bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* entries);

// Removes the file `path`. False when it stays.
bool RemoveFile(const std::string& path);

// Removes the folder `path` with everything in it; links inside are
// removed, never followed.
void RemoveTree(const std::string& path);

// Puts the file `from` in the place of `to` in one step (a rename within
// one folder), `from` first given the permission bits of `to` (POSIX). False
// with the system's reason in *error.
bool ReplaceFile(const std::string& from, const std::string& to, std::string* error);

// Writes `text` to `stream` (standard output or standard error). Where the
// stream is a Windows console, the UTF-8 text is shown through the
// console's wide API, since the console would show every non-ASCII byte in
// its own code page (a sequence cut between two calls is completed by the
// next). Anywhere else, pipes and files included, the bytes go as they are.
// False, with errno set, when the write fails.
bool WriteText(std::FILE* stream, std::string_view text);

// Puts standard input and output in binary mode, so that a file's bytes pass
// through them unchanged (Windows text mode turns "\n" into "\r\n" and
// stops reading at a Ctrl-Z byte; POSIX has no text mode).
void UseBinaryStandardStreams();

// Whether standard error is a terminal (progress is shown only there).
bool StandardErrorIsTerminal();
// Whether standard input is a terminal (a question may be asked then).
bool StandardInputIsTerminal();

// A write to a closed pipe fails with an error instead of ending the
// process, so that a command that has changed a file can still say so.
void ReportBrokenPipeAsError();

// The directory under which scratch directories go, as the system's
// convention chooses it (it may not exist), and where that choice came from.
struct TemporaryDirectory {
  std::string path;
  // For messages: "from TMPDIR", "TMPDIR is not set" (POSIX: TMPDIR, else
  // /tmp); "from TMP", "from TEMP", "neither TMP nor TEMP is set" (Windows:
  // what GetTempPathW answers, from TMP, TEMP or the user's profile).
  std::string origin;
  // The variables that choose it, for a hint: "TMPDIR", "TMP or TEMP".
  std::string variables;
};
TemporaryDirectory FindTemporaryDirectory();

// Creates the directory `path`, which must not exist, readable and writable
// by its owner only. False with the system's reason in *error otherwise.
bool MakePrivateDirectory(const std::string& path, std::string* error);

// Creates the file `path`, which must not exist, readable and writable by its
// owner only, and writes `bytes` into it. False with the system's reason in
// *error otherwise (a file that was created is removed again).
bool WritePrivateFile(const std::string& path, const std::string& bytes, std::string* error);

// Whether users other than the file's owner may read it (group or others on
// POSIX). False when that cannot be told.
bool ReadableByOthers(const std::string& path);

// What to tell a user who should make `path` private, with the path quoted
// so that it can be pasted into the system's shell: "chmod 600 'PATH'"
// (a single quote in it written as '\''), on Windows "icacls "PATH"".
std::string MakePrivateHint(const std::string& path);

// Until the slot is given back with ForgetOnExitSignal, a signal that ends
// the process (interrupt, termination, hang-up) first removes `file` and
// then the directory `dir` (either may be empty). Returns the slot, which
// RemoveOnExitSignalAt changes; a few slots are held at once (nested scratch
// directories), -1 when all are taken.
int RemoveOnExitSignal(const std::string& file, const std::string& dir);
void RemoveOnExitSignalAt(int slot, const std::string& file, const std::string& dir);
void ForgetOnExitSignal(int slot);

struct EditorResult {
  // The editor was started and ended with status 0.
  bool succeeded = false;
  // Why not, for a message: "exited with status 1", "was killed by signal 9",
  // "could not be started".
  std::string failure;
};

// The editor when neither VISUAL nor EDITOR names one: vi on POSIX,
// notepad.exe on Windows.
const char* DefaultEditor();

// Runs the editor command `editor` (as $VISUAL and $EDITOR hold it: a program
// with arguments) on `file` and waits for it: on POSIX through the shell, as
// text editors are run; on Windows as the start of a command line (the
// program, found as CreateProcessW finds it, and its arguments), with no
// shell. No character of `file` is taken as syntax: the editor gets it as one
// argument, whole (in UTF-8 on POSIX, as UTF-16 on Windows). The tool ignores
// interrupts meanwhile; the editor gets them.
EditorResult RunEditor(const std::string& editor, const std::string& file);

}  // namespace os
}  // namespace varez_tool

#endif  // VAREZ_TOOL_OS_OS_H
