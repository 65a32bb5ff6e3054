/*
 * Keeps the state of the tool's standard streams in variables that the functions here share. Text
 * for standard output goes through Out into the C buffer; the first write or flush that fails
 * leaves its reason in g_outFailure, which is never cleared. FlushOut hands that reason back, and
 * FinishOut and ReportDone turn it into an exception.
 */
#include "console/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/failure.h"
#include "os/os.h"

namespace varez_tool {
namespace {

bool g_quiet = false;
bool g_outputCarriesData = false;
// The first failure of standard output, as the system gave it.
std::string g_outFailure;
// It has been told to the user already.
bool g_outFailureTold = false;

void RememberOutFailure() {
  if (g_outFailure.empty()) {
    const int error = errno;
    g_outFailure = error != 0 ? std::strerror(error) : "write error";
  }
}

}  // namespace

void SetQuiet(bool quiet) { g_quiet = quiet; }
bool Quiet() { return g_quiet; }
void SetOutputCarriesData(bool carries) { g_outputCarriesData = carries; }

void Out(std::string_view text) {
  if (text.empty() || !g_outFailure.empty()) return;
  // Cleared first, so that a reason left by an earlier call is not taken for this one's.
  errno = 0;
  if (!os::WriteText(stdout, text)) RememberOutFailure();
}

std::string FlushOut() {
  if (g_outFailure.empty()) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) RememberOutFailure();
  }
  return g_outFailure;
}

void FinishOut() {
  const std::string failure = FlushOut();
  if (!failure.empty() && !g_outFailureTold) {
    g_outFailureTold = true;
    throw ToolFailure("cannot write to standard output: " + failure);
  }
}

void ReportDone(const std::string& done) {
  if (g_quiet) return;
  if (g_outputCarriesData) {
    Note(done + "\n");
    return;
  }
  Out(done);
  Out("\n");
  const std::string failure = FlushOut();
  if (!failure.empty()) {
    // Marked before the throw, so that a later FinishOut does not report the same failure again.
    g_outFailureTold = true;
    throw Failure("varez: the change was made: " + done +
                      "\nvarez: then the report could not be printed: cannot write to standard "
                      "output: " +
                      failure,
                  kExitAfterChange);
  }
}

void Warn(const std::string& text) {
  if (g_quiet) return;
  ErrorLines("varez: warning: " + text + "\n");
}

void ErrorLines(const std::string& text) {
  // Results still in the buffer come out ahead of the message when both streams share a terminal.
  std::fflush(stdout);
  os::WriteText(stderr, text);
  std::fflush(stderr);
}

void Note(const std::string& text) {
  if (g_quiet) return;
  ErrorLines(text);
}

}  // namespace varez_tool
