// Reading a mapping file with a report of what went wrong: which line, and
// why, in words a user can act on (for example
//   board.map:42: "FPT:" needs exactly one value).
//
// These functions fill the document exactly as VAREZ::Read does; they only
// add the report. The document's classes and their virtual tables are not
// touched.
//
// Threads: as VAREZ::Read, one thread at a time per document.
#ifndef VAREZ_DIAGNOSTICS_H
#define VAREZ_DIAGNOSTICS_H

#include <cstddef>
#include <string>

#include "varez/document.h"
#include "varez/export.h"
#include "varez/outside/rirarav.h"
#include "varez/read_result.h"

namespace varez {

struct ReadReport {
  // What the read returned.
  EQV_RM_RetVal result;
  // How the file's open went: EQV_File_Success when it opened (and always
  // for text in memory); otherwise why it did not (cannot open, no key for
  // the encrypted file, damaged container).
  EQV_File_RetVal open_result;
  // 1-based line of the first malformed record; 0 when there is none (also
  // when the file did not open).
  unsigned line;
  // Empty on success; otherwise what failed, naming the record's tag and
  // the problem, e.g. "FPT:" needs exactly one value.
  std::string reason;
};

// Same effect as document.Read(path, encrypted), plus the report. `report`
// may be null. Returns what Read returns.
VAREZ_EXPORT EQV_RM_RetVal ReadMappingFile(VAREZ& document, char* path, bool encrypted,
                                           ReadReport* report);

// The same over `size` bytes of mapping text in memory (no file is opened;
// the text need not be zero-terminated; whatever follows a zero byte on its
// line is ignored).
// The document is emptied first, as by Read. `report` may be null.
VAREZ_EXPORT EQV_RM_RetVal ReadMappingText(VAREZ& document, const char* text, std::size_t size,
                                           ReadReport* report);

}  // namespace varez

#endif  // VAREZ_DIAGNOSTICS_H
