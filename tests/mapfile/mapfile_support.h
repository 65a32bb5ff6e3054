// Shared helpers of the mapping file tests: documents built from plain
// values and freed completely, snapshots of what a document holds, temporary
// directories, files and keys.
#ifndef VAREZ_TESTS_MAPFILE_SUPPORT_H
#define VAREZ_TESTS_MAPFILE_SUPPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "varez/document.h"

namespace mapfile_test {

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

// A fresh directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  // path()/name
  std::string File(const std::string& name) const;
  // The names of the directory's entries, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// A writable copy of a string for the char* interfaces.
std::vector<char> Chars(const std::string& text);

// The test key: a key file in `dir` that names it, configured for the
// process with varez::UseKeyFile; the configuration is cleared again at the
// end.
class TestKey {
 public:
  explicit TestKey(const TempDir& dir);
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  ~TestKey();
  static const char* Hex() { return "000102030405060708090a0b0c0d0e0f"; }
};

}  // namespace mapfile_test

#endif  // VAREZ_TESTS_MAPFILE_SUPPORT_H
