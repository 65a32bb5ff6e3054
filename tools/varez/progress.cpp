#include "progress.h"

#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "os/os.h"
#include "printable.h"

namespace varez_tool {
namespace {

// How long work runs before progress is shown, in milliseconds;
// VAREZ_PROGRESS_DELAY changes it (the tests set 0).
long DelayMilliseconds() {
  const char* value = std::getenv("VAREZ_PROGRESS_DELAY");
  if (value == nullptr || value[0] == '\0') return 1000;
  return std::strtol(value, nullptr, 10);
}

bool Wanted() { return !Quiet() && os::StandardErrorIsTerminal(); }

// Files of this size take about a second to read or write whole.
constexpr std::uintmax_t kLongStepBytes = 32u << 20;

void DrawLine(const std::string& line) {
  std::fflush(stdout);
  std::fprintf(stderr, "\r\x1b[K%s", line.c_str());
  std::fflush(stderr);
}

void ClearLine() {
  std::fprintf(stderr, "\r\x1b[K");
  std::fflush(stderr);
}

}  // namespace

Progress::Progress(std::string what, std::string unit)
    : m_what(std::move(what)),
      m_unit(std::move(unit)),
      m_enabled(Wanted()),
      m_start(std::chrono::steady_clock::now()),
      m_lastDraw(m_start) {}

Progress::~Progress() {
  if (m_drawn) ClearLine();
}

void Progress::Draw(std::size_t done) {
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count();
  if (elapsed < DelayMilliseconds()) return;
  if (m_drawn && now - m_lastDraw < std::chrono::milliseconds(100)) return;
  m_lastDraw = now;
  m_drawn = true;
  DrawLine("varez: " + m_what + ": " + Counted(done, m_unit));
}

LongStep::LongStep(const std::string& what, std::uintmax_t bytes) {
  if (!Wanted() || (bytes < kLongStepBytes && DelayMilliseconds() > 0)) return;
  m_drawn = true;
  DrawLine("varez: " + what + " (" + std::to_string(bytes >> 20) + " MiB) ...");
}

LongStep::~LongStep() {
  if (m_drawn) ClearLine();
}

}  // namespace varez_tool
