// Changes of a document: selection, adding, removing and renaming factory
// parts and library parts, and the setters of every field. Each change is
// whole or not at all: a refused or failed call leaves the document as it was.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "capi/boundary.h"
#include "capi/contents.h"
#include "capi/values.h"
#include "records/record_fields.h"
#include "varez/varez_c.h"

namespace varez::capi {
namespace {

// Guarded takes the owning document as an argument, before its body has checked the handle, so a
// null handle must be tolerated here: it gives a null owner, and the failure is then recorded for
// the calling thread alone.
varez_document* OwnerOf(const varez_fpart* fp) { return fp == nullptr ? nullptr : fp->document; }
// A library part's handle holds no document of its own; the way to it leads through the factory
// part it belongs to.
varez_document* OwnerOf(const varez_libpart* lp) {
  return lp == nullptr ? nullptr : lp->fpart->document;
}

// The factory part (name, cell) of `doc`, or VAREZ_ERR_NOT_FOUND.
varez_fpart& RequireFactoryPart(varez_document& doc, const char* name, const char* cell) {
  varez_fpart* found = doc.contents.Find(name, cell);
  // Refuse throws and never returns, so the dereference below is reached only with a part that was
  // found.
  if (found == nullptr) Refuse(VAREZ_ERR_NOT_FOUND, "no factory part " + FactoryLabel(name, cell));
  return *found;
}

// A field of a factory part or library part set from a checked value; a null
// value is "".
template <class Handle, class Setter>
varez_status SetText(Handle* handle, const char* value, std::size_t max, const char* what,
                     Setter set) {
  // The handle is refused before the value is looked at, and the setter runs last, so a refused
  // value leaves the field as it was.
  return Guarded(OwnerOf(handle), [&] {
    RequireNonNull(handle, "the handle");
    // The setters take a char*, which the text's get() supplies. This one buffer type serves the
    // name-length fields too, since `max` has already bounded the value.
    PathText text(OptionalField(value, max, what));
    set(*handle->record, text.get());
  });
}

// A flag has no value that could be refused: the setter carries it in its capture, and a null
// handle is the one thing to check.
template <class Handle, class Setter>
varez_status SetFlag(Handle* handle, Setter set) {
  return Guarded(OwnerOf(handle), [&] {
    RequireNonNull(handle, "the handle");
    set(*handle->record);
  });
}

}  // namespace
}  // namespace varez::capi

using varez::capi::Guarded;
using varez::capi::NameText;
using varez::capi::OptionalField;
using varez::capi::PathText;
using varez::capi::Refuse;
using varez::capi::RequiredField;
using varez::capi::RequireNonNull;

extern "C" {

// Works in two ways: a null libpart_name deselects every library part of the factory part, while
// any other name must be one the factory part has, and the mapping then selects it.
varez_status VAREZ_CALL varez_document_select(varez_document* doc, const char* name,
                                              const char* cell, const char* libpart_name) {
  return Guarded(doc, [&] {
    RequireNonNull(doc, "the document");
    name = RequiredField(name, VAREZ_NAME_MAX, "the name");
    cell = OptionalField(cell, VAREZ_NAME_MAX, "the cell name");
    varez_fpart& fp = varez::capi::RequireFactoryPart(*doc, name, cell);
    // Null must be tested before OptionalField, which turns null into "": after it, a call to
    // clear the selection would look like a search for a part with an empty name.
    if (libpart_name == nullptr) {
      for (const auto& libpart : fp.libparts) libpart->record->SetSelect(false);
      return;
    }
    libpart_name = OptionalField(libpart_name, VAREZ_NAME_MAX, "the library part's name");
    // Looked up first so that an unknown name is refused while the present selection still stands.
    if (varez::capi::FindLibraryPart(fp, libpart_name) == nullptr) {
      Refuse(VAREZ_ERR_NOT_FOUND, "factory part " + varez::capi::LabelOf(fp) +
                                      " has no library part " + varez::capi::Quoted(libpart_name) +
                                      "; nothing was changed");
    }
    NameText factory(name);
    NameText cell_name(cell);
    NameText library(libpart_name);
    doc->contents.mapping().SelectLibPartForFactory(factory.get(), cell_name.get(), library.get());
  });
}

// Name and cell together identify a factory part, so "A" with cell "X" can be added beside "A"
// with cell "". The handle given out belongs to the document's contents, and the caller does not
// free it.
varez_status VAREZ_CALL varez_document_add_fpart(varez_document* doc, const char* name,
                                                 const char* cell, const char* path,
                                                 const char* hint, int supports_alternate,
                                                 varez_fpart** out) {
  // Cleared before anything can fail, so that after an error the caller holds null and not a stale
  // pointer.
  if (out != nullptr) *out = nullptr;
  return Guarded(doc, [&] {
    RequireNonNull(doc, "the document");
    // These checks are also what Contents relies on: it puts name and cell into fixed buffers and
    // expects each to be shorter than its field.
    name = RequiredField(name, VAREZ_NAME_MAX, "the name");
    cell = OptionalField(cell, VAREZ_NAME_MAX, "the cell name");
    path = OptionalField(path, VAREZ_PATH_MAX, "the path");
    hint = OptionalField(hint, VAREZ_NAME_MAX, "the hint");
    // Contents::Add does not look for a duplicate, and when its insertion fails it removes by name
    // and cell, which could take out a part already there. The check has to come first.
    if (doc->contents.Find(name, cell) != nullptr) {
      Refuse(VAREZ_ERR_EXISTS, "the document holds factory part " +
                                   varez::capi::FactoryLabel(name, cell) + " already");
    }
    varez_fpart* added = doc->contents.Add(doc, name, cell, path, hint, supports_alternate != 0);
    if (out != nullptr) *out = added;
  });
}

// Destroys the factory part's handle together with its library parts, their handles and the
// records behind them, so no pointer to any of these may be used afterwards.
varez_status VAREZ_CALL varez_document_remove_fpart(varez_document* doc, const char* name,
                                                    const char* cell) {
  return Guarded(doc, [&] {
    RequireNonNull(doc, "the document");
    name = RequiredField(name, VAREZ_NAME_MAX, "the name");
    cell = OptionalField(cell, VAREZ_NAME_MAX, "the cell name");
    doc->contents.Remove(&varez::capi::RequireFactoryPart(*doc, name, cell));
  });
}

// The handle stays valid and keeps its library parts and its place in the order of writing; only
// the record behind it is replaced, so a pointer to the old record must not be kept across this
// call.
varez_status VAREZ_CALL varez_fpart_rename(varez_fpart* fp, const char* name, const char* cell) {
  return Guarded(varez::capi::OwnerOf(fp), [&] {
    RequireNonNull(fp, "the factory part");
    name = RequiredField(name, VAREZ_NAME_MAX, "the name");
    cell = OptionalField(cell, VAREZ_NAME_MAX, "the cell name");
    varez::capi::Contents& contents = fp->document->contents;
    const varez_fpart* holder = contents.Find(name, cell);
    // Finding `fp` itself means that the name and cell are the ones it already has. That is no
    // conflict, and Contents::Rename then returns without a change.
    if (holder != nullptr && holder != fp) {
      Refuse(VAREZ_ERR_EXISTS, "the document holds factory part " +
                                   varez::capi::FactoryLabel(name, cell) + " already");
    }
    contents.Rename(fp, name, cell);
  });
}

varez_status VAREZ_CALL varez_fpart_set_path(varez_fpart* fp, const char* path) {
  return varez::capi::SetText(fp, path, VAREZ_PATH_MAX, "the path",
                              [](QV_MapFPart& part, char* text) { part.SetPath(text); });
}

// The hint is held to the length of a name, not of a path; null sets it to "".
varez_status VAREZ_CALL varez_fpart_set_hint(varez_fpart* fp, const char* hint) {
  return varez::capi::SetText(fp, hint, VAREZ_NAME_MAX, "the hint",
                              [](QV_MapFPart& part, char* text) { part.SetHint(text); });
}

varez_status VAREZ_CALL varez_fpart_set_supports_alternate(varez_fpart* fp,
                                                           int supports_alternate) {
  // Any nonzero value counts as true, so 2 sets the flag just as 1 does.
  return varez::capi::SetFlag(
      fp, [=](QV_MapFPart& part) { part.SetSupportAlternate(supports_alternate != 0); });
}

// The new part has to be entered twice, as a record in the factory part's list and as a handle in
// `libparts`. Whatever can fail is done before the two are joined, so an error leaves neither
// entry behind.
varez_status VAREZ_CALL varez_fpart_add_libpart(varez_fpart* fp, const char* name, const char* path,
                                                const char* subseries, int selected, int user,
                                                int obsolete, varez_libpart** out) {
  if (out != nullptr) *out = nullptr;
  return Guarded(varez::capi::OwnerOf(fp), [&] {
    RequireNonNull(fp, "the factory part");
    name = RequiredField(name, VAREZ_NAME_MAX, "the name");
    path = OptionalField(path, VAREZ_PATH_MAX, "the path");
    subseries = OptionalField(subseries, VAREZ_NAME_MAX, "the subseries name");
    if (varez::capi::FindLibraryPart(*fp, name) != nullptr) {
      Refuse(VAREZ_ERR_EXISTS, "factory part " + varez::capi::LabelOf(*fp) +
                                   " has a library part " + varez::capi::Quoted(name) + " already");
    }
    NameText name_text(name);
    PathText path_text(path);
    NameText subseries_text(subseries);
    // The handle starts without a record and gets it only after the insertion. It never frees the
    // record itself: the factory part's destructor or varez_fpart_remove_libpart does.
    auto handle = std::make_unique<varez_libpart>(varez_libpart{fp, nullptr});
    // Room is made before the list is touched, so that the push_back below need not allocate once
    // the record is in the list.
    varez::capi::MakeRoomForOne(fp->libparts);
    auto record = std::make_unique<QV_MapLibPart>(name_text.get(), path_text.get(), selected != 0,
                                                  subseries_text.get(), user != 0, obsolete != 0);
    // Until this returns, the unique_ptr still owns the record and frees it if the insertion
    // throws; ownership is released only afterwards.
    fp->list->Insert(record.get());
    handle->record = record.release();
    fp->libparts.push_back(std::move(handle));
    if (out != nullptr) *out = fp->libparts.back().get();
  });
}

// Ends the library part's handle as well as its record, so a varez_libpart pointer to it is no
// longer valid after success.
varez_status VAREZ_CALL varez_fpart_remove_libpart(varez_fpart* fp, const char* name) {
  return Guarded(varez::capi::OwnerOf(fp), [&] {
    RequireNonNull(fp, "the factory part");
    name = RequiredField(name, VAREZ_NAME_MAX, "the name");
    QV_MapLibPart* found = varez::capi::FindLibraryPart(*fp, name);
    // The handle is matched by the address of its record, not by name, so that the handle erased
    // and the record deleted belong together.
    auto position = std::find_if(
        fp->libparts.begin(), fp->libparts.end(),
        [found](const std::unique_ptr<varez_libpart>& held) { return held->record == found; });
    if (found == nullptr || position == fp->libparts.end()) {
      Refuse(VAREZ_ERR_NOT_FOUND, "factory part " + varez::capi::LabelOf(*fp) +
                                      " has no library part " + varez::capi::Quoted(name));
    }
    // Takes out the first part of that name, which is `found`.
    fp->list->Remove(found);
    // Erasing the handle leaves the record alive, because a handle does not own it; the delete
    // below frees it, after both list and handles have let go of it.
    fp->libparts.erase(position);
    delete found;
  });
}

// The record keeps its address, so the list and the handle go on pointing at it and `lp` stays
// valid.
varez_status VAREZ_CALL varez_libpart_rename(varez_libpart* lp, const char* name) {
  return Guarded(varez::capi::OwnerOf(lp), [&] {
    RequireNonNull(lp, "the library part");
    name = RequiredField(name, VAREZ_NAME_MAX, "the name");
    QV_MapLibPart& part = *lp->record;
    // Without this early return, the search below would find the part itself and refuse a rename
    // to its present name as a duplicate.
    if (std::strcmp(varez::records::RecordFields::Name(part), name) == 0) return;
    if (varez::capi::FindLibraryPart(*lp->fpart, name) != nullptr) {
      Refuse(VAREZ_ERR_EXISTS, "factory part " + varez::capi::LabelOf(*lp->fpart) +
                                   " has a library part " + varez::capi::Quoted(name) + " already");
    }
    // A name is set by construction and assignment only: a record of the new
    // name with every other field of the old one is assigned in place.
    NameText name_text(name);
    // The constructor covers six fields and the four setters after it the rest. A field added to
    // the record must be carried over here too, or a rename would lose it.
    QV_MapLibPart renamed(name_text.get(), varez::records::RecordFields::Path(part),
                          part.GetSelect(), part.GetSubSeriesName(), part.GetIsUser(),
                          part.GetIsObsolite());
    renamed.SetGenericPath(part.GetGenericPath());
    renamed.SetVendorCode(part.GetVendorCode());
    renamed.SetSeriesName(part.GetSeriesName());
    renamed.SetSeries(part.GetSeries());
    // Up to this point only the local copy has been changed, so a failure while building it leaves
    // the part as it was.
    part = renamed;
  });
}

varez_status VAREZ_CALL varez_libpart_set_path(varez_libpart* lp, const char* path) {
  return varez::capi::SetText(lp, path, VAREZ_PATH_MAX, "the path",
                              [](QV_MapLibPart& part, char* text) { part.SetPath(text); });
}

varez_status VAREZ_CALL varez_libpart_set_generic_path(varez_libpart* lp, const char* path) {
  return varez::capi::SetText(lp, path, VAREZ_PATH_MAX, "the generic path",
                              [](QV_MapLibPart& part, char* text) { part.SetGenericPath(text); });
}

varez_status VAREZ_CALL varez_libpart_set_vendor(varez_libpart* lp, const char* vendor) {
  return varez::capi::SetText(lp, vendor, VAREZ_NAME_MAX, "the vendor code",
                              [](QV_MapLibPart& part, char* text) { part.SetVendorCode(text); });
}

varez_status VAREZ_CALL varez_libpart_set_series(varez_libpart* lp, const char* series) {
  return varez::capi::SetText(lp, series, VAREZ_NAME_MAX, "the series name",
                              [](QV_MapLibPart& part, char* text) { part.SetSeriesName(text); });
}

varez_status VAREZ_CALL varez_libpart_set_subseries(varez_libpart* lp, const char* subseries) {
  return varez::capi::SetText(lp, subseries, VAREZ_NAME_MAX, "the subseries name",
                              [](QV_MapLibPart& part, char* text) { part.SetSubSeriesName(text); });
}

// Passes the flag to this one record and does not visit the other library parts of the factory
// part; varez_document_select is the call that works on the factory part as a whole.
varez_status VAREZ_CALL varez_libpart_set_selected(varez_libpart* lp, int selected) {
  return varez::capi::SetFlag(lp, [=](QV_MapLibPart& part) { part.SetSelect(selected != 0); });
}

varez_status VAREZ_CALL varez_libpart_set_user(varez_libpart* lp, int user) {
  return varez::capi::SetFlag(lp, [=](QV_MapLibPart& part) { part.SetIsUser(user != 0); });
}

varez_status VAREZ_CALL varez_libpart_set_obsolete(varez_libpart* lp, int obsolete) {
  return varez::capi::SetFlag(lp, [=](QV_MapLibPart& part) { part.SetIsObsolite(obsolete != 0); });
}

}  // extern "C"
