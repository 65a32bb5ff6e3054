// The system functions on POSIX: the environment holds bytes, taken as UTF-8.
#include <cstdlib>
#include <ctime>

#include "platform/system.h"

namespace varez::platform {

const char kNativePathDelimiter = '/';
const char kForeignPathDelimiter = '\\';

bool LocalTime(std::time_t when, std::tm* out) { return localtime_r(&when, out) != nullptr; }

bool GetEnvironment(const char* name, std::string* value) {
  value->clear();
  const char* found = std::getenv(name);
  if (found == nullptr) return false;
  value->assign(found);
  return true;
}

}  // namespace varez::platform
