// A three-way merge of mappings: the changes from a base to "ours" and from
// the same base to "theirs", applied together, unit by unit as
// mapping/mapping_compare.h tells units apart:
//   - a factory part (name and cell name) and its path;
//   - its set of library parts, each library part (by name) and each of its
//     stored fields and flags;
//   - its selection, one decision per factory part: two different
//     selections conflict, the same selection on both sides does not.
// A unit that only one side changed takes that side's value. A conflict is a
// unit that both sides changed differently, or that one side removed and the
// other changed; each is resolved to the side the caller asks for, and the
// merge keeps both resolutions of every factory part a conflict touches, so
// that the two can be shown side by side.
// Order: ours's order, with the parts only theirs holds appended in theirs's
// order (for factory parts and for the library parts of each). Version: the
// larger of ours's and theirs's.
#ifndef VAREZ_TOOL_MAPPING_MAPPING_MERGE_H
#define VAREZ_TOOL_MAPPING_MAPPING_MERGE_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "mapping/mapping_data.h"

namespace varez_tool {

// The side a conflict is resolved to.
enum class MergeSide { kOurs, kTheirs };

// How many units the merge took from each side (a factory part or library
// part added or removed counts once, with whatever it holds).
struct MergeTally {
  std::size_t ours = 0;
  std::size_t theirs = 0;
  // The same change made on both sides.
  std::size_t both = 0;
};

struct MergedFactoryPart {
  // The factory part with its conflicts resolved to ours; absent when that
  // resolution removes it.
  std::optional<FactoryPartData> ours_way;
  // For a factory part that a conflict touches: resolved to theirs.
  std::optional<FactoryPartData> theirs_way;
  bool conflicted = false;

  // The factory part with its conflicts resolved to `side`, or absent.
  const std::optional<FactoryPartData>& Way(MergeSide side) const {
    return conflicted && side == MergeSide::kTheirs ? theirs_way : ours_way;
  }
};

struct MergedMapping {
  // The larger of ours's and theirs's; a write counts it up.
  unsigned version = 0;
  // In the merge's order; each present in at least one resolution.
  std::vector<MergedFactoryPart> factory_parts;
  // One line per conflict, in the merge's order, e.g.
  //   factory part "X" cell "Y": selection: ours "A", theirs "B" (base "C")
  //   factory part "X": library part "L": vendor: ours "K1", theirs "K2" (base "K0")
  //   factory part "X": ours removed it, theirs changed it (path "a" -> "b")
  // A unit that both sides added differently says "(new on both sides)"
  // instead of its base.
  std::vector<std::string> conflicts;
  MergeTally tally;

  // The merged mapping with every conflict resolved to `side`.
  MappingData Resolved(MergeSide side) const;
  // The same, its factory parts moved out: afterwards factory_parts is
  // empty (the conflicts and the tally stay).
  MappingData TakeResolved(MergeSide side);
};

MergedMapping MergeMappings(const MappingData& base, const MappingData& ours,
                            const MappingData& theirs);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_MAPPING_MAPPING_MERGE_H
