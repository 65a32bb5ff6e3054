// The mapping as a user might store it instead: a JSON document (see
// MakeMappingJson) parsed with RapidJSON's DOM and turned into the same
// records as VAREZ::Read gives for the equivalent text.
#ifndef VAREZ_BENCH_REFERENCES_RAPIDJSON_READER_H
#define VAREZ_BENCH_REFERENCES_RAPIDJSON_READER_H

#include <string>

#include "varez/document.h"

namespace varez_bench {

// Reads the JSON file at `path` into `document`, which should be empty.
// False, with the reason in `error`, when the file cannot be read, does not
// parse or lacks a required member.
bool ReadMappingJson(VAREZ& document, const char* path, std::string* error);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_REFERENCES_RAPIDJSON_READER_H
