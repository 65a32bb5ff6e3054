// Bounded string functions. A null string reads as the empty string.
#include <cstring>

#include "platform/system.h"
#include "varez/outside/rirarav.h"

namespace {
const char* text_or_empty(const char* s) { return s != nullptr ? s : ""; }
}  // namespace

int QV_strcpy(char* dst, unsigned size, char* src) {
  const char* from = text_or_empty(src);
  if (dst == nullptr || size == 0) return *from != '\0' ? 1 : 0;
  // Records copy many empty texts (a new record's empty fields).
  if (*from == '\0') {
    *dst = '\0';
    return 0;
  }
  // Only the part that can fit is measured: a long source is not scanned to
  // its end.
  const std::size_t length = strnlen(from, size);
  const std::size_t kept = length < size ? length : size - 1;
  std::memmove(dst, from, kept);
  dst[kept] = '\0';
  return kept < length ? 1 : 0;
}

int QV_strcmp(char* a, char* b) { return std::strcmp(text_or_empty(a), text_or_empty(b)); }

unsigned QV_strlen(char* s) { return static_cast<unsigned>(std::strlen(text_or_empty(s))); }

char* QV_memset(char* dst, int value, unsigned count) {
  if (dst == nullptr) return dst;
  return static_cast<char*>(std::memset(dst, value, count));
}

void QV_FixPathDelimiters(char* path) {
  if (path == nullptr) return;
  const char foreign = varez::platform::kForeignPathDelimiter;
  const char native = varez::platform::kNativePathDelimiter;
  for (char* p = std::strchr(path, foreign); p != nullptr; p = std::strchr(p + 1, foreign)) {
    *p = native;
  }
}
