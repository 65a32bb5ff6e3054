// QV_MapLibList: the library parts that may stand for one factory part, in
// insertion order, with a list iterator of its own.
//
// Ownership: the list holds its parts by pointer. Insert hands a part to the
// list; the copy constructor and the assignment create new parts for it. No
// destructor and no Remove destroys a library part: a host that wants them
// freed destroys them itself before it lets go of the list.
//
// Equality of parts is by name (QV_MapPart::isEqual).
//
// Threads: one thread at a time. The list iterator is shared state: two walks
// with ResetIter/Iter cannot overlap.
//
// The order of the virtual functions is part of the binary interface.
#ifndef VAREZ_MAP_LIB_LIST_H
#define VAREZ_MAP_LIB_LIST_H

#include "varez/export.h"
#include "varez/map_lib_part.h"
#include "varez/outside/vorridezo.h"

class VAREZ_EXPORT QV_MapLibList : public QVS_List {
 public:
  // An empty list, its iterator reset.
  QV_MapLibList();
  // New copies of the source's parts. Afterwards this list's iterator stands
  // where the source's stood before the copy; the source's iterator has moved
  // on by one part.
  QV_MapLibList(QV_MapLibList& other);
  // Frees the list iterator; destroys no part.
  virtual ~QV_MapLibList();

  // 213.
  virtual unsigned short isA() const;

  // Stands before the first part.
  virtual void ResetIter();
  // The next part, or null after the last.
  virtual QV_MapLibPart* Iter();
  // Adds `part` at the end.
  virtual void Insert(QV_MapLibPart* part);
  // Takes out the first part whose name equals `part`'s (not necessarily
  // `part` itself). Destroys nothing.
  virtual void Remove(QV_MapLibPart* part);
  virtual int Entries();
  // The first selected part in list order, or null. Leaves the list
  // iterator where it was.
  virtual QV_MapLibPart* GetSelected();
  // Whether any part is selected. Leaves the list iterator where it was.
  virtual bool IsSelected();
  // The first part with that name (compared up to 99 bytes), or null.
  // Leaves the list iterator where it was.
  virtual QV_MapLibPart* Find(char* name);
  // Appends new copies of the source's parts behind this list's own parts,
  // then moves this list's iterator from its start as many parts as the
  // source's iterator had returned. Assigning a list to itself does nothing.
  virtual void operator=(QV_MapLibList& other);

 private:
  QVS_List_Iterator* m_iter;
};

#endif  // VAREZ_MAP_LIB_LIST_H
