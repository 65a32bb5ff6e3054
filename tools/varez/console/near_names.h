// Names near a mistyped one, for messages that say what was meant: the same
// word in other letter case, one that begins with what was typed, or one a
// few edits away.
#ifndef VAREZ_TOOL_CONSOLE_NEAR_NAMES_H
#define VAREZ_TOOL_CONSOLE_NEAR_NAMES_H

#include <string>
#include <vector>

namespace varez_tool {

// Optimal string alignment distance (Levenshtein with adjacent swaps),
// letters compared without their case.
std::size_t EditDistance(const std::string& a, const std::string& b);

// The known word nearest to `typed`, or empty when none is near (within two
// edits, one for words of up to four letters).
std::string Nearest(const std::string& typed, const std::vector<std::string>& known);

// Up to `limit` known words near `typed`, nearest first (within a third of
// the typed word's length in edits, at least two).
std::vector<std::string> NearNames(const std::string& typed, const std::vector<std::string>& known,
                                   std::size_t limit = 5);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CONSOLE_NEAR_NAMES_H
