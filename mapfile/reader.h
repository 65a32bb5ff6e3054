// The mapping file reader behind VAREZ::Read and varez/diagnostics.h.
#ifndef VAREZ_MAPFILE_READER_H
#define VAREZ_MAPFILE_READER_H

#include <string_view>

#include "mapfile/read_account.h"
#include "varez/diagnostics.h"
#include "varez/document.h"

namespace varez::mapfile {

// Empties the document's factory-part list and dictionary, then reads
// `text` into it (one leading UTF-8 byte order mark skipped). Fills `report`
// and `account` when not null; only with `account` are the lines looked at
// for what the reading does not need (control bytes, unknown tags, ...).
EQV_RM_RetVal ReadText(VAREZ& document, std::string_view text, ReadReport* report,
                       ReadAccount* account);

// Opens `path` with QV_OpenFile and reads its text as ReadText does; the
// document is untouched when it does not open.
EQV_RM_RetVal ReadFile(VAREZ& document, char* path, bool encrypted, ReadReport* report,
                       ReadAccount* account);

// Why a file did not open, for a user, when its opener gave no reason.
std::string OpenFailureReason(EQV_File_RetVal result);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_READER_H
