// Documents and records as tests see them: snapshots of every field of the
// records (comparable, printable), and documents built from such values that
// free everything in them. Only the public interface is used.
#ifndef VAREZ_TESTS_SUPPORT_DOCUMENTS_H
#define VAREZ_TESTS_SUPPORT_DOCUMENTS_H

#include <ostream>
#include <string>
#include <vector>

#include "varez/document.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_part.h"

namespace varez_test {

// Every field of a library part that a test compares.
struct LibPartValues {
  std::string name = {};
  std::string subseries = {};
  bool select = false;
  bool user = false;
  bool obsolete = false;
  std::string generic_path = {};
  std::string path = {};
  std::string vendor_code = {};
  // Not carried by mapping files: a reader leaves them empty and null.
  std::string series_name = {};
  const void* series = nullptr;

  bool operator==(const LibPartValues& other) const;
};

struct FactoryValues {
  std::string name = {};
  std::string cell_name = {};
  std::string path = {};
  std::string hint = {};
  bool support_alternate = false;
  std::vector<LibPartValues> parts;

  bool operator==(const FactoryValues& other) const;
};

void PrintTo(const LibPartValues& part, std::ostream* out);
void PrintTo(const FactoryValues& factory, std::ostream* out);

// Every field of one record (a factory part's without its library parts).
LibPartValues ValuesOf(QV_MapLibPart& part);
FactoryValues ValuesOf(QV_MapFPart& part);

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

}  // namespace varez_test

#endif  // VAREZ_TESTS_SUPPORT_DOCUMENTS_H
