// Key bytes in outputs: every key the suite uses, and a check that a text
// (what a program printed, a message) holds none of them, neither as its 32
// hexadecimal digits in either case nor as its 16 raw bytes.
#ifndef VAREZ_TESTS_SUPPORT_SECRETS_H
#define VAREZ_TESTS_SUPPORT_SECRETS_H

#include <string>
#include <vector>

namespace varez_test {

// The 32 hexadecimal digits of every key that a test of the suite puts in a
// key file or a key table (a test that adds a key adds it here).
const std::vector<std::string>& SuiteKeys();

// Adds a test failure, naming `where`, for every key of SuiteKeys() that
// `text` holds.
void ExpectNoKeyBytes(const std::string& where, const std::string& text);

}  // namespace varez_test

#endif  // VAREZ_TESTS_SUPPORT_SECRETS_H
