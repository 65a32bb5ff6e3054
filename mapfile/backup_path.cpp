// VAREZ::CreateBackupPath: where a mapping file's backup goes.
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "mapfile/format.h"
#include "varez/document.h"
#include "varez/outside/rirarav.h"

namespace {

// The local time as the backup name carries it; empty when the time
// functions give nothing.
std::string BackupTimeStamp() {
  long now = 0;
  QV_time(&now);
  struct tm local;
  std::memset(&local, 0, sizeof local);
  QV_localtime(&local, &now);
  char stamp[varez::format::kBackupTimeBufferSize];
  QV_memset(stamp, 0, sizeof stamp);
  QV_strftime(stamp, sizeof stamp, varez::format::kBackupTimeFormat, &local);
  return stamp;
}

}  // namespace

std::string VAREZ::CreateBackupPath(char* path) {
  const std::string_view whole = path ? path : "";
  // The directory part ends at the last delimiter of either kind; without
  // one the backup goes to the working directory, beside the file.
  const std::size_t delimiter = whole.find_last_of("\\/");
  const std::size_t name_start =
      delimiter == std::string_view::npos ? 0 : delimiter + 1;
  const std::string_view directory = whole.substr(0, name_start);
  std::string_view name = whole.substr(name_start);
  // The name part drops the last extension; a name without one stays whole.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);

  std::string backup;
  backup.reserve(whole.size() + 24);
  backup += directory;
  backup += name;
  backup += varez::format::kBackupTimeSeparator;
  backup += BackupTimeStamp();
  backup += varez::format::kBackupExtension;
  return backup;
}
