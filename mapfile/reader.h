// The mapping file reader behind VAREZ::Read and varez/diagnostics.h.
#ifndef VAREZ_MAPFILE_READER_H
#define VAREZ_MAPFILE_READER_H

#include <string_view>

#include "mapfile/read_account.h"
#include "varez/diagnostics.h"
#include "varez/document.h"

namespace varez::mapfile {

// ReadText and ReadFile never throw: running out of memory ends the read as
// ReadOutOfMemory says (base/no_throw.h).
//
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

// Fills `report` and `account` (when not null) for a read that ran out of
// memory, as far as memory allows, and returns EQV_RM_Failure. The document
// is as such a read leaves it: as after a malformed record (every factory
// part read so far with its list) or, before the text was opened, as it was.
EQV_RM_RetVal ReadOutOfMemory(ReadReport* report, ReadAccount* account,
                              EQV_File_RetVal open_result) noexcept;

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_READER_H
