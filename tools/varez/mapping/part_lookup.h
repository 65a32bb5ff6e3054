// Finding the factory part and library part a command names, or refusing
// with what was meant: the cells a name has, or the near names.
#ifndef VAREZ_TOOL_MAPPING_PART_LOOKUP_H
#define VAREZ_TOOL_MAPPING_PART_LOOKUP_H

#include <string>

#include "mapping/mapping.h"

namespace varez_tool {

// The factory part `name` with the cell name `cell`. Throws a Failure naming
// `path` otherwise: when factory parts of that name have other cell names,
// it lists them (give --cell); else it lists the near names.
FactoryEntry RequireFactoryPart(VAREZ& document, const std::string& path, const std::string& name,
                                const std::string& cell);

// The library part `name` of `entry`, or a Failure listing the near names
// among its library parts.
QV_MapLibPart* RequireLibraryPart(const FactoryEntry& entry, const std::string& path,
                                  const std::string& name);

// A value for a record field of `size` bytes (terminator included): fails,
// naming `what`, when it is too long or holds a line break or another control
// byte besides tab, which a mapping file cannot carry.
void RequireFieldValue(const std::string& value, unsigned size, const std::string& what);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_MAPPING_PART_LOOKUP_H
