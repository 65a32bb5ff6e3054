// How a read of a mapping file ended, in the C interface's terms: shared by
// varez_document_read, varez_check_file and the quote check, so that a file
// that does not open fails with the same status and message everywhere.
#ifndef VAREZ_CAPI_READ_OUTCOME_H
#define VAREZ_CAPI_READ_OUTCOME_H

#include <cstdint>

#include "varez/diagnostics.h"

namespace varez::capi {

// Throws unless the file opened: VAREZ_ERR_IO (missing, unreadable, a
// directory), VAREZ_ERR_NO_KEY, VAREZ_ERR_WRONG_KEY, with "PATH: reason".
void RequireOpened(const char* path, const ReadDiagnostics& diagnostics);

// Throws unless the reader took the whole text: as RequireOpened, then
// VAREZ_ERR_NOT_MAPPING with "PATH:LINE: reason" and the line for a
// malformed record, VAREZ_ERR_NO_MEMORY when the reader ran out of memory.
void RequireRead(const char* path, const ReadDiagnostics& diagnostics);

// VAREZ_INTEGRITY_* of what a read that succeeded found.
int32_t IntegrityOf(Integrity integrity);

}  // namespace varez::capi

#endif  // VAREZ_CAPI_READ_OUTCOME_H
