// How a write went, as varez/write_report.h tells it: filled by the writer
// and by the other write-outs of mapping text, read through WriteReport.
#ifndef VAREZ_MAPFILE_WRITE_OUTCOME_H
#define VAREZ_MAPFILE_WRITE_OUTCOME_H

#include <string>
#include <vector>

#include "platform/env.h"
#include "varez/outside/rirarav.h"
#include "varez/write_report.h"

namespace varez::mapfile {

struct WriteOutcome {
  bool written = false;
  WriteStep step = WriteStep::kNone;
  std::string path;
  std::string reason;
  std::string backup_path;
  std::string backup_failure;
  std::vector<std::string> leftovers;

  // Records a failure of `step` with its reason.
  void Fail(WriteStep failed, std::string failed_path, std::string why);
  // Records a write that ran out of memory before its file was opened,
  // which keeps its text; the reason says so where there is room for it.
  // Returns false.
  bool FailForMemory() noexcept;
  // Records a failed open (`result`) or close of a write stream from the
  // error its buffer holds.
  void FailFile(EQV_File_RetVal result, const platform::FileError& error);
  // Records `path`, when not empty, as a temporary file the write left.
  void LeftBehind(const std::string& path);
};

}  // namespace varez::mapfile

namespace varez {

struct WriteReport::Rep {
  mapfile::WriteOutcome outcome;
};

namespace detail {

class WriteReportAccess {
 public:
  // The report's outcome, emptied.
  static mapfile::WriteOutcome& Reset(WriteReport& report) {
    report.rep_->outcome = mapfile::WriteOutcome();
    return report.rep_->outcome;
  }
};

}  // namespace detail
}  // namespace varez

#endif  // VAREZ_MAPFILE_WRITE_OUTCOME_H
