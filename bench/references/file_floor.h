// What reading or writing a mapping file costs at the least, whatever reads
// or writes it: the system calls that move its bytes, a scan for its line
// ends, and the sync that makes a replaced file durable.
#ifndef VAREZ_BENCH_REFERENCES_FILE_FLOOR_H
#define VAREZ_BENCH_REFERENCES_FILE_FLOOR_H

#include <cstddef>
#include <memory>
#include <string>

namespace varez_bench {

// The number of lines in `text`: its line feeds, plus one for a last line
// that no line feed ends, found with memchr.
std::size_t CountLines(const char* text, std::size_t size);

struct FileBytes {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
};

// Reads the whole file at `path` with read(2) into a new buffer of its size,
// not zero-filled (the read fills it). False when it cannot be read whole.
bool ReadWholeFile(const std::string& path, FileBytes* file);

// Writes `size` bytes to a new file beside `target` with write(2), syncs it,
// renames it over `target` and syncs the directory: a durable replace of
// the file's content, and nothing else. False, with errno's text in *error,
// when a step fails.
bool WriteAndSync(const std::string& target, const char* text, std::size_t size,
                  std::string* error);

}  // namespace varez_bench

#endif  // VAREZ_BENCH_REFERENCES_FILE_FLOOR_H
