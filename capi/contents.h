// What the C interface's handles are, and who owns which record.
//
// The C++ document owns its factory parts and library lists only when asked
// (Clear) and never its library parts. The C document owns everything: a
// Contents holds one VAREZ and a handle for each of its factory parts
// (varez_fpart) and library parts (varez_libpart), and frees every record
// with itself. Handles live as long as their records, at fixed addresses, so
// that a host's pointers stay valid while other records come and go.
//
// Threads: one thread at a time per document, like the classes.
#ifndef VAREZ_CAPI_CONTENTS_H
#define VAREZ_CAPI_CONTENTS_H

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "capi/boundary.h"
#include "varez/document.h"
#include "varez/varez_c.h"
#include "varez/write_report.h"

struct varez_libpart {
  varez_fpart* fpart;
  QV_MapLibPart* record;
};

struct varez_fpart {
  varez_fpart(varez_document* owner, QV_MapFPart* part, QV_MapLibList* parts)
      : document(owner), record(part), list(parts) {}
  // With owns_records, frees the record, its list and every library part.
  ~varez_fpart();
  varez_fpart(const varez_fpart&) = delete;
  varez_fpart& operator=(const varez_fpart&) = delete;

  varez_document* document;
  QV_MapFPart* record;
  QV_MapLibList* list;
  // In the list's order.
  std::vector<std::unique_ptr<varez_libpart>> libparts;
  bool owns_records = false;
};

namespace varez::capi {

// Room for one more item, so that the push_back that follows cannot throw.
template <class T>
void MakeRoomForOne(std::vector<T>& items) {
  if (items.size() == items.capacity()) items.reserve(items.size() < 8 ? 8 : 2 * items.size());
}

// The library part of that (checked) name in `fpart`'s list, or null.
QV_MapLibPart* FindLibraryPart(varez_fpart& fpart, const char* name);
// The handle of a record of `fpart`'s list, or null.
varez_libpart* HandleOf(varez_fpart& fpart, const QV_MapLibPart* record);
// The factory part as messages name it (FactoryLabel).
std::string LabelOf(const varez_fpart& fpart);

// One document's records and their handles.
class Contents {
 public:
  // An empty document.
  Contents();
  // Takes over `mapping` as a reader left it: its records are freed with the
  // Contents, but have no handles until Adopt.
  explicit Contents(std::unique_ptr<VAREZ> mapping);
  ~Contents();
  Contents(const Contents&) = delete;
  Contents& operator=(const Contents&) = delete;

  void swap(Contents& other) noexcept;

  VAREZ& mapping() { return *mapping_; }
  const VAREZ& mapping() const { return *mapping_; }

  // Makes the handles of every record, in the order of writing, for handles
  // of `document`. A factory part named twice (two records, one list) is
  // kept once, in its first place: the later record leaves the order and is
  // freed. Throws std::bad_alloc with nothing changed.
  void Adopt(varez_document* document);

  std::size_t size() const { return fparts_.size(); }
  varez_fpart* at(std::size_t index) const {
    return index < fparts_.size() ? fparts_[index].get() : nullptr;
  }
  // The handle of the factory part with that name and cell name (each
  // shorter than a name field), or null.
  varez_fpart* Find(const char* name, const char* cell);

  // The changes of the factory parts. Each throws (a Refusal, std::bad_alloc)
  // with nothing changed, or succeeds whole. Arguments are checked values.
  varez_fpart* Add(varez_document* document, const char* name, const char* cell, const char* path,
                   const char* hint, bool supports_alternate);
  // Frees the factory part and its library parts with their handles.
  void Remove(varez_fpart* fpart);
  // Moves the factory part's fields to a new record of the new identity in
  // the same place; the handle stays.
  void Rename(varez_fpart* fpart, const char* name, const char* cell);

 private:
  std::unique_ptr<VAREZ> mapping_;
  std::vector<std::unique_ptr<varez_fpart>> fparts_;
  std::unordered_map<const QV_MapFPart*, varez_fpart*> by_record_;
  // Whether the handles own the records; until then the Contents frees them
  // by walking the mapping.
  bool adopted_;
};

}  // namespace varez::capi

struct varez_document {
  varez::capi::Contents contents;
  // The account of the last write (its backup); null before the first.
  std::unique_ptr<varez::WriteReport> last_write;
  std::size_t read_problems = 0;
  // VAREZ_INTEGRITY_* of the last successful read.
  int32_t integrity = VAREZ_INTEGRITY_NOT_ENCRYPTED;
  varez::capi::ErrorRecord error;
};

#endif  // VAREZ_CAPI_CONTENTS_H
