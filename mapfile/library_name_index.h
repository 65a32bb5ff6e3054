// Whether a library list already holds a part of a given name, during one
// read. Short lists are asked directly; a list that grows long gets a set of
// its names, so that a factory part with many library parts does not make
// reading quadratic.
#ifndef VAREZ_MAPFILE_LIBRARY_NAME_INDEX_H
#define VAREZ_MAPFILE_LIBRARY_NAME_INDEX_H

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"

namespace varez::mapfile {

class LibraryNameIndex {
 public:
  // Whether `list` holds a part equal to `part` (same name). `name` is that
  // part's name as the list compares it.
  bool Contains(QV_MapLibList& list, QV_MapLibPart& part,
                const std::string& name);
  // To be called after each part added to `list` while the index is in use.
  void Added(QV_MapLibList& list, const std::string& name);

 private:
  using NameSet = std::unordered_set<std::string>;

  // Lists shorter than this are walked; a walk of a few parts is cheaper
  // than hashing.
  static constexpr unsigned kIndexFrom = 16;

  NameSet& BuildIndex(QV_MapLibList& list);

  std::unordered_map<const QV_MapLibList*, NameSet> names_;
};

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_LIBRARY_NAME_INDEX_H
