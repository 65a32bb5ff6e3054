#include "mapping/write_back.h"

#include <vector>

#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"
#include "console/progress.h"
#include "io/file_access.h"
#include "io/file_stamp.h"
#include "os/os.h"
#include "varez/write_report.h"

namespace varez_tool {

std::string DescribeStored(const StoredFile& stored) {
  std::string described = "version " + std::to_string(stored.version) + ", " + stored.form;
  if (!stored.backup.empty()) described += ", backup " + Printable(stored.backup);
  return described;
}

std::string DescribeLeftovers(const varez::WriteReport& report) {
  const std::vector<std::string>& left = report.leftover_paths();
  if (left.empty()) return std::string();
  std::string described = left.size() == 1 ? "the temporary file " : "the temporary files ";
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (i > 0) described += i + 1 == left.size() ? " and " : ", ";
    described += Printable(left[i]);
  }
  return described;
}

std::string DescribeFailedWrite(const std::string& path, const varez::WriteReport& report,
                                bool replacing) {
  std::string message = "cannot write " + Printable(path) + ": " + report.message();
  if (replacing) message += "; the file keeps its previous content";
  if (!report.backup_path().empty()) {
    message += " (and a copy of it is in " + Printable(report.backup_path()) + ")";
  }
  if (!report.leftover_paths().empty()) {
    message += "; " + DescribeLeftovers(report) + " could not be removed: delete it";
  }
  return message;
}

std::string WriteKeyIdHex() {
  std::vector<varez::ConfiguredKey> keys;
  if (!varez::ListConfiguredKeys(&keys, nullptr) || keys.empty()) return std::string();
  return keys.front().key_id_hex;
}

void RequireKeepsItsKey(const LoadedMapping& loaded) {
  if (!loaded.info.encrypted) return;
  RequireWriteKey(loaded.path);
  const std::string write_key = WriteKeyIdHex();
  if (write_key.empty() || write_key == loaded.info.key_id_hex) return;
  throw FileFailure(loaded.path, "is encrypted with " + ShortKey(loaded.info) +
                                     ", but the write key is another; nothing written (to keep " +
                                     "its key, put it first in the key file; to move the file " +
                                     "to the write key, run 'varez rekey' on it first)");
}

void RequireWritable(const LoadedMapping& loaded) {
  RequireKeepsItsKey(loaded);
  RequireUnchanged(loaded.path, loaded.stamp);
}

StoredFile StoreDocument(const std::string& path, VAREZ& document, bool encrypted,
                         bool keep_backup) {
  if (encrypted) RequireWriteKey(path);
  // From here on the file may change: a closed pipe must not end the tool
  // before it has said so.
  os::ReportBrokenPipeAsError();
  // About 500 bytes of text a factory part.
  const LongStep step("writing " + Printable(path),
                      static_cast<std::uintmax_t>(document.GetNumOfFactoryParts()) * 500u);
  varez::WriteReport report;
  if (!varez::WriteMappingFile(document, path.c_str(), keep_backup, encrypted, report)) {
    throw ToolFailure(DescribeFailedWrite(path, report, true));
  }
  if (!report.backup_failure().empty()) {
    Warn(Printable(path) + ": no backup was made: " + report.backup_failure());
  }
  if (!report.leftover_paths().empty()) {
    Warn(Printable(path) + ": " + DescribeLeftovers(report) +
         " could not be removed; it holds the previous text: delete it");
  }
  StoredFile stored;
  stored.version = document.GetVersion();
  stored.backup = report.backup_path();
  stored.form = "plain text";
  if (encrypted) {
    // The key is the write key; the file on disk says its name.
    varez::FileInfo written{};
    std::string error;
    if (!varez::InspectFile(path.c_str(), &written, &error) || !written.exists) {
      throw Failure("varez: the change was made: " + Printable(path) + " was written (version " +
                        std::to_string(stored.version) +
                        ", encrypted)\nvarez: then it could "
                        "not be looked at again: " +
                        (error.empty() ? "it is gone" : error),
                    kExitAfterChange);
    }
    stored.form = DescribeForm(written);
  }
  return stored;
}

StoredFile WriteBack(const LoadedMapping& loaded, VAREZ& document, bool keep_backup) {
  RequireWritable(loaded);
  return StoreDocument(loaded.path, document, loaded.info.encrypted, keep_backup);
}

}  // namespace varez_tool
