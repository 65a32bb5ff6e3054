// The tool's standard streams. Results go to standard output, messages to
// standard error, each line of an error beginning with "varez: ". Writing to
// standard output is checked: a result that could not be delivered (a full
// disk, a closed pipe) is a failure, and the system's reason is kept.
#ifndef VAREZ_TOOL_CONSOLE_CONSOLE_H
#define VAREZ_TOOL_CONSOLE_CONSOLE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace varez_tool {

// --quiet: only errors are printed (no reports of what was done, no
// warnings, no progress).
void SetQuiet(bool quiet);
bool Quiet();

// Standard output carries a command's data (show, -o -): reports of what was
// done then go to standard error, so that they never mix with the data.
void SetOutputCarriesData(bool carries);

// Writes `text` to standard output (buffered). Failures are remembered.
void Out(std::string_view text);

// Flushes standard output. Returns the system's reason when anything written
// since the start failed to reach it, empty otherwise.
std::string FlushOut();

// FlushOut, throwing a Failure "varez: cannot write to standard output:
// REASON" (status 1) when it failed.
void FinishOut();

// Reports a change that has taken effect (e.g. "board.map: selected ..."),
// unless --quiet. When the report cannot be delivered, throws a Failure with
// kExitAfterChange that says that the change was made and what failed after.
void ReportDone(const std::string& done);

// "varez: warning: TEXT" on standard error, unless --quiet.
void Warn(const std::string& text);

// TEXT on standard error as it stands (it ends in a line feed), whatever
// --quiet says. For errors.
void ErrorLines(const std::string& text);

// A note on standard error that is no error: unless --quiet.
void Note(const std::string& text);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CONSOLE_CONSOLE_H
