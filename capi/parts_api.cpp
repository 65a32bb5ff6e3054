// Walking a document's factory parts and library parts, looking them up, and
// their fields. The strings are the records' own fields: they live as long as
// the record and show every change.
#include "capi/boundary.h"
#include "capi/contents.h"
#include "capi/values.h"
#include "records/record_fields.h"
#include "varez/varez_c.h"

using varez::capi::Guarded;
using varez::capi::OptionalField;
using varez::capi::Refuse;
using varez::capi::RequiredField;
using varez::capi::RequireNonNull;
using varez::records::FactoryPartFields;
using varez::records::RecordFields;

extern "C" {

size_t VAREZ_CALL varez_fpart_count(const varez_document* doc) {
  return doc == nullptr ? 0 : doc->contents.size();
}

varez_fpart* VAREZ_CALL varez_fpart_at(varez_document* doc, size_t index) {
  return doc == nullptr ? nullptr : doc->contents.at(index);
}

varez_status VAREZ_CALL varez_document_find(varez_document* doc, const char* name, const char* cell,
                                            varez_fpart** out) {
  if (out != nullptr) *out = nullptr;
  return Guarded(doc, [&] {
    RequireNonNull(doc, "the document");
    RequireNonNull(out, "out");
    name = RequiredField(name, VAREZ_NAME_MAX, "the name");
    cell = OptionalField(cell, VAREZ_NAME_MAX, "the cell name");
    *out = doc->contents.Find(name, cell);
    if (*out == nullptr) {
      Refuse(VAREZ_ERR_NOT_FOUND, "no factory part " + varez::capi::FactoryLabel(name, cell));
    }
  });
}

const char* VAREZ_CALL varez_fpart_name(const varez_fpart* fp) {
  return fp == nullptr ? nullptr : RecordFields::Name(*fp->record);
}

const char* VAREZ_CALL varez_fpart_cell(const varez_fpart* fp) {
  return fp == nullptr ? nullptr : FactoryPartFields::CellName(*fp->record);
}

const char* VAREZ_CALL varez_fpart_path(const varez_fpart* fp) {
  return fp == nullptr ? nullptr : RecordFields::Path(*fp->record);
}

const char* VAREZ_CALL varez_fpart_hint(const varez_fpart* fp) {
  return fp == nullptr ? nullptr : fp->record->GetHint();
}

int VAREZ_CALL varez_fpart_supports_alternate(const varez_fpart* fp) {
  return fp != nullptr && fp->record->IsSupportAlternate() ? 1 : 0;
}

size_t VAREZ_CALL varez_libpart_count(const varez_fpart* fp) {
  return fp == nullptr ? 0 : fp->libparts.size();
}

varez_libpart* VAREZ_CALL varez_libpart_at(varez_fpart* fp, size_t index) {
  if (fp == nullptr || index >= fp->libparts.size()) return nullptr;
  return fp->libparts[index].get();
}

varez_libpart* VAREZ_CALL varez_fpart_selected(varez_fpart* fp) {
  if (fp == nullptr) return nullptr;
  QV_MapLibPart* selected = fp->list->GetSelected();
  return selected == nullptr ? nullptr : varez::capi::HandleOf(*fp, selected);
}

varez_status VAREZ_CALL varez_fpart_find_libpart(varez_fpart* fp, const char* name,
                                                 varez_libpart** out) {
  if (out != nullptr) *out = nullptr;
  return Guarded(fp == nullptr ? nullptr : fp->document, [&] {
    RequireNonNull(fp, "the factory part");
    RequireNonNull(out, "out");
    name = RequiredField(name, VAREZ_NAME_MAX, "the name");
    if (QV_MapLibPart* found = varez::capi::FindLibraryPart(*fp, name)) {
      *out = varez::capi::HandleOf(*fp, found);
    }
    if (*out == nullptr) {
      Refuse(VAREZ_ERR_NOT_FOUND, "factory part " + varez::capi::LabelOf(*fp) +
                                      " has no library part " + varez::capi::Quoted(name));
    }
  });
}

const char* VAREZ_CALL varez_libpart_name(const varez_libpart* lp) {
  return lp == nullptr ? nullptr : RecordFields::Name(*lp->record);
}

const char* VAREZ_CALL varez_libpart_path(const varez_libpart* lp) {
  return lp == nullptr ? nullptr : RecordFields::Path(*lp->record);
}

const char* VAREZ_CALL varez_libpart_generic_path(const varez_libpart* lp) {
  return lp == nullptr ? nullptr : lp->record->GetGenericPath();
}

const char* VAREZ_CALL varez_libpart_vendor(const varez_libpart* lp) {
  return lp == nullptr ? nullptr : lp->record->GetVendorCode();
}

const char* VAREZ_CALL varez_libpart_series(const varez_libpart* lp) {
  return lp == nullptr ? nullptr : lp->record->GetSeriesName();
}

const char* VAREZ_CALL varez_libpart_subseries(const varez_libpart* lp) {
  return lp == nullptr ? nullptr : lp->record->GetSubSeriesName();
}

int VAREZ_CALL varez_libpart_is_selected(const varez_libpart* lp) {
  return lp != nullptr && lp->record->GetSelect() ? 1 : 0;
}

int VAREZ_CALL varez_libpart_is_user(const varez_libpart* lp) {
  return lp != nullptr && lp->record->GetIsUser() ? 1 : 0;
}

int VAREZ_CALL varez_libpart_is_obsolete(const varez_libpart* lp) {
  return lp != nullptr && lp->record->GetIsObsolite() ? 1 : 0;
}

}  // extern "C"
