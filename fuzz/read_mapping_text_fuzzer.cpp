// Fuzzes the mapping file reader over text in memory, and checks that what
// it read survives the writer: formatting the document, reading that text
// and formatting again gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "mapfile/document_access.h"
#include "mapfile/quote_check.h"
#include "mapfile/writer.h"
#include "varez/diagnostics.h"
#include "varez/document.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"

namespace {

// Nothing in a document frees library parts, or factory parts that a
// repeated block left only in the list: free them here, then the rest.
void DestroyAll(VAREZ& document) {
  using varez::detail::DocumentAccess;
  QVS_Dictionary& dictionary = DocumentAccess::Dictionary(document);
  std::set<QVS_Obj*> keys, lists, parts, orphans;
  QVS_Dictionary_Iterator entries(dictionary);
  while (QVS_Obj* key = entries()) {
    keys.insert(key);
    if (QVS_Obj* list = entries.value()) lists.insert(list);
  }
  QVS_List_Iterator order(DocumentAccess::FactoryList(document));
  while (QVS_Obj* key = order()) {
    if (!keys.count(key)) orphans.insert(key);
  }
  for (QVS_Obj* list : lists) {
    QVS_List_Iterator walk(*static_cast<QV_MapLibList*>(list));
    while (QVS_Obj* part = walk()) parts.insert(part);
  }
  for (QVS_Obj* part : parts) delete part;
  for (QVS_Obj* orphan : orphans) delete orphan;
  DocumentAccess::FactoryList(document).clear();
  document.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  varez::mapfile::CheckQuotesInText(std::string_view(text, size));

  VAREZ first;
  varez::ReadReport report;
  const EQV_RM_RetVal result = varez::ReadMappingText(first, text, size, &report);
  if ((result == EQV_RM_Success) != (report.line == 0) ||
      (result != EQV_RM_Success && report.reason.empty())) {
    std::abort();
  }

  std::string written;
  // Only a complete read leaves every factory part with library parts, as
  // the writer's text reads back; a value with a carriage return is refused.
  if (result == EQV_RM_Success &&
      varez::mapfile::FormatMappingText(first, first.GetVersion(), written)) {
    VAREZ second;
    if (varez::ReadMappingText(second, written.data(), written.size(), nullptr) != EQV_RM_Success) {
      std::abort();
    }
    std::string again;
    if (!varez::mapfile::FormatMappingText(second, second.GetVersion(), again) ||
        again != written) {
      std::abort();
    }
    DestroyAll(second);
  }
  DestroyAll(first);
  return 0;
}
