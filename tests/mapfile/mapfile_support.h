// Helpers of the mapping file tests, on top of the shared test helpers:
// documents built from plain values and freed completely, snapshots of what a
// document holds, and the test key.
#ifndef VAREZ_TESTS_MAPFILE_SUPPORT_H
#define VAREZ_TESTS_MAPFILE_SUPPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "test_support.h"
#include "varez/document.h"

namespace mapfile_test {

using varez_test::Chars;
using varez_test::HaveOpenssl;
using varez_test::ReadBytes;
using varez_test::TempDir;
using varez_test::ToHex;
using varez_test::WriteBytes;

// Every field of a library part that a test compares.
struct LibPartValues {
  std::string name;
  std::string subseries;
  bool select = false;
  bool user = false;
  bool obsolete = false;
  std::string generic_path;
  std::string path;
  std::string vendor_code;

  bool operator==(const LibPartValues& other) const;
};

struct FactoryValues {
  std::string name;
  std::string cell_name;
  std::string path;
  std::string hint;
  bool support_alternate = false;
  std::vector<LibPartValues> parts;

  bool operator==(const FactoryValues& other) const;
};

void PrintTo(const LibPartValues& part, std::ostream* out);
void PrintTo(const FactoryValues& factory, std::ostream* out);

// A document that owns everything in it: its destructor destroys the
// library parts of every list, the factory parts that are only in the
// factory-part list, and then clears the document.
class OwnedDocument {
 public:
  OwnedDocument() = default;
  OwnedDocument(const OwnedDocument&) = delete;
  OwnedDocument& operator=(const OwnedDocument&) = delete;
  ~OwnedDocument();

  VAREZ& operator*() { return document_; }
  VAREZ* operator->() { return &document_; }

  // Inserts a factory part with its library parts; returns the record.
  QV_MapFPart* Add(const FactoryValues& factory);

 private:
  VAREZ document_;
};

// Frees what OwnedDocument's destructor frees, leaving an empty document.
void DestroyContents(VAREZ& document);

// The factory parts of the document's factory-part list, in its order, each
// with the library parts of its list in the dictionary (none when there is
// no list).
std::vector<FactoryValues> Snapshot(VAREZ& document);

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
