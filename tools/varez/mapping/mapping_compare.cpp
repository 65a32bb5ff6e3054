/*
 * Compares two mappings and describes the differences as lines of text. MappingChanges pairs
 * factory parts by name and cell, FactoryPartChanges pairs their library parts by name, and
 * LibraryPartChanges goes through a table of fields, so each level adds its label to the lines of
 * the level below. Pairing is by key and not by position, so a renamed part shows as one removed
 * and one added.
 */
#include "mapping/mapping_compare.h"

#include "console/printable.h"

namespace varez_tool {
namespace {

// Each row sets exactly one of the two member pointers, text or flag; SameField and FieldValue
// test `text` and otherwise follow `flag`, so a row with neither would dereference null. The name
// is missing because parts are paired by it, and `selected` because Selection compares it for the
// whole factory part.
const LibraryField kLibraryFields[] = {
    {"subseries", &LibraryPartData::subseries, nullptr},
    {"user", nullptr, &LibraryPartData::user},
    {"obsolete", nullptr, &LibraryPartData::obsolete},
    {"generic path", &LibraryPartData::generic_path, nullptr},
    {"path", &LibraryPartData::path, nullptr},
    {"vendor", &LibraryPartData::vendor_code, nullptr},
};

std::string FactoryPartSummary(const char* sign, const FactoryPartData& part) {
  return std::string(sign) + " factory part " + FactoryLabel(part.name, part.cell) + " (" +
         Counted(part.library_parts.size(), "library part") + ")";
}

}  // namespace

FactoryKey KeyOf(const FactoryPartData& part) { return {part.name, part.cell}; }

// The pointers lead into `data`, which must outlive the index and keep its vector unchanged.
// emplace does not overwrite, so of several parts with one key the first is found.
std::map<FactoryKey, const FactoryPartData*> IndexFactoryParts(const MappingData& data) {
  std::map<FactoryKey, const FactoryPartData*> index;
  for (const FactoryPartData& part : data.factory_parts) index.emplace(KeyOf(part), &part);
  return index;
}

std::map<std::string, const LibraryPartData*> IndexLibraryParts(const FactoryPartData& part) {
  std::map<std::string, const LibraryPartData*> index;
  for (const LibraryPartData& library_part : part.library_parts) {
    index.emplace(library_part.name, &library_part);
  }
  return index;
}

std::span<const LibraryField> LibraryFields() { return kLibraryFields; }

bool SameField(const LibraryField& field, const LibraryPartData& a, const LibraryPartData& b) {
  return field.text != nullptr ? a.*field.text == b.*field.text : a.*field.flag == b.*field.flag;
}

std::string FieldValue(const LibraryField& field, const LibraryPartData& part) {
  if (field.text != nullptr) return Quoted(part.*field.text);
  return part.*field.flag ? "set" : "cleared";
}

// Names come in list order and there may be none or several, so two selected parts that swap
// places also count as a changed selection.
std::vector<std::string> Selection(const FactoryPartData& part) {
  std::vector<std::string> names;
  for (const LibraryPartData& library_part : part.library_parts) {
    if (library_part.selected) names.push_back(library_part.name);
  }
  return names;
}

std::string DescribeSelection(const std::vector<std::string>& names) {
  std::string described;
  for (const std::string& name : names) described += (described.empty() ? "" : ", ") + Quoted(name);
  return described.empty() ? std::string("nothing") : described;
}

// A flag that goes from false to true gives "user set", and back again "user cleared"; the old
// value is left out because it can only be the opposite.
std::vector<std::string> LibraryPartChanges(const LibraryPartData& before,
                                            const LibraryPartData& after) {
  std::vector<std::string> changes;
  for (const LibraryField& field : LibraryFields()) {
    if (SameField(field, before, after)) continue;
    // A flag says what it became; a text what it was and is.
    changes.push_back(std::string(field.name) + " " +
                      (field.text != nullptr ? FieldValue(field, before) + " -> " : "") +
                      FieldValue(field, after));
  }
  return changes;
}

// Lines come in a fixed order: path, removed and changed library parts as `before` lists them,
// added ones as `after` lists them, then the selection. Library parts that merely change places
// give no line of their own.
std::vector<std::string> FactoryPartChanges(const FactoryPartData& before,
                                            const FactoryPartData& after) {
  std::vector<std::string> changes;
  if (before.path != after.path) {
    changes.push_back("path " + Quoted(before.path) + " -> " + Quoted(after.path));
  }
  const auto in_after = IndexLibraryParts(after);
  const auto in_before = IndexLibraryParts(before);
  for (const LibraryPartData& part : before.library_parts) {
    const auto found = in_after.find(part.name);
    if (found == in_after.end()) {
      changes.push_back("- library part " + Quoted(part.name));
      continue;
    }
    for (const std::string& change : LibraryPartChanges(part, *found->second)) {
      changes.push_back(Quoted(part.name) + ": " + change);
    }
  }
  for (const LibraryPartData& part : after.library_parts) {
    if (in_before.count(part.name) == 0) changes.push_back("+ library part " + Quoted(part.name));
  }
  const std::vector<std::string> was = Selection(before);
  const std::vector<std::string> is = Selection(after);
  // Removing the selected part gives two lines, one for the part and one for the selection, which
  // then may become "nothing".
  if (was != is) {
    changes.push_back("selected " + DescribeSelection(was) + " -> " + DescribeSelection(is));
  }
  return changes;
}

std::vector<std::string> MappingChanges(const MappingData& before, const MappingData& after) {
  std::vector<std::string> lines;
  if (before.version != after.version) {
    lines.push_back("version " + std::to_string(before.version) + " -> " +
                    std::to_string(after.version));
  }
  // Holds positions instead of pointers, because the order check at the end needs them.
  std::map<FactoryKey, std::size_t> in_after;
  for (std::size_t i = 0; i < after.factory_parts.size(); ++i) {
    in_after.emplace(KeyOf(after.factory_parts[i]), i);
  }
  const auto in_before = IndexFactoryParts(before);
  std::vector<std::size_t> order;  // after's positions of the common parts, in before's order
  for (const FactoryPartData& part : before.factory_parts) {
    const auto found = in_after.find(KeyOf(part));
    if (found == in_after.end()) {
      lines.push_back(FactoryPartSummary("-", part));
      continue;
    }
    // Only parts found on both sides enter `order`, so additions and removals alone never look
    // like a reordering.
    order.push_back(found->second);
    const std::string at = FactoryLabel(part.name, part.cell) + ": ";
    for (const std::string& change : FactoryPartChanges(part, after.factory_parts[found->second])) {
      lines.push_back(at + change);
    }
  }
  for (const FactoryPartData& part : after.factory_parts) {
    if (in_before.count(KeyOf(part)) == 0) lines.push_back(FactoryPartSummary("+", part));
  }
  // Common parts in an unchanged order have rising positions. With A, B, C before and C, A, B
  // after, `order` is 1, 2, 0, and the step from 2 to 0 gives the line. With A, X, B, C after, it
  // is 0, 2, 3 and nothing is reported. One line is enough, hence the break.
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (order[i] < order[i - 1]) {
      lines.push_back("the factory parts are in another order");
      break;
    }
  }
  return lines;
}

}  // namespace varez_tool
