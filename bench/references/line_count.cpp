/*
 * Hops from line feed to line feed with memchr, counting each line before testing for a missing
 * feed, so "a\nb" gives 2.
 */
#include "bench/references/line_count.h"

#include <cstring>

namespace varez_bench {

std::size_t CountLines(const char* text, std::size_t size) {
  std::size_t lines = 0;
  const char* const end = text + size;
  const char* cursor = text;
  while (cursor < end) {
    const void* feed = std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor));
    ++lines;
    if (feed == nullptr) break;
    cursor = static_cast<const char*>(feed) + 1;
  }
  return lines;
}

}  // namespace varez_bench
