// What the tool needs of the operating system beyond standard C++: its
// arguments, environment and files in UTF-8, terminals, private files,
// signals and starting an editor. One implementation per
// system lies beside this header (posix/, windows/); CMake builds the one of
// the target system. Nothing else in the tool names a system.
#ifndef VAREZ_TOOL_OS_OS_H
#define VAREZ_TOOL_OS_OS_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace varez_tool {
namespace os {

// The program's arguments (without the program's name) in UTF-8. POSIX
// passes `argv` through; Windows takes the wide command line
// (GetCommandLineW, CommandLineToArgvW), since `argv` holds the arguments in
// the process's code page and loses every character outside it.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The value of the environment variable `name` in UTF-8 (the wide
// environment on Windows). False when it is not set; *value is then empty.
bool GetEnvironment(const char* name, std::string* value);

// std::fopen for the UTF-8 path `path` (_wfopen on Windows), `mode` as
// std::fopen takes it. Null with errno set when it fails.
std::FILE* OpenFile(const std::string& path, const char* mode);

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

// Runs the editor command `editor` (as $VISUAL and $EDITOR hold it: a program
// with arguments) on `file` and waits for it: on POSIX through the shell, as
// text editors are run; on Windows as the start of a command line (the
// program, found as CreateProcessW finds it, and its arguments), with no
// shell. No character of `file` is taken as syntax: the editor gets it as one
// argument, whole (in UTF-8 on POSIX, as UTF-16 on Windows). The tool ignores interrupts meanwhile;
// the editor gets them.
EditorResult RunEditor(const std::string& editor, const std::string& file);

}  // namespace os
}  // namespace varez_tool

#endif  // VAREZ_TOOL_OS_OS_H
