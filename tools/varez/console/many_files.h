// Commands that take several files (check, encrypt, decrypt, rekey): each
// file is done on its own, one failure does not stop the others, and a
// summary line says how many failed.
#ifndef VAREZ_TOOL_CONSOLE_MANY_FILES_H
#define VAREZ_TOOL_CONSOLE_MANY_FILES_H

#include <functional>
#include <string>
#include <vector>

namespace varez_tool {

// Runs `each` for every file. A Failure of one file is printed to standard
// error and the next file follows. Returns the exit status: 0 when all
// succeeded; otherwise the highest status of a failure (1, or 3 when a file
// was changed and then the report failed). With more than one file and any
// failure, ends with "varez: N of M files failed".
int ForEachFile(const std::vector<std::string>& files,
                const std::function<void(const std::string&)>& each);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CONSOLE_MANY_FILES_H
