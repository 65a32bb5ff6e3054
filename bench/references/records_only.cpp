/*
 * Makes a document's records from generated values, in their order. Each factory part is inserted
 * with its list first, and the library parts are then added through the list pointer.
 */
#include "bench/references/records_only.h"

namespace varez_bench {
namespace {

char* Text(const std::string& text) { return const_cast<char*>(text.c_str()); }

const std::string kNoSeries = "NoSeries";
const std::string kEmpty;

}  // namespace

void BuildRecords(VAREZ& document, unsigned version,
                  const std::vector<GeneratedFactoryPart>& factory_parts) {
  document.SetVersion(version);
  for (const GeneratedFactoryPart& fp : factory_parts) {
    auto* factoryPart = new QV_MapFPart(Text(fp.name), Text(fp.cell), Text(kEmpty), false);
    factoryPart->SetPath(Text(fp.path));
    // A repeated name and cell name gets the earlier list back, so both factory parts share it.
    QV_MapLibList* list = document.GetPartLibList(Text(fp.name), Text(fp.cell));
    if (list == nullptr) list = new QV_MapLibList();
    document.Insert(factoryPart, list);
    for (const GeneratedLibPart& lp : fp.parts) {
      auto* part = new QV_MapLibPart(Text(lp.name), Text(kEmpty), true, Text(kEmpty), false, false);
      document.SetMappingExist(true);
      // The first part of a name wins: a repeated one is freed before its fields are set, though
      // it has already marked the mapping as existing.
      if (list->contains(part)) {
        delete part;
        continue;
      }
      list->Insert(part);
      part->SetSelect(lp.select);
      part->SetIsUser(lp.user);
      part->SetIsObsolite(lp.obsolete);
      part->SetSubSeriesName(Text(lp.subseries.empty() ? kNoSeries : lp.subseries));
      part->SetGenericPath(Text(lp.generic_path));
      part->SetPath(Text(lp.path));
      part->SetVendorCode(Text(lp.vendor));
    }
  }
}

}  // namespace varez_bench
