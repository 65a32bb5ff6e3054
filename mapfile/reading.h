// The reader's entry points below the public ones: a path is opened onto a
// stream, a stream's text is read in place, and text in memory is read
// directly (varez/diagnostics.h).
#ifndef VAREZ_MAPFILE_READING_H
#define VAREZ_MAPFILE_READING_H

#include <string>
#include <string_view>

#include "varez/diagnostics.h"
#include "varez/document.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace varez::mapfile {

// The whole text of an input stream that QV_OpenFile opened, without a copy.
// Valid while the stream lives and is not read from.
std::string_view StreamText(roz_iefstream& stream);

// Empties the document (its list, then its dictionary, destroying nothing)
// and reads the opened stream's text into it.
EQV_RM_RetVal ReadMappingStream(VAREZ& document, roz_iefstream& stream,
                                ReadReport* report);

// What a user is told when a mapping file does not open.
std::string OpenFailureReason(EQV_File_RetVal result);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_READING_H
