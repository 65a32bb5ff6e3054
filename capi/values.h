// The checks of what a host passes to the C interface, how messages name it,
// and the buffers that hand it on to the classes. Each check throws the
// Refusal of the value it refuses.
#ifndef VAREZ_CAPI_VALUES_H
#define VAREZ_CAPI_VALUES_H

#include <cstddef>
#include <cstring>
#include <string>

#include "varez/map_part.h"
#include "varez/varez_c.h"

namespace varez::capi {

// A handle or pointer that must not be null; `what` names it in the message
// ("the document", "quoted").
void RequireNonNull(const void* pointer, const char* what);

// A path to open (not a field: no bound but the system's).
const char* RequirePath(const char* path);

// A value of a field that holds at most `max` bytes (VAREZ_NAME_MAX,
// VAREZ_PATH_MAX): VAREZ_ERR_TOO_LONG when longer, VAREZ_ERR_BAD_VALUE with a
// control byte other than tab. A null value is "" (OptionalField) or
// VAREZ_ERR_INVALID_ARGUMENT (RequiredField). Returns the value to use.
const char* OptionalField(const char* value, std::size_t max, const char* what);
const char* RequiredField(const char* value, std::size_t max, const char* what);

// "\"R1\"", or "\"R1\" cell \"SMD\"" with a cell name: a factory part as
// messages name it.
std::string FactoryLabel(const char* name, const char* cell);
std::string Quoted(const char* text);

// A checked value in a buffer of a field's size, for the classes' setters
// and lookups, which take char*.
template <std::size_t Size>
class FieldText {
 public:
  explicit FieldText(const char* value) { std::strncpy(text_, value, Size - 1); }
  char* get() { return text_; }

 private:
  char text_[Size] = {};
};
using NameText = FieldText<QV_MAP_NAME_SIZE>;
using PathText = FieldText<QV_MAP_PATH_SIZE>;

}  // namespace varez::capi

#endif  // VAREZ_CAPI_VALUES_H
