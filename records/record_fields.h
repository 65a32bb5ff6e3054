// The fixed text fields of records, reached directly by code of this library
// that fills records it made itself (the mapping file reader). A value
// written straight into a field, terminated, leaves the record as the
// field's setter would (the constructors zero-fill every field and the
// setters copy up to the terminator), without copying the value twice.
//
// Only for records of exactly these classes that the caller made: a host's
// subclass may keep its text elsewhere. The caller makes sure the value fits
// (shorter than the field).
#ifndef VAREZ_RECORDS_RECORD_FIELDS_H
#define VAREZ_RECORDS_RECORD_FIELDS_H

#include <cstring>
#include <string_view>

#include "varez/map_fpart.h"
#include "varez/map_lib_part.h"

namespace varez::records {

// Reaches the protected fields through pointers to members formed in a
// derived class; never instantiated.
class RecordFields : private QV_MapLibPart {
 public:
  RecordFields() = delete;

  static char* Name(QV_MapPart& part) { return part.*(&RecordFields::m_name); }
  static const char* Name(const QV_MapPart& part) { return part.*(&RecordFields::m_name); }
  static char* Path(QV_MapPart& part) { return part.*(&RecordFields::m_path); }
  static char* GenericPath(QV_MapLibPart& part) { return part.*(&RecordFields::m_genericPath); }
  static char* SubSeriesName(QV_MapLibPart& part) { return part.*(&RecordFields::m_subSeriesName); }
  static char* VendorCode(QV_MapLibPart& part) { return part.*(&RecordFields::m_vendorCode); }
};

class FactoryPartFields : private QV_MapFPart {
 public:
  FactoryPartFields() = delete;

  static const char* CellName(const QV_MapFPart& part) {
    return part.*(&FactoryPartFields::m_cellName);
  }
};

// Writes `value` and its terminator into `field`; value.size() must be
// below the field's size.
inline void StoreText(char* field, std::string_view value) {
  std::memcpy(field, value.data(), value.size());
  field[value.size()] = '\0';
}

}  // namespace varez::records

#endif  // VAREZ_RECORDS_RECORD_FIELDS_H
