// Formats a document as mapping text: the version record, then one block per
// factory part of the factory-part list that has a library list, in list
// order, each with one group of records per library part.
#ifndef VAREZ_MAPFILE_WRITER_H
#define VAREZ_MAPFILE_WRITER_H

#include <string>

#include "varez/document.h"

namespace varez::mapfile {

// Appends the document's text, with `version` in its version record, to
// `text`, which grows once, by exactly the text's length. False when a value
// that would be written holds a line feed or a carriage return: the text
// could not carry it (it would split its record), and `text` is then as it
// was. Moves the list iterator of every library list written to its end;
// changes nothing else.
bool FormatMappingText(VAREZ& document, unsigned int version, std::string& text);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_WRITER_H
