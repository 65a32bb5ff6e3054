// The bodies that children of the tests may run, by role.
#include <map>
#include <string>

#include "child_process.h"

namespace varez_test {
namespace {

std::map<std::string, ChildBody>& Bodies() {
  static std::map<std::string, ChildBody> bodies;
  return bodies;
}

}  // namespace

ChildRegistration::ChildRegistration(const char* role, ChildBody body) { Bodies()[role] = body; }

ChildBody FindChildBody(const std::string& role) {
  const auto found = Bodies().find(role);
  return found == Bodies().end() ? nullptr : found->second;
}

}  // namespace varez_test
