/* The checks of the C hosts of the tests: each failed check is printed on
 * standard error with its place and the label of the part being checked, and
 * counted in `failures`. For C99 programs, one translation unit each. */
#ifndef VAREZ_TESTS_CAPI_C_CHECKS_H
#define VAREZ_TESTS_CAPI_C_CHECKS_H

#include <stdio.h>
#include <string.h>

#include "varez/varez_c.h"

static int failures;
static const char* current_test = "";

#define CHECK(condition)                                                                 \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      fprintf(stderr, "%s:%d: [%s] %s\n", __FILE__, __LINE__, current_test, #condition); \
      ++failures;                                                                        \
    }                                                                                    \
  } while (0)

/* A call's status, with the names and the last error when it is not the one
 * expected. */
#define CHECK_STATUS(call, expected)                                                             \
  do {                                                                                           \
    varez_status got_ = (call);                                                                  \
    if (got_ != (expected)) {                                                                    \
      fprintf(stderr, "%s:%d: [%s] %s gave %s, not %s (%s)\n", __FILE__, __LINE__, current_test, \
              #call, varez_status_name(got_), varez_status_name(expected), varez_last_error());  \
      ++failures;                                                                                \
    }                                                                                            \
  } while (0)

#define CHECK_STR(actual, expected) CHECK((actual) != NULL && strcmp((actual), (expected)) == 0)
#define CHECK_HAS(text, part) CHECK((text) != NULL && strstr((text), (part)) != NULL)

#endif /* VAREZ_TESTS_CAPI_C_CHECKS_H */
