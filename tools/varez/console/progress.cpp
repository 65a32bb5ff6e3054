/*
 * Draws a passing status line on standard error when that is a terminal and quiet is off. For
 * Progress, every 256th Update reaches Draw, which decides by the clock whether to redraw;
 * LongStep draws once, in its constructor. Both remember in drawn_ whether the destructor has a
 * line to clear.
 */
#include "console/progress.h"

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/printable.h"
#include "os/os.h"

namespace varez_tool {
namespace {

// How long work runs before progress is shown, in milliseconds;
// VAREZ_PROGRESS_DELAY changes it (the tests set 0).
long DelayMilliseconds() {
  std::string value;
  if (!os::GetEnvironment("VAREZ_PROGRESS_DELAY", &value) || value.empty()) return 1000;
  // Text that does not start with a number gives 0, which removes the wait.
  return std::strtol(value.c_str(), nullptr, 10);
}

bool Wanted() { return !Quiet() && os::StandardErrorIsTerminal(); }

// Files of this size take about a second to read or write whole.
constexpr std::uintmax_t kLongStepBytes = 32u << 20;

void DrawLine(const std::string& line) {
  std::fflush(stdout);
  // Goes back to the first column and erases to the end of the line, so a shorter text leaves
  // nothing of a longer one.
  os::WriteText(stderr, "\r\x1b[K" + line);
  std::fflush(stderr);
}

void ClearLine() {
  os::WriteText(stderr, "\r\x1b[K");
  std::fflush(stderr);
}

}  // namespace

Progress::Progress(std::string what, std::string unit)
    : what_(std::move(what)),
      unit_(std::move(unit)),
      enabled_(Wanted()),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {}

Progress::~Progress() {
  if (drawn_) ClearLine();
}

void Progress::Draw(std::size_t done) {
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
  if (elapsed < DelayMilliseconds()) return;
  // At most ten redraws a second; the first draw is not held back.
  if (drawn_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  drawn_ = true;
  DrawLine("varez: " + what_ + ": " + Counted(done, unit_));
}

LongStep::LongStep(const std::string& what, std::uintmax_t bytes) {
  // A delay of 0 draws for a file of any size.
  if (!Wanted() || (bytes < kLongStepBytes && DelayMilliseconds() > 0)) return;
  drawn_ = true;
  DrawLine("varez: " + what + " (" + std::to_string(bytes >> 20) + " MiB) ...");
}

LongStep::~LongStep() {
  if (drawn_) ClearLine();
}

}  // namespace varez_tool
