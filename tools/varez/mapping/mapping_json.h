// The JSON form of a mapping, as `show --json` prints it and `import` reads
// it (docs/tool.md gives the schema). Its layout is stable: keys are added
// only with a new schema name.
//
// Both directions stream: the JSON is written part by part from the
// document, and read event by event into the document, so that memory stays
// within the document's own records and a small constant, whatever the size.
#ifndef VAREZ_TOOL_MAPPING_MAPPING_JSON_H
#define VAREZ_TOOL_MAPPING_MAPPING_JSON_H

#include <functional>
#include <istream>
#include <string>

#include "varez/document.h"

namespace varez_tool {

extern const char kMappingSchema[];

// Writes the JSON of `document` (every factory part once, in file order) to
// `out`, piece by piece.
void WriteMappingJson(VAREZ& document, const std::function<void(const std::string&)>& out);

// Reads the JSON on `in` into `document` (which is empty and takes over every
// record), checking it against the schema and against what a mapping file
// can carry (field lengths, no line breaks or zero bytes, distinct factory
// parts and library parts, at least one library part per factory part), and
// sets the document's version to the JSON's. Throws a Failure
// "varez: SOURCE: WHERE: reason" (or "varez: SOURCE: not valid JSON: ...")
// at the first problem; the document then holds what was read before it,
// to be freed by its owner.
void ReadMappingJson(std::istream& in, const std::string& source, VAREZ& document);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_MAPPING_MAPPING_JSON_H
