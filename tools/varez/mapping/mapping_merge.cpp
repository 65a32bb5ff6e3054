#include "mapping/mapping_merge.h"

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>
#include <utility>

#include "console/printable.h"
#include "mapping/mapping_compare.h"

namespace varez_tool {
namespace {

// Where the merged value of a unit comes from.
enum class Source { kNeither, kOurs, kTheirs, kBoth, kConflict };

// The three-way rule, from the equalities of the three values; without a
// base (a unit both sides added), any difference is a conflict.
Source Weigh(bool has_base, bool base_is_ours, bool base_is_theirs, bool ours_is_theirs) {
  if (ours_is_theirs) return has_base && base_is_ours ? Source::kNeither : Source::kBoth;
  if (has_base && base_is_ours) return Source::kTheirs;
  if (has_base && base_is_theirs) return Source::kOurs;
  return Source::kConflict;
}

template <class T>
Source Weigh(const T* base, const T& ours, const T& theirs) {
  return Weigh(base != nullptr, base != nullptr && *base == ours,
               base != nullptr && *base == theirs, ours == theirs);
}

// The part that `index` holds under `key`, or null.
template <class Index>
typename Index::mapped_type Find(const Index& index, const typename Index::key_type& key) {
  const auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

// The changes of a library part, its select flag among them: a removal on
// the other side conflicts with any of them.
std::vector<std::string> AllChanges(const LibraryPartData& before, const LibraryPartData& after) {
  std::vector<std::string> changes = LibraryPartChanges(before, after);
  if (before.selected != after.selected)
    changes.push_back(after.selected ? "selected" : "deselected");
  return changes;
}

// Where a unit lies, for the line of a conflict (made only for one).
struct Place {
  const FactoryPartData& factory;
  // Null for the factory part's own units.
  const std::string* library_part = nullptr;

  std::string Text() const {
    std::string text = "factory part " + FactoryLabel(factory.name, factory.cell);
    if (library_part != nullptr) text += ": library part " + Quoted(*library_part);
    return text;
  }
};

// "ours O, theirs T (base B)"; without a base, "(new on both sides)".
std::string Versus(const std::string& ours, const std::string& theirs,
                   const std::optional<std::string>& base) {
  return "ours " + ours + ", theirs " + theirs +
         (base ? " (base " + *base + ")" : std::string(" (new on both sides)"));
}

// The merge of one factory part, with its conflicts resolved to one side.
// The first pass (the ours resolution) records the conflicts and counts the
// units; a second pass for the theirs resolution is given neither.
class FactoryMerger {
 public:
  FactoryMerger(MergeSide side, std::vector<std::string>* conflicts, MergeTally* tally)
      : side_(side), conflicts_(conflicts), tally_(tally) {}

  // The merged factory part, or none where it is removed; the pointers are
  // null where a mapping does not hold it (never both sides).
  std::optional<FactoryPartData> Merge(const FactoryPartData* base, const FactoryPartData* ours,
                                       const FactoryPartData* theirs) {
    std::optional<FactoryPartData> merged = MergeAny(base, ours, theirs);
    // When the two sides removed all its library parts between them, the
    // factory part goes too: a file keeps no factory part without one.
    if (merged && merged->library_parts.empty()) return std::nullopt;
    return merged;
  }

 private:
  std::optional<FactoryPartData> MergeAny(const FactoryPartData* base, const FactoryPartData* ours,
                                          const FactoryPartData* theirs) {
    const FactoryPartData& any = ours != nullptr ? *ours : *theirs;
    const Place at{any};
    if (ours != nullptr && theirs != nullptr) {
      if (base != nullptr) return MergeBoth(base, *ours, *theirs, at);
      return MergeNew([&] { return MergeBoth(nullptr, *ours, *theirs, at); });
    }
    const MergeSide holder = ours != nullptr ? MergeSide::kOurs : MergeSide::kTheirs;
    if (base == nullptr) {
      Count(holder == MergeSide::kOurs ? Source::kOurs : Source::kTheirs);
      return any;
    }
    const std::vector<std::string> changes = FactoryPartChanges(*base, any);
    if (changes.empty()) {
      // Removed on one side, untouched on the other.
      Count(holder == MergeSide::kOurs ? Source::kTheirs : Source::kOurs);
      return std::nullopt;
    }
    RemovedAndChanged(at, holder, changes);
    if (side_ == holder) return any;
    return std::nullopt;
  }

  FactoryPartData MergeBoth(const FactoryPartData* base, const FactoryPartData& ours,
                            const FactoryPartData& theirs, const Place& at) {
    FactoryPartData merged;
    merged.name = ours.name;
    merged.cell = ours.cell;
    const std::string* base_path = base != nullptr ? &base->path : nullptr;
    const bool takes_theirs = Settle(Weigh(base_path, ours.path, theirs.path), at, "path", [&] {
      return Versus(Quoted(ours.path), Quoted(theirs.path),
                    base_path != nullptr ? std::optional(Quoted(*base_path)) : std::nullopt);
    });
    merged.path = takes_theirs ? theirs.path : ours.path;

    const auto in_base = base != nullptr ? IndexLibraryParts(*base)
                                         : std::map<std::string, const LibraryPartData*>();
    const auto in_ours = IndexLibraryParts(ours);
    const auto in_theirs = IndexLibraryParts(theirs);
    std::vector<const std::string*> names;
    for (const LibraryPartData& part : ours.library_parts) names.push_back(&part.name);
    for (const LibraryPartData& part : theirs.library_parts) {
      if (in_ours.count(part.name) == 0) names.push_back(&part.name);
    }
    for (const std::string* name : names) {
      const LibraryPartData* b = Find(in_base, *name);
      const LibraryPartData* o = Find(in_ours, *name);
      const LibraryPartData* t = Find(in_theirs, *name);
      const Place part_at{at.factory, name};
      if (o != nullptr && t != nullptr) {
        merged.library_parts.push_back(
            b != nullptr ? MergeLibraryPart(b, *o, *t, part_at)
                         : MergeNew([&] { return MergeLibraryPart(nullptr, *o, *t, part_at); }));
        continue;
      }
      const LibraryPartData& present = o != nullptr ? *o : *t;
      const MergeSide holder = o != nullptr ? MergeSide::kOurs : MergeSide::kTheirs;
      if (b == nullptr) {
        Count(holder == MergeSide::kOurs ? Source::kOurs : Source::kTheirs);
        merged.library_parts.push_back(present);
        continue;
      }
      const std::vector<std::string> changes = AllChanges(*b, present);
      if (changes.empty()) {
        Count(holder == MergeSide::kOurs ? Source::kTheirs : Source::kOurs);
        continue;
      }
      RemovedAndChanged(part_at, holder, changes);
      if (side_ == holder) merged.library_parts.push_back(present);
    }
    MergeSelection(base, ours, theirs, at, merged);
    return merged;
  }

  LibraryPartData MergeLibraryPart(const LibraryPartData* base, const LibraryPartData& ours,
                                   const LibraryPartData& theirs, const Place& at) {
    LibraryPartData merged = ours;
    for (const LibraryField& field : LibraryFields()) {
      const Source source =
          Weigh(base != nullptr, base != nullptr && SameField(field, *base, ours),
                base != nullptr && SameField(field, *base, theirs), SameField(field, ours, theirs));
      const bool takes_theirs = Settle(source, at, field.name, [&] {
        return Versus(FieldValue(field, ours), FieldValue(field, theirs),
                      base != nullptr ? std::optional(FieldValue(field, *base)) : std::nullopt);
      });
      if (takes_theirs) {
        if (field.text != nullptr) {
          merged.*field.text = theirs.*field.text;
        } else {
          merged.*field.flag = theirs.*field.flag;
        }
      }
    }
    return merged;
  }

  void MergeSelection(const FactoryPartData* base, const FactoryPartData& ours,
                      const FactoryPartData& theirs, const Place& at, FactoryPartData& merged) {
    const std::vector<std::string> in_ours = Selection(ours);
    const std::vector<std::string> in_theirs = Selection(theirs);
    std::vector<std::string> in_base;
    if (base != nullptr) in_base = Selection(*base);
    Source source = Weigh(base != nullptr ? &in_base : nullptr, in_ours, in_theirs);
    const bool takes_theirs =
        source == Source::kTheirs || (source == Source::kConflict && side_ == MergeSide::kTheirs);
    const std::vector<std::string>* chosen = takes_theirs ? &in_theirs : &in_ours;
    const auto held = IndexLibraryParts(merged);
    const bool all_held = std::all_of(chosen->begin(), chosen->end(), [&](const std::string& name) {
      return held.count(name) != 0;
    });
    if (!all_held && source != Source::kConflict) {
      // One side selected a part that the other removed: that part's
      // conflict was resolved to this side, and so is its selection.
      chosen = side_ == MergeSide::kTheirs ? &in_theirs : &in_ours;
      source = Source::kNeither;
    }
    Settle(source, at, "selection", [&] {
      return Versus(DescribeSelection(in_ours), DescribeSelection(in_theirs),
                    base != nullptr ? std::optional(DescribeSelection(in_base)) : std::nullopt);
    });
    const std::set<std::string> selected(chosen->begin(), chosen->end());
    for (LibraryPartData& part : merged.library_parts) {
      part.selected = selected.count(part.name) != 0;
    }
  }

  // Counts `source`, records a conflict as "PLACE: UNIT: " and what
  // `versus` gives, and says whether the unit takes theirs's value rather
  // than ours's.
  template <class Versus>
  bool Settle(Source source, const Place& at, const char* unit, Versus versus) {
    Count(source);
    if (source == Source::kConflict && conflicts_ != nullptr) {
      conflicts_->push_back(at.Text() + ": " + unit + ": " + versus());
    }
    return source == Source::kTheirs ||
           (source == Source::kConflict && side_ == MergeSide::kTheirs);
  }

  void RemovedAndChanged(const Place& at, MergeSide holder,
                         const std::vector<std::string>& changes) {
    Count(Source::kConflict);
    if (conflicts_ == nullptr) return;
    const std::string changed = "changed it (" + Joined(changes, "; ") + ")";
    conflicts_->push_back(at.Text() + ": " +
                          (holder == MergeSide::kOurs ? "ours " + changed + ", theirs removed it"
                                                      : "ours removed it, theirs " + changed));
  }

  // Merges a unit that both sides added (there is no base): it counts once,
  // as the same change made on both sides, unless any of it conflicts.
  template <class MergeFunction>
  std::invoke_result_t<MergeFunction&> MergeNew(MergeFunction merge) {
    const std::size_t conflicts = conflicts_ != nullptr ? conflicts_->size() : 0;
    const bool counting = counting_;
    counting_ = false;
    auto merged = merge();
    counting_ = counting;
    if (conflicts_ == nullptr || conflicts_->size() == conflicts) Count(Source::kBoth);
    return merged;
  }

  void Count(Source source) {
    if (tally_ == nullptr || !counting_) return;
    if (source == Source::kOurs) ++tally_->ours;
    if (source == Source::kTheirs) ++tally_->theirs;
    if (source == Source::kBoth) ++tally_->both;
  }

  MergeSide side_;
  std::vector<std::string>* conflicts_;
  MergeTally* tally_;
  bool counting_ = true;
};

}  // namespace

MappingData MergedMapping::Resolved(MergeSide side) const {
  MergedMapping copy;
  copy.version = version;
  copy.factory_parts = factory_parts;
  return copy.TakeResolved(side);
}

MappingData MergedMapping::TakeResolved(MergeSide side) {
  MappingData data;
  data.version = version;
  for (MergedFactoryPart& part : factory_parts) {
    if (part.conflicted && side == MergeSide::kTheirs) part.ours_way.swap(part.theirs_way);
    if (part.ours_way) data.factory_parts.push_back(std::move(*part.ours_way));
  }
  factory_parts.clear();
  return data;
}

MergedMapping MergeMappings(const MappingData& base, const MappingData& ours,
                            const MappingData& theirs) {
  MergedMapping merged;
  merged.version = std::max(ours.version, theirs.version);
  const auto in_base = IndexFactoryParts(base);
  const auto in_ours = IndexFactoryParts(ours);
  const auto in_theirs = IndexFactoryParts(theirs);
  std::vector<FactoryKey> keys;
  for (const FactoryPartData& part : ours.factory_parts) keys.push_back(KeyOf(part));
  for (const FactoryPartData& part : theirs.factory_parts) {
    if (in_ours.count(KeyOf(part)) == 0) keys.push_back(KeyOf(part));
  }
  for (const FactoryKey& key : keys) {
    const FactoryPartData* b = Find(in_base, key);
    const FactoryPartData* o = Find(in_ours, key);
    const FactoryPartData* t = Find(in_theirs, key);
    const std::size_t conflicts = merged.conflicts.size();
    MergedFactoryPart part;
    part.ours_way =
        FactoryMerger(MergeSide::kOurs, &merged.conflicts, &merged.tally).Merge(b, o, t);
    if (merged.conflicts.size() > conflicts) {
      part.conflicted = true;
      part.theirs_way = FactoryMerger(MergeSide::kTheirs, nullptr, nullptr).Merge(b, o, t);
    }
    if (part.ours_way || part.conflicted) merged.factory_parts.push_back(std::move(part));
  }
  for (const FactoryPartData& part : base.factory_parts) {
    // Removed on both sides.
    if (in_ours.count(KeyOf(part)) == 0 && in_theirs.count(KeyOf(part)) == 0) ++merged.tally.both;
  }
  return merged;
}

}  // namespace varez_tool
