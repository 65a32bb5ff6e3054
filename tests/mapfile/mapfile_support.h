// Helpers of the mapping file tests, on top of the shared test helpers:
// documents built from plain values and freed completely, snapshots of what a
// document holds, and the test key.
#ifndef VAREZ_TESTS_MAPFILE_SUPPORT_H
#define VAREZ_TESTS_MAPFILE_SUPPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "documents.h"
#include "test_support.h"
#include "varez/document.h"

namespace mapfile_test {

using varez_test::Chars;
using varez_test::HaveOpenssl;
using varez_test::OpensslCheckRecord;
using varez_test::OpensslDecrypt;
using varez_test::ReadBytes;
using varez_test::TempDir;
using varez_test::ToHex;
using varez_test::WriteBytes;

using varez_test::DestroyContents;
using varez_test::FactoryValues;
using varez_test::LibPartValues;
using varez_test::OwnedDocument;
using varez_test::Snapshot;

// The test key: a key file in `dir` that names the shared kKeyHex
// "mapfile-test", configured for the process with varez::UseKeyFile; the
// configuration is cleared again at the end.
class TestKey {
 public:
  explicit TestKey(const TempDir& dir);
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  ~TestKey();
  static const char* Hex() { return varez_test::kKeyHex; }
};

}  // namespace mapfile_test

#endif  // VAREZ_TESTS_MAPFILE_SUPPORT_H
