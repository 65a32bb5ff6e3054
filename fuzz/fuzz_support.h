// What the fuzz targets share: checks that stop the run with a readable
// report, a reader of the fuzzer's bytes, plain snapshots of documents, and
// the freeing of everything a document holds.
//
// A target is a function LLVMFuzzerTestOneInput; libFuzzer calls it, and so
// does the replay driver (replay_main.cpp) with every file of a corpus, so
// that every build runs the corpora as ordinary tests.
#ifndef VAREZ_FUZZ_FUZZ_SUPPORT_H
#define VAREZ_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varez/document.h"

namespace varez_fuzz {

// Names the input being run, for the report of a broken property, and makes
// a broken property end the process with status 1 rather than abort (the
// replay driver: a test runner then tells an expected failure from a crash).
void SetCurrentInput(const std::string& name);

// Reports a broken property and aborts (under libFuzzer, which keeps the
// input), or exits with status 1 once an input was named.
[[noreturn]] void Fail(const char* file, int line, const char* condition,
                       const std::string& detail);

#define FUZZ_CHECK(condition, detail)                                             \
  do {                                                                            \
    if (!(condition)) ::varez_fuzz::Fail(__FILE__, __LINE__, #condition, detail); \
  } while (0)

// Takes the fuzzer's bytes apart: numbers and strings from the front, as
// long as there are bytes (then zeros and empty strings).
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte();
  bool Bool() { return (Byte() & 1) != 0; }
  // A number from 0 to `limit` (inclusive).
  unsigned Below(unsigned limit);
  // A string of up to `max_size` bytes: a length byte or two, then the bytes.
  std::string String(std::size_t max_size);
  // What is left.
  std::string Rest();
  bool empty() const { return position_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// C-like escapes for a report.
std::string Printable(std::string_view bytes);

// Every field of a library part that the format stores, and more.
struct PartValues {
  std::string name, subseries, generic_path, path, vendor_code;
  bool select = false, user = false, obsolete = false;
  bool operator==(const PartValues& other) const;
};

struct FactoryValues {
  std::string name, cell, path, hint;
  bool support_alternate = false;
  // Whether the dictionary maps the factory part to a list; `parts` is that
  // list.
  bool has_list = false;
  std::vector<PartValues> parts;
  bool operator==(const FactoryValues& other) const;
};

struct DocumentValues {
  unsigned version = 0;
  bool mapping_exists = false;
  // In the order of the factory-part list.
  std::vector<FactoryValues> factory_parts;
  bool operator==(const DocumentValues& other) const;
};

DocumentValues Snapshot(VAREZ& document);
std::string Describe(const DocumentValues& values);

// Destroys every record the document holds, library parts and factory parts
// that only the factory-part list holds included, and empties it.
void DestroyAll(VAREZ& document);

// Drops each carriage return that stands right before a line feed: what the
// library promises to do to every text it reads, written again here.
std::string DropCarriageReturns(std::string_view text);

// The keys of the fuzz targets: two named 16-byte keys.
inline const std::string kKeyNameA = "fuzz-key-a";
inline const std::string kKeyA("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f",
                               16);
inline const std::string kKeyNameB = "fuzz-key-b";
inline const std::string kKeyB("\xf0\xe1\xd2\xc3\xb4\xa5\x96\x87\x78\x69\x5a\x4b\x3c\x2d\x1e\x0f",
                               16);

// Configures the process's keys: A (the write key), then B when `both`.
void UseKeys(bool both);
// No keys at all (nor the key file variable's).
void UseNoKeys();

// The encrypted container's two header words, as they lie on disk.
inline const std::string kHeader("\1\0\0\0\1\0\0\0", 8);

}  // namespace varez_fuzz

#endif  // VAREZ_FUZZ_FUZZ_SUPPORT_H
