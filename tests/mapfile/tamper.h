// How often a wrong key or a changed byte still reads as a mapping file:
// the measurement behind the figures of docs/encrypted-container.md, shared
// by its test (a small sample) and by the measuring program (the full one).
#ifndef VAREZ_TESTS_MAPFILE_TAMPER_H
#define VAREZ_TESTS_MAPFILE_TAMPER_H

#include <string>

namespace mapfile_test {

struct TamperFigures {
  // Keys of the right name and random bytes.
  unsigned wrong_keys = 0;
  // ... that Read took as success.
  unsigned wrong_keys_read = 0;
  // ... that a reader checking only the padding would have taken.
  unsigned wrong_keys_padding_only = 0;

  // Files with one byte changed (any byte, header included) to another value.
  unsigned changes = 0;
  unsigned changes_read = 0;
  // ... of them with a text other than the one written.
  unsigned changes_read_other_text = 0;
  // ... of those that the strict verdict still passes.
  unsigned changes_passing_strict = 0;
  // What a reader checking only the padding (and taking a file without the
  // header words as plain text) would have read as success.
  unsigned changes_padding_only = 0;
  // Changes by where they fell, and how many of each read as success.
  unsigned in_header = 0, in_header_read = 0;          // bytes 0-55
  unsigned in_last_block = 0, in_last_block_read = 0;  // the last 16 bytes
  unsigned in_cipher = 0, in_cipher_read = 0;          // every other byte

  // The file cut at each 16-byte boundary of its cipher text (its last block
  // and more gone; the header kept), and how many of those cuts Read took.
  unsigned cuts = 0;
  unsigned cuts_read = 0;
};

// How the measured file is written: as the library writes it, ending with its
// integrity record, or as an older writer did, without.
enum class Record { kWith, kWithout };

// A mapping file of `factory_parts` factory parts with three library parts
// each, as Write writes it.
std::string SampleMappingText(unsigned factory_parts);

// Encrypts `text` under a key named "line-2024", with or without its
// integrity record, then tries `wrong_keys` random keys under that name,
// `changes` random one-byte changes and, with `cuts`, every cut at a block
// boundary, each read with Read from a file in a scratch directory. The same
// `seed` gives the same figures (the container's IV comes from it as well).
TamperFigures MeasureTampering(const std::string& text, Record record, unsigned wrong_keys,
                               unsigned changes, bool cuts, unsigned seed);

// Every change of every byte (to each of the 255 other values) in the last
// `blocks` 16-byte blocks of the container of `text`, where the integrity
// record lies: how many were tried, and how many still opened (decrypted
// and were taken as the file's text).
struct TailChanges {
  unsigned tried = 0;
  unsigned opened = 0;
};
TailChanges ChangeEveryByteOfTheTail(const std::string& text, Record record, unsigned blocks,
                                     unsigned seed);

}  // namespace mapfile_test

#endif  // VAREZ_TESTS_MAPFILE_TAMPER_H
