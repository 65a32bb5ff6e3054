#include "mapping/part_lookup.h"

#include <vector>

#include "console/failure.h"
#include "console/near_names.h"
#include "console/printable.h"

namespace varez_tool {
namespace {

const char kUnchanged[] = "; nothing was changed";

}  // namespace

FactoryEntry RequireFactoryPart(VAREZ& document, const std::string& path, const std::string& name,
                                const std::string& cell) {
  const FactoryEntry entry = FindFactoryPart(document, name, cell);
  if (entry.part != nullptr) return entry;
  const std::string label = FactoryLabel(name, cell);
  std::vector<std::string> cells;
  std::vector<std::string> names;
  std::vector<std::string> labels;
  for (const FactoryEntry& other : FactoryParts(document)) {
    const std::string other_name = NameOf(*other.part);
    if (other_name == name) cells.push_back(Quoted(CellOf(*other.part)));
    names.push_back(other_name);
    labels.push_back(FactoryLabel(other_name, CellOf(*other.part)));
  }
  if (!cells.empty()) {
    throw FileFailure(path, "no factory part " + label +
                                "; factory parts of that name have the cells " + Joined(cells) +
                                " (give --cell)" + kUnchanged);
  }
  std::vector<std::string> near;
  for (const std::string& near_name : NearNames(name, names)) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == near_name) near.push_back(labels[i]);
    }
  }
  throw FileFailure(path, "no factory part " + label +
                              (near.empty() ? std::string() : "; near names: " + Joined(near)) +
                              kUnchanged);
}

QV_MapLibPart* RequireLibraryPart(const FactoryEntry& entry, const std::string& path,
                                  const std::string& name) {
  std::string probe = name;
  if (probe.size() < QV_MAP_NAME_SIZE) {
    if (QV_MapLibPart* part = entry.parts->Find(probe.data())) return part;
  }
  std::vector<std::string> names;
  for (QV_MapLibPart* part : LibraryParts(*entry.parts)) names.push_back(NameOf(*part));
  std::vector<std::string> near;
  for (const std::string& near_name : NearNames(name, names)) near.push_back(Quoted(near_name));
  throw FileFailure(path, "factory part " + FactoryLabel(NameOf(*entry.part), CellOf(*entry.part)) +
                              " has no library part " + Quoted(name) +
                              (near.empty() ? std::string() : "; near names: " + Joined(near)) +
                              kUnchanged);
}

void RequireFieldValue(const std::string& value, unsigned size, const std::string& what) {
  if (value.size() >= size) {
    throw UsageFailure(what + " is longer than " + std::to_string(size - 1) +
                       " bytes, which a mapping file cannot carry");
  }
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      throw UsageFailure(what + " holds a control character, which a mapping file cannot carry");
    }
  }
}

}  // namespace varez_tool
