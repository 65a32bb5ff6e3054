// Time functions over the C runtime.
#include <cstring>
#include <ctime>

#include "platform/system.h"
#include "varez/outside/rirarav.h"

long QV_time(long* t) {
  long now = static_cast<long>(std::time(nullptr));
  if (t != nullptr) *t = now;
  return now;
}

// Returns 0 or -1. When the conversion fails, *out is zeroed, so the caller never sees a
// half-filled time.
int QV_localtime(struct tm* out, const long* t) {
  if (out == nullptr || t == nullptr) return -1;
  std::time_t when = static_cast<std::time_t>(*t);
  const bool ok = varez::platform::LocalTime(when, out);
  if (!ok) std::memset(out, 0, sizeof *out);
  return ok ? 0 : -1;
}

unsigned QV_strftime(char* buf, unsigned size, const char* format, const struct tm* tm) {
  if (buf == nullptr || size == 0 || format == nullptr || tm == nullptr) return 0;
  // strftime gives 0 when the text and its terminator do not fit, and the contents of `buf` are
  // then unspecified.
  return static_cast<unsigned>(std::strftime(buf, size, format, tm));
}
