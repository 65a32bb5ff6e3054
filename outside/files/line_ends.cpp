/*
 * Compacts the text in one pass with a read index and a write index, starting at the first pair
 * found.
 */
#include "outside/files/line_ends.h"

namespace varez::files {

void DropCarriageReturnsBeforeLineFeeds(std::string& text) {
  std::string::size_type from = text.find("\r\n");
  if (from == std::string::npos) return;
  std::string::size_type to = from;
  const std::string::size_type size = text.size();
  while (from < size) {
    // Only the return touching the line feed goes: "a\r\r\nb" becomes "a\r\nb".
    if (text[from] == '\r' && from + 1 < size && text[from + 1] == '\n') {
      ++from;
      continue;
    }
    text[to++] = text[from++];
  }
  text.resize(to);
}

}  // namespace varez::files
