// Progress of long work on standard error, as command-line tools show it:
// only when standard error is a terminal and --quiet is not given, only
// once the work has run for about a second, on one line that is redrawn and
// cleared at the end. Never part of a result: output to files and pipes is
// the same with and without it.
#ifndef VAREZ_TOOL_CONSOLE_PROGRESS_H
#define VAREZ_TOOL_CONSOLE_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varez_tool {

class Progress {
 public:
  // `what` says what is being done ("importing board.json"); `unit` what is
  // counted ("factory part").
  Progress(std::string what, std::string unit);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // Clears the line, if one was drawn.
  ~Progress();

  // `done` units are done. Cheap when nothing is drawn.
  void Update(std::size_t done) {
    if (enabled_ && ++calls_ % 256 == 0) Draw(done);
  }

 private:
  void Draw(std::size_t done);

  std::string what_;
  std::string unit_;
  bool enabled_;
  bool drawn_ = false;
  std::size_t calls_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

// A note for a single long step that reports nothing on the way (a big file
// read or written by the library): "varez: reading board.map (99 MiB) ...",
// drawn when `bytes` is enough to take about a second, cleared at the end.
class LongStep {
 public:
  LongStep(const std::string& what, std::uintmax_t bytes);
  LongStep(const LongStep&) = delete;
  LongStep& operator=(const LongStep&) = delete;
  ~LongStep();

 private:
  bool drawn_ = false;
};

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CONSOLE_PROGRESS_H
