// Files as the tool's commands see them: what a file on disk is, its whole
// plain text, and replacing a file's text in one step. Every failure throws a
// Failure that names the file and says what to do.
#ifndef VAREZ_TOOL_FILE_ACCESS_H
#define VAREZ_TOOL_FILE_ACCESS_H

#include <string>

#include "varez/keys.h"
#include "varez/outside/rirarav.h"

namespace varez_tool {

// Whether the file `actual` is plain text or the encrypted container, and
// under which key; messages name `shown` (the path the user gave). Fails when
// there is no such file or it cannot be looked at.
varez::FileInfo InspectOrFail(const std::string& shown, const std::string& actual);
inline varez::FileInfo InspectOrFail(const std::string& path) { return InspectOrFail(path, path); }

// Why opening `path` for reading failed, for a user: a missing file, a
// directory, a key that is not configured (named by its identifier from
// `info`), or a damaged container.
std::string DescribeReadFailure(const std::string& path, EQV_File_RetVal result,
                                const varez::FileInfo& info);

// The whole plain text of the file `actual` (decrypted when it is
// encrypted); messages name `shown`.
std::string ReadText(const std::string& shown, const std::string& actual,
                     const varez::FileInfo& info);

// Fails unless a key for writing is configured; the message names `path`.
void RequireWriteKey(const std::string& path);

// Replaces the file at `path` with `text`, plain or encrypted under the write
// key. The file changes only once the whole new text is on the disk; on
// failure it keeps its previous content.
void WriteText(const std::string& path, const std::string& text, bool encrypted);

// "key NAME (id HEX)", or "key id HEX" when no configured key has that id.
std::string DescribeKey(const varez::FileInfo& info);
// "key NAME", or "key id HEX…" (shortened) when no configured key has it.
std::string ShortKey(const varez::FileInfo& info);
// "plain text", or "encrypted with key NAME".
std::string DescribeForm(const varez::FileInfo& info);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_FILE_ACCESS_H
