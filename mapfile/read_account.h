// What a read found, as varez/diagnostics.h tells it: filled by the reader
// and the reading functions, read through ReadDiagnostics.
#ifndef VAREZ_MAPFILE_READ_ACCOUNT_H
#define VAREZ_MAPFILE_READ_ACCOUNT_H

#include <cstddef>
#include <string>
#include <vector>

#include "varez/diagnostics.h"

namespace varez::mapfile {

struct ReadAccount {
  EQV_RM_RetVal result = EQV_RM_Failure;
  EQV_File_RetVal open_result = EQV_File_NotOpen;
  std::string open_reason;
  bool encrypted = false;
  std::string key_name;
  Integrity integrity = Integrity::kNotEncrypted;
  std::vector<Diagnostic> kept;
  std::size_t total = 0;
  // Position in `kept` of the diagnostic that ended the reading; -1 for none.
  long failure = -1;

  // Counts a diagnostic and keeps it while there is room: the lines' first
  // ReadDiagnostics::kMaxKept; one that ends the reading or concerns the
  // text as a whole is always kept.
  void Add(DiagnosticKind kind, unsigned line, unsigned column, std::string message);
  // Puts the kept ones in the order of their lines, line 0 last.
  void Finish();
};

}  // namespace varez::mapfile

namespace varez {

struct ReadDiagnostics::Rep {
  mapfile::ReadAccount account;
};

namespace detail {

class DiagnosticsAccess {
 public:
  // The account, emptied.
  static mapfile::ReadAccount& Reset(ReadDiagnostics& diagnostics) {
    diagnostics.rep_->account = mapfile::ReadAccount();
    return diagnostics.rep_->account;
  }
};

}  // namespace detail
}  // namespace varez

#endif  // VAREZ_MAPFILE_READ_ACCOUNT_H
