// The JSON form of a mapping, as `show --json` prints it and `import` reads
// it (docs/tool.md gives the schema). Its layout is stable: keys are added
// only with a new schema name.
#ifndef VAREZ_TOOL_MAPPING_JSON_H
#define VAREZ_TOOL_MAPPING_JSON_H

#include <string>

#include <nlohmann/json.hpp>

#include "mapping_data.h"

namespace varez_tool {

extern const char kMappingSchema[];

nlohmann::ordered_json ToJson(const MappingData& data);

// Checks `json` whole, against the schema and against what a mapping file
// can carry (field lengths, no line breaks or zero bytes, distinct factory
// parts and library parts, at least one library part per factory part).
// Throws a Failure "SOURCE: WHERE: reason" at the first problem.
MappingData FromJson(const nlohmann::json& json, const std::string& source);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_MAPPING_JSON_H
