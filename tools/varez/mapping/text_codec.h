// Mapping-file text in JSON. The records hold bytes, not characters: JSON
// strings carry the text when it is valid UTF-8, and hexadecimal digits carry
// it otherwise, so that every value survives a round trip unchanged.
#ifndef VAREZ_TOOL_MAPPING_TEXT_CODEC_H
#define VAREZ_TOOL_MAPPING_TEXT_CODEC_H

#include <string>

namespace varez_tool {

// Two lower-case hexadecimal digits per byte.
std::string ToHex(const std::string& bytes);

// The bytes of an even number of hexadecimal digits in either case; false
// when `hex` is not that.
bool FromHex(const std::string& hex, std::string* bytes);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_MAPPING_TEXT_CODEC_H
