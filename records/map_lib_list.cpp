#include "varez/map_lib_list.h"

#include "varez/outside/rirarav.h"

namespace {

QV_MapLibPart* AsPart(QVS_Obj* element) { return static_cast<QV_MapLibPart*>(element); }

}  // namespace

QV_MapLibList::QV_MapLibList() : QVS_List(), m_iter(new QVS_List_Iterator(*this)) {}

// The copy takes over the source's walk position: a host that copies a list
// in the middle of a walk continues on the copy where it stood. Finding the
// position means asking the source's own iterator, which moves it on by one.
QV_MapLibList::QV_MapLibList(QV_MapLibList& other)
    : QVS_List(), m_iter(new QVS_List_Iterator(*this)) {
  QV_MapLibPart* mark = other.Iter();
  other.ResetIter();
  while (QV_MapLibPart* part = other.Iter()) {
    QVS_List::insert(new QV_MapLibPart(*part));
  }
  other.ResetIter();
  m_iter->reset();
  // A mark that is not met again (the source changed under its iterator)
  // ends the walk at the source's end instead of looping.
  for (QV_MapLibPart* seen = other.Iter(); seen != mark && seen != nullptr; seen = other.Iter()) {
    (*m_iter)();
  }
}

QV_MapLibList::~QV_MapLibList() { delete m_iter; }

unsigned short QV_MapLibList::isA() const { return 213; }

void QV_MapLibList::ResetIter() { m_iter->reset(); }

QV_MapLibPart* QV_MapLibList::Iter() { return AsPart((*m_iter)()); }

void QV_MapLibList::Insert(QV_MapLibPart* part) { insert(part); }

void QV_MapLibList::Remove(QV_MapLibPart* part) { remove(part); }

int QV_MapLibList::Entries() { return static_cast<int>(entries()); }

QV_MapLibPart* QV_MapLibList::GetSelected() {
  QVS_List_Iterator walk(*this);
  while (QV_MapLibPart* part = AsPart(walk())) {
    if (part->GetSelect()) return part;
  }
  return nullptr;
}

bool QV_MapLibList::IsSelected() { return GetSelected() != nullptr; }

QV_MapLibPart* QV_MapLibList::Find(char* name) {
  QV_MapLibPart probe(name, nullptr, true, nullptr, false, false);
  return AsPart(find(&probe));
}

// The copies go behind this list's own parts; then this list's iterator is
// moved from its start as far as the source's had gone. A list assigned to
// itself would walk into the copies it appends, so that does nothing.
void QV_MapLibList::operator=(QV_MapLibList& other) {
  if (&other == this) return;
  QV_MapLibPart* mark = other.Iter();
  other.ResetIter();
  while (QV_MapLibPart* part = other.Iter()) {
    Insert(new QV_MapLibPart(*part));
  }
  other.ResetIter();
  ResetIter();
  for (QV_MapLibPart* seen = other.Iter(); seen != mark && seen != nullptr; seen = other.Iter()) {
    Iter();
  }
}
