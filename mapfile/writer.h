// VAREZ::Write: the document's mapping text (mapping_text.h) written over
// the file at a path, with a backup of what was there.
#ifndef VAREZ_MAPFILE_WRITER_H
#define VAREZ_MAPFILE_WRITER_H

#include "mapfile/mapping_text.h"
#include "mapfile/write_outcome.h"
#include "varez/document.h"

namespace varez::mapfile {

// VAREZ::Write, telling how it went in *outcome (may be null).
bool WriteDocument(VAREZ& document, const char* path, bool keep_backup, bool encrypted,
                   WriteOutcome* outcome);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_WRITER_H
