// The boundary of the C interface: what each kind of exception of a body
// becomes, and that its reason is the calling thread's last error.
#include "capi/boundary.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace capi_test {
namespace {

using varez::capi::Guarded;

TEST(CapiBoundary, EachExceptionBecomesItsStatusWithItsReason) {
  struct Case {
    const char* what;
    void (*body)();
    varez_status status;
    std::string last_error;
  };
  const Case cases[] = {
      {"nothing", [] {}, VAREZ_OK, ""},
      {"bad_alloc", [] { throw std::bad_alloc(); }, VAREZ_ERR_NO_MEMORY, "out of memory"},
      {"length_error", [] { throw std::length_error("basic_string::_M_create"); },
       VAREZ_ERR_NO_MEMORY, "out of memory"},
      {"runtime_error", [] { throw std::runtime_error("a fault"); }, VAREZ_ERR_INTERNAL, "a fault"},
      {"an int", [] { throw 7; }, VAREZ_ERR_INTERNAL, "an exception of an unknown type"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Guarded(nullptr, c.body), c.status) << c.what;
    if (c.status != VAREZ_OK) {
      EXPECT_EQ(varez_last_error(), c.last_error) << c.what;
    }
  }
}

}  // namespace
}  // namespace capi_test
