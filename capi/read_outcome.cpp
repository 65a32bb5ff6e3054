#include "capi/read_outcome.h"

#include <string>

#include "base/no_throw.h"
#include "capi/boundary.h"
#include "varez/varez_c.h"

namespace varez::capi {

void RequireOpened(const char* path, const ReadDiagnostics& diagnostics) {
  const EQV_File_RetVal opened = diagnostics.open_result();
  if (opened == EQV_File_Success) return;
  varez_status status = VAREZ_ERR_IO;
  if (opened == EQV_File_NoKey) status = VAREZ_ERR_NO_KEY;
  if (opened == EQV_File_Damaged) status = VAREZ_ERR_WRONG_KEY;
  const std::string& reason = diagnostics.open_reason();
  if (opened == EQV_File_CannotOpen && SaysOutOfMemory(reason)) status = VAREZ_ERR_NO_MEMORY;
  Refuse(status, std::string(path) + ": " + (reason.empty() ? base::kOutOfMemory : reason));
}

void RequireRead(const char* path, const ReadDiagnostics& diagnostics) {
  RequireOpened(path, diagnostics);
  if (const Diagnostic* failure = diagnostics.failure()) {
    Refuse(VAREZ_ERR_NOT_MAPPING, FormatDiagnostic(path, *failure), failure->line);
  }
  // The reader fails without a malformed record only when memory ran out.
  if (diagnostics.result() != EQV_RM_Success) {
    Refuse(VAREZ_ERR_NO_MEMORY, std::string(path) + ": out of memory while reading");
  }
}

int32_t IntegrityOf(Integrity integrity) {
  switch (integrity) {
    case Integrity::kVerified:
      return VAREZ_INTEGRITY_VERIFIED;
    case Integrity::kNoRecord:
      return VAREZ_INTEGRITY_NO_RECORD;
    case Integrity::kNotEncrypted:
    case Integrity::kFailed:
      // A failed record never reads here: the C interface asks for none to
      // be ignored.
      break;
  }
  return VAREZ_INTEGRITY_NOT_ENCRYPTED;
}

}  // namespace varez::capi
