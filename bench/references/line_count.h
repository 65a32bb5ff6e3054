// The floor under any line-oriented reader: finding the line ends of the text
// with memchr and nothing else.
#ifndef VAREZ_BENCH_REFERENCES_LINE_COUNT_H
#define VAREZ_BENCH_REFERENCES_LINE_COUNT_H

#include <cstddef>

namespace varez_bench {

// The number of lines in `text`: its line feeds, plus one for a last line
// that no line feed ends.
std::size_t CountLines(const char* text, std::size_t size);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_REFERENCES_LINE_COUNT_H
