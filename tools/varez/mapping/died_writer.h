// What a writer that died while it replaced a mapping file left beside it:
// its temporary files, "<file name>.tmp-<12 hexadecimal digits>", of which
// the newest that holds a whole mapping may be the only whole copy of a text
// once the file itself is gone.
#ifndef VAREZ_TOOL_DIED_WRITER_H
#define VAREZ_TOOL_DIED_WRITER_H

#include <string>

namespace varez_tool {

// Why the file at `path`, which does not exist, is missing, as `varez check`
// says it: "no such file", followed, where temporary files of the file lie
// beside it, by what a writer that died left there: the newest one that
// holds a whole mapping (it reads without a single problem, under the
// configured keys when encrypted), its version and how to restore it, or
// that none of them holds one.
std::string WhyMissing(const std::string& path);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_DIED_WRITER_H
