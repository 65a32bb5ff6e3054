/*
 * Answers whether a name is taken either by asking the list itself or from a set of names, built
 * when a list of sixteen or more parts is first asked about. Once a list has its set, each
 * insertion must be followed by Added, or a later repeat would be missed.
 */
#include "mapfile/library_name_index.h"

#include "varez/map_part.h"
#include "varez/outside/vorridezo.h"

namespace varez::mapfile {

bool LibraryNameIndex::Contains(QV_MapLibList& list, QV_MapLibPart& part,
                                const std::string& name) {
  if (names_.empty() && list.entries() < kIndexFrom) {
    return list.contains(&part) != 0;
  }
  auto found = names_.find(&list);
  if (found != names_.end()) return found->second.count(name) != 0;
  if (list.entries() < kIndexFrom) return list.contains(&part) != 0;
  return BuildIndex(list).count(name) != 0;
}

void LibraryNameIndex::Added(QV_MapLibList& list, const std::string& name) {
  if (names_.empty()) return;
  auto found = names_.find(&list);
  // A list without a set needs nothing here: BuildIndex collects its parts later.
  if (found != names_.end()) found->second.insert(name);
}

LibraryNameIndex::NameSet& LibraryNameIndex::BuildIndex(QV_MapLibList& list) {
  NameSet& names = names_[&list];
  names.reserve(list.entries() * 2);
  char name[QV_MAP_NAME_SIZE];
  QVS_List_Iterator walk(list);
  while (QVS_Obj* element = walk()) {
    static_cast<QV_MapLibPart*>(element)->GetName(name);
    names.insert(name);
  }
  return names;
}

}  // namespace varez::mapfile
