#include "write_back.h"

#include "failure.h"
#include "file_access.h"
#include "file_stamp.h"
#include "os/os.h"
#include "printable.h"
#include "progress.h"

namespace varez_tool {

std::string DescribeOutcome(const WriteOutcome& outcome) {
  std::string described = "version " + std::to_string(outcome.version) + ", " + outcome.form;
  if (!outcome.backup.empty()) described += ", backup " + Printable(outcome.backup);
  return described;
}

void RequireWritable(const LoadedMapping& loaded) {
  if (loaded.info.encrypted) RequireWriteKey(loaded.path);
  RequireUnchanged(loaded.path, loaded.stamp);
}

WriteOutcome WriteDocument(const std::string& path, VAREZ& document, bool encrypted,
                           bool keepBackup) {
  if (encrypted) RequireWriteKey(path);
  // From here on the file may change: a closed pipe must not end the tool
  // before it has said so.
  os::ReportBrokenPipeAsError();
  std::string target = path;
  // About 500 bytes of text a factory part.
  const LongStep step("writing " + Printable(path),
                      static_cast<std::uintmax_t>(document.GetNumOfFactoryParts()) * 500u);
  if (!document.Write(target.data(), keepBackup, encrypted)) {
    throw FileFailure(path, "could not be written; it keeps its previous content");
  }
  WriteOutcome outcome;
  outcome.version = document.GetVersion();
  outcome.form = "plain text";
  if (encrypted) {
    varez::FileInfo written{};
    if (varez::InspectFile(path.c_str(), &written, nullptr)) {
      outcome.form = DescribeForm(written);
    } else {
      outcome.form = "encrypted";
    }
  }
  return outcome;
}

WriteOutcome WriteBack(const LoadedMapping& loaded, VAREZ& document, bool keepBackup) {
  RequireWritable(loaded);
  return WriteDocument(loaded.path, document, loaded.info.encrypted, keepBackup);
}

}  // namespace varez_tool
