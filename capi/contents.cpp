#include "capi/contents.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "base/no_throw.h"
#include "capi/values.h"
#include "records/record_fields.h"

varez_fpart::~varez_fpart() {
  if (!owns_records) return;
  for (const std::unique_ptr<varez_libpart>& libpart : libparts) delete libpart->record;
  // A list destroys none of its parts, a document's Clear none of them.
  delete list;
  delete record;
}

namespace varez::capi {
namespace {

// A factory part's name and cell name as the document's lookups take them
// (char*, in buffers of the field's size).
struct Identity {
  explicit Identity(const QV_MapFPart& part) {
    part.GetName(name);
    part.GetCellName(cell);
  }
  // Each shorter than a name field (checked by the caller).
  Identity(const char* factory_name, const char* cell_name) {
    std::strncpy(name, factory_name, sizeof(name) - 1);
    std::strncpy(cell, cell_name, sizeof(cell) - 1);
  }
  bool operator==(const Identity& other) const {
    return std::strcmp(name, other.name) == 0 && std::strcmp(cell, other.cell) == 0;
  }

  char name[QV_MAP_NAME_SIZE] = {};
  char cell[QV_MAP_NAME_SIZE] = {};
};

// Whether `part` is the dictionary's own key, not a later record of a factory
// part named twice (which only the order of writing holds).
bool IsFiled(VAREZ& mapping, QV_MapFPart& part) {
  Identity identity(part);
  return mapping.GetFactoryPart(identity.name, identity.cell) == &part;
}

// Frees every record of a mapping that has no handles (a read that failed,
// one not yet adopted): the library parts of every list, the factory parts
// and lists (Clear), and the records that only the order holds.
void FreeRecords(VAREZ& mapping) noexcept {
  std::vector<QVS_Obj*> unfiled;
  base::NoThrow(
      [&] {
        QVS_List order = mapping.Get_List();
        QVS_List_Iterator walk(order);
        while (QVS_Obj* key = walk()) {
          if (!IsFiled(mapping, *static_cast<QV_MapFPart*>(key))) unfiled.push_back(key);
        }
      },
      // Without the memory to find them, those few records stay with the
      // process; everything else is freed.
      [&]() noexcept { unfiled.clear(); });
  for (QV_MapFPart* part = mapping.GetFirstFactoryPart(); part != nullptr;
       part = mapping.GetNextFactoryPart()) {
    Identity identity(*part);
    if (QV_MapLibList* list = mapping.GetPartLibList(identity.name, identity.cell)) {
      list->ResetIter();
      while (QV_MapLibPart* libpart = list->Iter()) delete libpart;
    }
  }
  mapping.Clear();
  for (QVS_Obj* key : unfiled) delete key;
}

}  // namespace

QV_MapLibPart* FindLibraryPart(varez_fpart& fpart, const char* name) {
  NameText probe(name);
  return fpart.list->Find(probe.get());
}

varez_libpart* HandleOf(varez_fpart& fpart, const QV_MapLibPart* record) {
  for (const std::unique_ptr<varez_libpart>& libpart : fpart.libparts) {
    if (libpart->record == record) return libpart.get();
  }
  return nullptr;
}

std::string LabelOf(const varez_fpart& fpart) {
  return FactoryLabel(records::RecordFields::Name(*fpart.record),
                      records::FactoryPartFields::CellName(*fpart.record));
}

Contents::Contents() : mapping_(std::make_unique<VAREZ>()), adopted_(true) {}

Contents::Contents(std::unique_ptr<VAREZ> mapping)
    : mapping_(std::move(mapping)), adopted_(false) {}

Contents::~Contents() {
  if (!mapping_) return;
  if (adopted_) {
    // The document's destructor destroys no record; the handles then free
    // them, the library parts included.
    mapping_.reset();
    fparts_.clear();
  } else {
    FreeRecords(*mapping_);
  }
}

void Contents::swap(Contents& other) noexcept {
  mapping_.swap(other.mapping_);
  fparts_.swap(other.fparts_);
  by_record_.swap(other.by_record_);
  std::swap(adopted_, other.adopted_);
}

void Contents::Adopt(varez_document* document) {
  std::vector<std::unique_ptr<varez_fpart>> fparts;
  std::unordered_map<const QV_MapFPart*, varez_fpart*> by_record;
  std::vector<QVS_Obj*> unfiled;
  QVS_List kept;
  {
    QVS_List order = mapping_->Get_List();
    fparts.reserve(order.entries());
    by_record.reserve(order.entries());
    QVS_List_Iterator walk(order);
    while (QVS_Obj* key = walk()) {
      auto* part = static_cast<QV_MapFPart*>(key);
      if (!IsFiled(*mapping_, *part)) {
        unfiled.push_back(key);
        continue;
      }
      Identity identity(*part);
      QV_MapLibList* list = mapping_->GetPartLibList(identity.name, identity.cell);
      if (list == nullptr) throw std::logic_error("a factory part read without its library list");
      auto fpart = std::make_unique<varez_fpart>(document, part, list);
      fpart->libparts.reserve(static_cast<std::size_t>(list->Entries()));
      list->ResetIter();
      while (QV_MapLibPart* libpart = list->Iter()) {
        fpart->libparts.push_back(
            std::make_unique<varez_libpart>(varez_libpart{fpart.get(), libpart}));
      }
      by_record.emplace(part, fpart.get());
      kept.insert(part);
      fparts.push_back(std::move(fpart));
    }
  }
  if (!unfiled.empty()) mapping_->Set_List(kept);
  // From here on nothing allocates: the handles take the records over.
  for (QVS_Obj* key : unfiled) delete key;
  for (const std::unique_ptr<varez_fpart>& fpart : fparts) fpart->owns_records = true;
  fparts_.swap(fparts);
  by_record_.swap(by_record);
  adopted_ = true;
}

varez_fpart* Contents::Find(const char* name, const char* cell) {
  Identity identity(name, cell);
  QV_MapFPart* part = mapping_->GetFactoryPart(identity.name, identity.cell);
  if (part == nullptr) return nullptr;
  auto found = by_record_.find(part);
  return found == by_record_.end() ? nullptr : found->second;
}

varez_fpart* Contents::Add(varez_document* document, const char* name, const char* cell,
                           const char* path, const char* hint, bool supports_alternate) {
  Identity identity(name, cell);
  PathText path_text(path);
  NameText hint_text(hint);
  auto record = std::make_unique<QV_MapFPart>(identity.name, identity.cell, path_text.get(),
                                              supports_alternate);
  record->SetHint(hint_text.get());
  auto list = std::make_unique<QV_MapLibList>();
  auto fpart = std::make_unique<varez_fpart>(document, record.get(), list.get());
  MakeRoomForOne(fparts_);
  by_record_.emplace(record.get(), fpart.get());
  try {
    mapping_->Insert(record.get(), list.get());
  } catch (...) {
    // Out of whatever half of the document took it.
    mapping_->Remove(identity.name, identity.cell, false);
    by_record_.erase(record.get());
    throw;
  }
  record.release();
  list.release();
  fpart->owns_records = true;
  fparts_.push_back(std::move(fpart));
  return fparts_.back().get();
}

void Contents::Remove(varez_fpart* fpart) {
  auto position = std::find_if(
      fparts_.begin(), fparts_.end(),
      [fpart](const std::unique_ptr<varez_fpart>& held) { return held.get() == fpart; });
  if (position == fparts_.end()) throw std::logic_error("a factory part of another document");
  Identity identity(*fpart->record);
  mapping_->Remove(identity.name, identity.cell, false);
  by_record_.erase(fpart->record);
  std::unique_ptr<varez_fpart> removed = std::move(*position);
  fparts_.erase(position);
}

void Contents::Rename(varez_fpart* fpart, const char* name, const char* cell) {
  QV_MapFPart* old = fpart->record;
  const Identity before(*old);
  Identity after(name, cell);
  if (before == after) return;
  // The document files a factory part under its identity, which its record
  // never changes: a new record takes the fields, in the old one's place in
  // the order of writing.
  auto renamed = std::make_unique<QV_MapFPart>(
      after.name, after.cell, records::RecordFields::Path(*old), old->IsSupportAlternate());
  renamed->SetHint(old->GetHint());
  QVS_List order;
  {
    QVS_List current = mapping_->Get_List();
    QVS_List_Iterator walk(current);
    while (QVS_Obj* key = walk()) order.insert(key == old ? renamed.get() : key);
  }
  by_record_.emplace(renamed.get(), fpart);
  try {
    mapping_->Insert(renamed.get(), fpart->list);
    mapping_->Set_List(order);
  } catch (...) {
    mapping_->Remove(after.name, after.cell, false);
    by_record_.erase(renamed.get());
    throw;
  }
  // The order holds the new record alone; the old one leaves the dictionary.
  Identity old_identity = before;
  mapping_->Remove(old_identity.name, old_identity.cell, false);
  by_record_.erase(old);
  fpart->record = renamed.release();
  delete old;
}

}  // namespace varez::capi
