// Formats a document as mapping text: the version record, then one block per
// factory part of the factory-part list that has a library list, in list
// order, each with one group of records per library part; and writes it.
#ifndef VAREZ_MAPFILE_WRITER_H
#define VAREZ_MAPFILE_WRITER_H

#include <string>

#include "mapfile/write_outcome.h"
#include "varez/document.h"

namespace varez::mapfile {

// How the text is made from the records. kDirect, what Write does: records
// of the library's own classes are read in place, every other one through
// its getters. kThroughGetters: every record through its getters, as records
// of derived classes always are. Both give the same text; tests compare them.
enum class RecordReading { kDirect, kThroughGetters };

// Appends the document's text, with `version` in its version record, to
// `text`, which grows once, by exactly the text's length. False when a value
// that would be written holds a line feed or a carriage return: the text
// could not carry it (it would split its record), and `text` is then as it
// was; *reason (when not null) names the part, the field and the byte. (An
// encrypted Write refuses every other control byte but tab as well.) The
// library lists are walked without moving their iterators, unless a list is
// of a class derived from QV_MapLibList, which is walked through its own
// ResetIter and Iter.
bool FormatMappingText(VAREZ& document, unsigned int version, std::string& text,
                       std::string* reason = nullptr,
                       RecordReading reading = RecordReading::kDirect);

// VAREZ::Write, telling how it went in *outcome (may be null).
bool WriteDocument(VAREZ& document, const char* path, bool keep_backup, bool encrypted,
                   WriteOutcome* outcome);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_WRITER_H
