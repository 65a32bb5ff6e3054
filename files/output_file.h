// Attaching an output stream to a file that its close replaces in one step,
// plain or as the encrypted container under the configured write key.
#ifndef VAREZ_FILES_OUTPUT_FILE_H
#define VAREZ_FILES_OUTPUT_FILE_H

#include <string>

#include "files/atomic_replace.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace varez::files {

// Attaches the unattached `stream` to a write-out of `path` with `options`
// (AtomicReplace): the text written to the stream reaches the file when the
// stream is closed. With `encrypted`, the text is written as the encrypted
// container under the write key configured now; without one the result is
// EQV_File_NoKey before anything is created. EQV_File_CannotOpen when the
// write-out cannot begin. On failure the stream stays unattached and the
// buffer's last error (BufferAccess::LastError) says why.
EQV_File_RetVal OpenReplacing(const std::string& path, const ReplaceOptions& options,
                              bool encrypted, roz_oefstream& stream);

}  // namespace varez::files

#endif  // VAREZ_FILES_OUTPUT_FILE_H
