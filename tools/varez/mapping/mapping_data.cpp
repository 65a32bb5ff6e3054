#include "mapping/mapping_data.h"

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
