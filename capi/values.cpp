#include "capi/values.h"

#include <cstdio>
#include <cstring>

#include "capi/boundary.h"

namespace varez::capi {

void RequireNonNull(const void* pointer, const char* what) {
  if (pointer == nullptr)
    Refuse(VAREZ_ERR_INVALID_ARGUMENT, std::string(what) + " is a null pointer");
}

const char* RequirePath(const char* path) {
  RequireNonNull(path, "the path");
  if (*path == '\0') Refuse(VAREZ_ERR_INVALID_ARGUMENT, "the path is empty");
  return path;
}

const char* OptionalField(const char* value, std::size_t max, const char* what) {
  if (value == nullptr) return "";
  const std::size_t length = std::strlen(value);
  if (length > max) {
    Refuse(VAREZ_ERR_TOO_LONG, std::string(what) + " is longer than " + std::to_string(max) +
                                   " bytes, which a mapping file cannot carry (it has " +
                                   std::to_string(length) + ")");
  }
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
      char shown[8];
      std::snprintf(shown, sizeof(shown), "0x%02x", byte);
      Refuse(VAREZ_ERR_BAD_VALUE, std::string(what) + " holds control byte " + shown +
                                      ", which a mapping file cannot carry");
    }
  }
  return value;
}

const char* RequiredField(const char* value, std::size_t max, const char* what) {
  RequireNonNull(value, what);
  return OptionalField(value, max, what);
}

std::string Quoted(const char* text) { return "\"" + std::string(text) + "\""; }

std::string FactoryLabel(const char* name, const char* cell) {
  if (*cell == '\0') return Quoted(name);
  return Quoted(name) + " cell " + Quoted(cell);
}

}  // namespace varez::capi
