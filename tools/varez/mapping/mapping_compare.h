// How two mappings differ, unit by unit: factory parts matched by name and
// cell name, library parts by name within their factory part, each field on
// its own, and the selection as one decision per factory part. varez diff
// prints these differences; varez merge weighs each side's against their
// common base with the same rules.
#ifndef VAREZ_TOOL_MAPPING_MAPPING_COMPARE_H
#define VAREZ_TOOL_MAPPING_MAPPING_COMPARE_H

#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "mapping/mapping_data.h"

namespace varez_tool {

// A factory part's identity: its name and cell name.
using FactoryKey = std::pair<std::string, std::string>;
FactoryKey KeyOf(const FactoryPartData& part);

// The factory parts of `data` by identity, and the library parts of
// `part` by name. The pointers are into the data, which must outlive them.
std::map<FactoryKey, const FactoryPartData*> IndexFactoryParts(const MappingData& data);
std::map<std::string, const LibraryPartData*> IndexLibraryParts(const FactoryPartData& part);

// A field of a library part that a mapping file stores (the select flag is
// not one: it belongs to the factory part's selection).
struct LibraryField {
  // As messages name it: "subseries", "user", "generic path", ...
  const char* name;
  // The member that holds it: a text, or else a flag.
  std::string LibraryPartData::*text;
  bool LibraryPartData::*flag;
};

// Every stored field of a library part, in the order of the file's records.
std::span<const LibraryField> LibraryFields();

bool SameField(const LibraryField& field, const LibraryPartData& a, const LibraryPartData& b);
// A text quoted as the file quotes it ("K12"); a flag "set" or "cleared".
std::string FieldValue(const LibraryField& field, const LibraryPartData& part);

// The names of the library parts of `part` whose select flag is set, in list
// order; empty when nothing is selected.
std::vector<std::string> Selection(const FactoryPartData& part);
// "\"A\"", "\"A\", \"B\"", or "nothing".
std::string DescribeSelection(const std::vector<std::string>& names);

// How a library part changed, one phrase per field, in the order of
// LibraryFields(): "vendor \"K12\" -> \"K13\"", "user set". Empty when every
// stored field is the same (its select flag aside).
std::vector<std::string> LibraryPartChanges(const LibraryPartData& before,
                                            const LibraryPartData& after);

// How a factory part of the same identity changed, one phrase per
// difference: its path, then its library parts in `before`'s order (a
// changed one as "\"L\": vendor ...", a removed one as "- library part
// \"L\""), those only `after` holds ("+ library part \"L\"") in its order,
// then its selection ("selected \"A\" -> nothing"). Empty when the two hold
// the same.
std::vector<std::string> FactoryPartChanges(const FactoryPartData& before,
                                            const FactoryPartData& after);

// How two mappings differ, one line per difference, as varez diff prints
// them: the version, each factory part of `before` in its order (removed,
// "- factory part ...", or its changes, "\"X\" cell \"Y\": ..."), those only
// `after` holds ("+ factory part ..."), and a last line when the factory
// parts both hold stand in another order. Empty when they hold the same
// mapping.
std::vector<std::string> MappingChanges(const MappingData& before, const MappingData& after);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_MAPPING_MAPPING_COMPARE_H
