/*
 * Runs a callback over a list of files and turns each Failure into a message, so that the files
 * after it still get their turn; other exceptions end the loop.
 */
#include "console/many_files.h"

#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"

namespace varez_tool {

int ForEachFile(const std::vector<std::string>& files,
                const std::function<void(const std::string&)>& each) {
  int status = kExitSuccess;
  std::size_t failed = 0;
  for (const std::string& file : files) {
    try {
      each(file);
    } catch (const Failure& failure) {
      // What was printed for the files before stays ahead of this message.
      FlushOut();
      ErrorLines(std::string(failure.what()) + "\n");
      ++failed;
      // The highest status wins whatever the order: failures with 3 and then 1 return 3.
      if (failure.status() > status) status = failure.status();
    }
  }
  if (files.size() > 1 && failed > 0) {
    ErrorLines("varez: " + std::to_string(failed) + " of " + Counted(files.size(), "file") +
               " failed\n");
  }
  return status;
}

}  // namespace varez_tool
