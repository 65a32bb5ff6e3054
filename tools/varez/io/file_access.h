// Files as the tool's commands see them: what a file on disk is (plain, or
// encrypted and under which key), and how messages name its form. Every
// failure throws a Failure that names the file and says what to do.
#ifndef VAREZ_TOOL_IO_FILE_ACCESS_H
#define VAREZ_TOOL_IO_FILE_ACCESS_H

#include <string>

#include "varez/keys.h"

namespace varez_tool {

// Whether the file `actual` is plain text or the encrypted container, and
// under which key; messages name `shown` (the path the user gave). Fails when
// there is no such file or it cannot be looked at.
varez::FileInfo InspectOrFail(const std::string& shown, const std::string& actual);
inline varez::FileInfo InspectOrFail(const std::string& path) { return InspectOrFail(path, path); }

// Fails unless a key for writing is configured; the message names `path`.
void RequireWriteKey(const std::string& path);

// "key NAME (id HEX)", or "key id HEX" when no configured key has that id.
std::string DescribeKey(const varez::FileInfo& info);
// "key NAME", or "key id HEX…" (shortened) when no configured key has it.
std::string ShortKey(const varez::FileInfo& info);
// "plain text", or "encrypted with key NAME".
std::string DescribeForm(const varez::FileInfo& info);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_IO_FILE_ACCESS_H
