// The fields of records of the library's own classes, reached directly by
// the library's code that reads and writes them in bulk: the mapping file
// reader fills records it made itself, and the writer reads the values of
// records in place, with no call through the table of virtual functions and
// no copy.
//
// A value written straight into a field, terminated, leaves the record as the
// field's setter would (the constructors zero-fill every field and the setters
// copy up to the terminator); the caller makes sure the value fits (shorter
// than the field). What a field holds is what the getter gives for a record of
// exactly these classes (IsLibraryClass); a host's subclass may keep its text
// elsewhere or answer otherwise, and is never read or filled this way.
#ifndef VAREZ_RECORDS_RECORD_FIELDS_H
#define VAREZ_RECORDS_RECORD_FIELDS_H

#include <cstring>
#include <string_view>
#include <typeinfo>

#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"

namespace varez::records {

// True when a record is of exactly the library's own class, so that its
// fields hold what its getters give.
inline bool IsLibraryClass(const QV_MapFPart& factory) {
  return typeid(factory) == typeid(QV_MapFPart);
}
inline bool IsLibraryClass(const QV_MapLibPart& part) {
  return typeid(part) == typeid(QV_MapLibPart);
}
inline bool IsLibraryClass(const QV_MapLibList& list) {
  return typeid(list) == typeid(QV_MapLibList);
}

// Reaches the protected fields through pointers to members formed in a
// derived class; never instantiated.
class RecordFields : private QV_MapLibPart {
 public:
  RecordFields() = delete;

  // The fields as pointers to members, for code that lists them.
  static constexpr auto kName = &RecordFields::m_name;
  static constexpr auto kPath = &RecordFields::m_path;
  static constexpr auto kGenericPath = &RecordFields::m_genericPath;
  static constexpr auto kSubSeriesName = &RecordFields::m_subSeriesName;
  static constexpr auto kVendorCode = &RecordFields::m_vendorCode;
  static constexpr auto kSelect = &RecordFields::m_select;
  static constexpr auto kIsUser = &RecordFields::m_isUser;
  static constexpr auto kIsObsolete = &RecordFields::m_isObsolete;

  static char* Name(QV_MapPart& part) { return part.*kName; }
  static const char* Name(const QV_MapPart& part) { return part.*kName; }
  static char* Path(QV_MapPart& part) { return part.*kPath; }
  static const char* Path(const QV_MapPart& part) { return part.*kPath; }
  static char* GenericPath(QV_MapLibPart& part) { return part.*kGenericPath; }
  static const char* GenericPath(const QV_MapLibPart& part) { return part.*kGenericPath; }
  static char* SubSeriesName(QV_MapLibPart& part) { return part.*kSubSeriesName; }
  static const char* SubSeriesName(const QV_MapLibPart& part) { return part.*kSubSeriesName; }
  static char* VendorCode(QV_MapLibPart& part) { return part.*kVendorCode; }
  static const char* VendorCode(const QV_MapLibPart& part) { return part.*kVendorCode; }
};

class FactoryPartFields : private QV_MapFPart {
 public:
  FactoryPartFields() = delete;

  static constexpr auto kCellName = &FactoryPartFields::m_cellName;
  static constexpr auto kHint = &FactoryPartFields::m_hint;

  static const char* CellName(const QV_MapFPart& part) { return part.*kCellName; }
};

// Writes `value` and its terminator into `field`; value.size() must be
// below the field's size.
inline void StoreText(char* field, std::string_view value) {
  std::memcpy(field, value.data(), value.size());
  field[value.size()] = '\0';
}

}  // namespace varez::records

#endif  // VAREZ_RECORDS_RECORD_FIELDS_H
