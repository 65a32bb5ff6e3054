/*
 * Copies a live mapping document into plain values and builds document records back from such
 * values. Snapshot walks the factory parts and, within each, the library parts, reading every text
 * and flag through the records' getters. FillDocument goes the other way, making heap records with
 * NewLibraryPart and giving them to the document. LoadMappingData joins a file load to a snapshot.
 */
#include "mapping/mapping_data.h"

#include <utility>

#include "mapping/mapping.h"

namespace varez_tool {
namespace {

LibraryPartData SnapshotPart(QV_MapLibPart& part) {
  LibraryPartData data;
  data.name = NameOf(part);
  data.subseries = part.GetSubSeriesName();
  data.selected = part.GetSelect();
  data.user = part.GetIsUser();
  data.obsolete = part.GetIsObsolite();
  data.generic_path = part.GetGenericPath();
  data.path = PathOf(part);
  data.vendor_code = part.GetVendorCode();
  return data;
}

}  // namespace

MappingData Snapshot(VAREZ& document) {
  MappingData data;
  data.version = document.GetVersion();
  for (const FactoryEntry& entry : FactoryParts(document)) {
    FactoryPartData factory;
    factory.name = NameOf(*entry.part);
    factory.cell = CellOf(*entry.part);
    factory.path = PathOf(*entry.part);
    for (QV_MapLibPart* part : LibraryParts(*entry.parts)) {
      factory.library_parts.push_back(SnapshotPart(*part));
    }
    data.factory_parts.push_back(factory);
  }
  return data;
}

MappingData LoadMappingData(const std::string& path, LoadPurpose purpose, LoadedMapping* loaded) {
  OwnedDocument document;
  LoadedMapping found = LoadMapping(path, document.get(), purpose);
  // Reached only when the load succeeded: if LoadMapping throws, `*loaded` keeps what it held.
  if (loaded != nullptr) *loaded = std::move(found);
  return Snapshot(document.get());
}

void FillDocument(const MappingData& data, VAREZ& document) {
  document.SetVersion(data.version);
  for (const FactoryPartData& factory : data.factory_parts) {
    // `data` is const, so these copies supply the writable buffers that data() gives only on a
    // non-const string.
    std::string name = factory.name;
    std::string cell = factory.cell;
    std::string path = factory.path;
    auto* list = new QV_MapLibList();
    // Insertion follows the vector, which is what keeps the list order of a snapshot when it is
    // turned back into records.
    for (const LibraryPartData& part : factory.library_parts) list->Insert(NewLibraryPart(part));
    document.Insert(new QV_MapFPart(name.data(), cell.data(), path.data(), false), list);
  }
}

QV_MapLibPart* NewLibraryPart(const LibraryPartData& data) {
  std::string name = data.name;
  std::string path = data.path;
  std::string subseries = data.subseries;
  std::string generic_path = data.generic_path;
  std::string vendor_code = data.vendor_code;
  auto* part = new QV_MapLibPart(name.data(), path.data(), data.selected, subseries.data(),
                                 data.user, data.obsolete);
  part->SetGenericPath(generic_path.data());
  part->SetVendorCode(vendor_code.data());
  return part;
}

}  // namespace varez_tool
