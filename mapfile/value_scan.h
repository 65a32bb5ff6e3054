// The writer's scan of a value in a record's field: its length, and whether
// it is written as it is between two double quotes (no double quote, no
// control byte), in one pass a machine word at a time.
#ifndef VAREZ_MAPFILE_VALUE_SCAN_H
#define VAREZ_MAPFILE_VALUE_SCAN_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varez::mapfile {

// The position of the first byte among the first `limit` bytes at `text`
// that is a control byte (the terminating zero included), a double quote or
// 0x7f; `limit` when there is none. Reads no byte at or beyond `limit`.
// Values are scanned a machine word at a time: every byte of the word is
// tested at once for the three kinds (below 0x20, equal to 0x22, equal to
// 0x7f), and the lowest byte that tests true is the first such byte (a
// false hit can only stand above a true one, where a borrow ran on).
inline std::size_t FirstStop(const char* text, std::size_t limit) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    using Word = std::uintptr_t;
    constexpr Word kOnes = ~Word{0} / 0xff;
    constexpr Word kHigh = kOnes * 0x80;
    for (; i + sizeof(Word) <= limit; i += sizeof(Word)) {
      Word w;
      std::memcpy(&w, text + i, sizeof w);
      const Word quote = w ^ (kOnes * 0x22);
      const Word del = w ^ (kOnes * 0x7f);
      const Word hits =
          (((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((del - kOnes) & ~del)) & kHigh;
      if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    }
  }
  for (; i < limit; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x22 || byte == 0x7f) return i;
  }
  return limit;
}

// A value that is written as it is between two double quotes: no double
// quote and no control byte in it.
struct PlainValue {
  const char* text;
  std::size_t size;
};

// A field that its getter copies into a caller's buffer of `array` bytes
// (names, paths, the cell name): at most array - 1 bytes of it. False when
// the value is not plain (the writer's general path then takes the record).
inline bool CopiedField(const char* field, std::size_t array, PlainValue* value) {
  const std::size_t kept = array - 1;
  const std::size_t stop = FirstStop(field, kept);
  if (stop < kept && field[stop] != '\0') return false;
  *value = PlainValue{field, stop};
  return true;
}

// A field that its getter hands out as a pointer to its array of `array`
// bytes (the generic path, subseries name, vendor code): read to its
// terminating zero. False when the value is not plain or has no terminating
// zero inside its array.
inline bool PointedField(const char* field, std::size_t array, PlainValue* value) {
  const std::size_t stop = FirstStop(field, array);
  if (stop == array || field[stop] != '\0') return false;
  *value = PlainValue{field, stop};
  return true;
}

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_VALUE_SCAN_H
