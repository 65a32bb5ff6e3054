// A mapping document's contents as plain values, for comparing and merging
// mappings (varez diff, varez merge) and for making records. Only what a
// mapping file stores is here (a factory part's hint and support-alternate
// flag, and a library part's series, are not written to files).
#ifndef VAREZ_TOOL_MAPPING_MAPPING_DATA_H
#define VAREZ_TOOL_MAPPING_MAPPING_DATA_H

#include <string>
#include <vector>

#include "mapping/mapping.h"
#include "varez/document.h"

namespace varez_tool {

struct LibraryPartData {
  std::string name;
  std::string subseries;
  bool selected = false;
  bool user = false;
  bool obsolete = false;
  std::string generic_path;
  std::string path;
  std::string vendor_code;
};

struct FactoryPartData {
  std::string name;
  std::string cell;
  std::string path;
  std::vector<LibraryPartData> library_parts;
};

struct MappingData {
  unsigned version = 0;
  std::vector<FactoryPartData> factory_parts;
};

// Every factory part once, in file order, with its library parts in list
// order; `selected` is each part's own select flag.
MappingData Snapshot(VAREZ& document);

// The mapping file at `path` read as LoadMapping reads it for `purpose`,
// as plain values; the document is let go before this returns. What the
// load found is left in `*loaded` when it is not null. Throws the load's
// Failure.
MappingData LoadMappingData(const std::string& path, LoadPurpose purpose,
                            LoadedMapping* loaded = nullptr);

// Fills the empty `document` with new records holding `data` (its version
// too), in the order of `data`; the document owns them (OwnedDocument
// frees them).
void FillDocument(const MappingData& data, VAREZ& document);

// A new library part on the heap with the values of `data` (its series
// none); the caller, or the list it is put in, owns it.
QV_MapLibPart* NewLibraryPart(const LibraryPartData& data);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_MAPPING_MAPPING_DATA_H
