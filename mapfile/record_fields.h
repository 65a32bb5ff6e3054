// The writer's direct way to the values of records of the library's own
// classes: their fixed arrays read in place, with no call through the table
// of virtual functions and no copy, and a value's length and plainness found
// in one scan. What it reads is exactly what the getters give for such a
// record; a record of a class derived from one of them (whose getters may
// answer otherwise) is not read this way.
#ifndef VAREZ_MAPFILE_RECORD_FIELDS_H
#define VAREZ_MAPFILE_RECORD_FIELDS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"

namespace varez::mapfile {

// Whether a record is of the library's own class, not a derived one.
inline bool IsLibraryClass(const QV_MapFPart& factory) {
  return typeid(factory) == typeid(QV_MapFPart);
}
inline bool IsLibraryClass(const QV_MapLibPart& part) {
  return typeid(part) == typeid(QV_MapLibPart);
}
inline bool IsLibraryClass(const QV_MapLibList& list) {
  return typeid(list) == typeid(QV_MapLibList);
}

// The protected arrays, reached through pointers to members, which a derived
// class may name. Only the static functions are used; no object of these
// classes is made.
struct FactoryFields : QV_MapFPart {
  static const char* Name(const QV_MapFPart& f) { return f.*(&FactoryFields::m_name); }
  static const char* Path(const QV_MapFPart& f) { return f.*(&FactoryFields::m_path); }
  static const char* CellName(const QV_MapFPart& f) { return f.*(&FactoryFields::m_cellName); }
  static const char* Hint(const QV_MapFPart& f) { return f.*(&FactoryFields::m_hint); }
};

struct PartFields : QV_MapLibPart {
  static const char* Name(const QV_MapLibPart& p) { return p.*(&PartFields::m_name); }
  static const char* Path(const QV_MapLibPart& p) { return p.*(&PartFields::m_path); }
  static const char* GenericPath(const QV_MapLibPart& p) { return p.*(&PartFields::m_genericPath); }
  static const char* SubSeriesName(const QV_MapLibPart& p) {
    return p.*(&PartFields::m_subSeriesName);
  }
  static const char* VendorCode(const QV_MapLibPart& p) { return p.*(&PartFields::m_vendorCode); }
  static bool Select(const QV_MapLibPart& p) { return p.*(&PartFields::m_select); }
  static bool IsUser(const QV_MapLibPart& p) { return p.*(&PartFields::m_isUser); }
  static bool IsObsolete(const QV_MapLibPart& p) { return p.*(&PartFields::m_isObsolete); }
};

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

#endif  // VAREZ_MAPFILE_RECORD_FIELDS_H
