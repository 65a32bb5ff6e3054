// The collection library: a root class for collectable objects, an ordered
// list and a hashed dictionary of object pointers, and their iterators.
//
// This header is the whole of what VAREZ asks of the collection library. The
// build ships a stand-in that implements it; an environment that has the
// family's own collection library can put that in its place.
//
// Ownership: collections hold pointers and own nothing. No operation and no
// destructor destroys an element, key or value, except clearAndDestroy.
//
// Threads: a collection and its iterators are used by one thread at a time.
//
// Iterators: an iterator is constructed over its collection by reference and
// starts reset, standing before the first entry. operator() advances it and
// returns the next element (for a dictionary, the next key), or a null pointer
// after the last one; once it has returned a null pointer it keeps doing so
// until reset. An iterator over a collection that has changed since it was
// reset never reads freed memory: it may skip or repeat entries, but the
// pointers it returns are always ones the collection held at that moment.
// The collection must outlive its iterators.
#ifndef VAREZ_OUTSIDE_VORRIDEZO_H
#define VAREZ_OUTSIDE_VORRIDEZO_H

#include "varez/export.h"

class QVS_Iterator;

// Root of every collectable object.
//
// Defaults, for classes that do not override them: isA is 0, isEqual is
// identity (the same object), hash is derived from the object's address,
// copy returns a null pointer and compareTo orders by address (-1, 0, 1).
class VAREZ_EXPORT QVS_Obj {
 public:
  QVS_Obj() {}
  virtual ~QVS_Obj();
  virtual unsigned short isA() const;
  virtual QVS_Obj* copy() const;
  virtual int compareTo(const QVS_Obj* other) const;
  virtual unsigned hash() const;
  // Non-zero when equal.
  virtual int isEqual(const QVS_Obj* other) const;
};

// Applied to each element by apply(); `data` is passed through unchanged.
typedef void (*QVS_ApplyFunction)(QVS_Obj* element, void* data);

// The operations every collection answers, in the slots that lists and
// dictionaries share.
class VAREZ_EXPORT QVS_Collection : public QVS_Obj {
 public:
  QVS_Collection() {}
  virtual ~QVS_Collection();
  // Destroys every element (for a dictionary every key and every distinct
  // value) through its virtual destructor, then empties the collection.
  virtual void clearAndDestroy() = 0;
  virtual unsigned entries() const = 0;
  // Empties the collection; destroys nothing.
  virtual void clear() = 0;
  virtual void apply(QVS_ApplyFunction function, void* data) = 0;
  // The first element equal to `probe` (by the stored element's isEqual), or
  // a null pointer. For a dictionary: the stored key.
  virtual QVS_Obj* find(const QVS_Obj* probe) const = 0;
  // Adds `element` (at the end of a list). Returns `element`, or a null
  // pointer when it was not added (a null element; a dictionary key equal to
  // one it holds).
  virtual QVS_Obj* insert(QVS_Obj* element) = 0;
  // Non-zero when find() finds an element.
  virtual int contains(const QVS_Obj* probe) const = 0;
  // A new iterator over this collection, reset; the caller owns it.
  virtual QVS_Iterator* get_iterator() = 0;
  // As insert().
  virtual QVS_Obj* append(QVS_Obj* element) = 0;
  // Takes out the first element equal to `probe` (a dictionary: the entry of
  // that key) and returns it, or a null pointer when there is none.
  virtual QVS_Obj* remove(const QVS_Obj* probe) = 0;
};

// An ordered list of object pointers, in insertion order. A null pointer is
// never stored.
class VAREZ_EXPORT QVS_List : public QVS_Collection {
 public:
  QVS_List();
  // The same element objects, in the same order.
  QVS_List(const QVS_List& other);
  QVS_List& operator=(const QVS_List& other);
  virtual ~QVS_List();

  virtual void clearAndDestroy();
  virtual unsigned entries() const;
  virtual void clear();
  virtual void apply(QVS_ApplyFunction function, void* data);
  virtual QVS_Obj* find(const QVS_Obj* probe) const;
  virtual QVS_Obj* insert(QVS_Obj* element);
  virtual int contains(const QVS_Obj* probe) const;
  virtual QVS_Iterator* get_iterator();
  virtual QVS_Obj* append(QVS_Obj* element);
  virtual QVS_Obj* remove(const QVS_Obj* probe);
  // The element that is `object` itself (pointer identity), or null.
  virtual QVS_Obj* findReference(const QVS_Obj* object) const;
  // How many elements are equal to `probe`.
  virtual unsigned occurrencesOf(const QVS_Obj* probe) const;
  // Takes out the first element that is `object` itself; returns it or null.
  virtual QVS_Obj* removeReference(const QVS_Obj* object);
  virtual int containsReference(const QVS_Obj* object) const;
  // The first element, or null when the list is empty.
  virtual QVS_Obj* get_an_elem() const;

  // Element at `index` (0-based), or null past the end. Not virtual.
  QVS_Obj* at(unsigned index) const;

  struct Rep;

 private:
  Rep* rep_;
};

// A finer hash of a key, for keys whose class hash crowds many keys onto one
// value. Keys that are equal by isEqual must give the same digest.
typedef unsigned (*QVS_KeyDigest)(const QVS_Obj* key);

// A hash table from key objects to value objects. Keys are found through the
// key class's hash and isEqual; a lookup hashes its probe once and compares it
// only with the stored keys whose hash value (and digest, when the dictionary
// has a digest function) is the same. The table grows as entries are added.
// Its walking order is insertion order.
class VAREZ_EXPORT QVS_Dictionary : public QVS_Collection {
 public:
  // `size` is the initial number of buckets; the table grows beyond it.
  explicit QVS_Dictionary(unsigned size = 64);
  // Copies share the key and value objects.
  QVS_Dictionary(const QVS_Dictionary& other);
  QVS_Dictionary& operator=(const QVS_Dictionary& other);
  virtual ~QVS_Dictionary();

  virtual void clearAndDestroy();
  virtual unsigned entries() const;
  virtual void clear();
  // Applied to each key, in walking order.
  virtual void apply(QVS_ApplyFunction function, void* data);
  virtual QVS_Obj* find(const QVS_Obj* key) const;
  // insertKeyAndValue(key, null).
  virtual QVS_Obj* insert(QVS_Obj* key);
  virtual int contains(const QVS_Obj* key) const;
  // A new QVS_Dictionary_Iterator, reset; the caller owns it.
  virtual QVS_Iterator* get_iterator();
  virtual QVS_Obj* append(QVS_Obj* key);
  // Takes out the entry whose key equals `key`; returns its stored key, or
  // null when there is none. Destroys nothing.
  virtual QVS_Obj* remove(const QVS_Obj* key);

  // Files `value` under `key` and returns `key`. When the dictionary already
  // holds a key equal to `key`, the held entry (key and value) stays as it
  // was and the result is a null pointer. A null key is refused (null).
  QVS_Obj* insertKeyAndValue(QVS_Obj* key, QVS_Obj* value);
  // The value of the key equal to `key`, or null.
  QVS_Obj* findValue(const QVS_Obj* key) const;
  // Sets the digest function used beside hash (null: none). Every key held
  // and every probe must be of a class the function can read. Copies and
  // assignments carry it.
  void setKeyDigest(QVS_KeyDigest digest);

  struct Rep;

 private:
  friend class QVS_Dictionary_Iterator;
  Rep* rep_;
};

// Base of every iterator.
class VAREZ_EXPORT QVS_Iterator {
 public:
  QVS_Iterator() {}
  // Advances and returns the next element, or null after the last.
  virtual QVS_Obj* operator()() = 0;
  // Stands before the first element again.
  virtual void reset() = 0;
  virtual ~QVS_Iterator();

 private:
  QVS_Iterator(const QVS_Iterator&);
  QVS_Iterator& operator=(const QVS_Iterator&);
};

class VAREZ_EXPORT QVS_List_Iterator : public QVS_Iterator {
 public:
  explicit QVS_List_Iterator(QVS_List& list);
  virtual QVS_Obj* operator()();
  virtual void reset();
  virtual ~QVS_List_Iterator();

 private:
  QVS_List* list_;
  unsigned next_;  // index of the element the next advance returns
  bool done_;      // returned null since the last reset
};

class VAREZ_EXPORT QVS_HashTable_Iterator : public QVS_Iterator {
 public:
  QVS_HashTable_Iterator() {}
  virtual ~QVS_HashTable_Iterator();
};

class VAREZ_EXPORT QVS_Set_Iterator : public QVS_HashTable_Iterator {
 public:
  QVS_Set_Iterator() {}
  virtual ~QVS_Set_Iterator();
};

// Walks a dictionary's keys in its walking order (insertion order).
class VAREZ_EXPORT QVS_Dictionary_Iterator : public QVS_Set_Iterator {
 public:
  explicit QVS_Dictionary_Iterator(QVS_Dictionary& dictionary);
  // Advances and returns the next key, or null after the last.
  virtual QVS_Obj* operator()();
  virtual void reset();
  virtual ~QVS_Dictionary_Iterator();
  // The key of the current entry: null before the first advance, after the
  // last, or when the current entry has been removed since.
  virtual QVS_Obj* key() const;
  // The value of the current entry, or null as for key().
  QVS_Obj* value() const;

 private:
  QVS_Dictionary* dictionary_;
  unsigned next_;     // entry index the next advance starts looking at
  unsigned current_;  // entry index of the current entry
  bool has_current_;
  unsigned stamp_;  // the dictionary's layout stamp when current_ was taken
};

#endif  // VAREZ_OUTSIDE_VORRIDEZO_H
