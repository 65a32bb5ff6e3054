// QV_MapPart: a named part with a path, the base of factory parts and
// library parts.
//
// Text fields are fixed arrays inside the record: the record owns no heap
// memory and keeps no caller's pointer. Text enters by a copy bounded by the
// field's size (a longer text is cut to size - 1 bytes) and leaves by a
// bounded copy into the caller's buffer, which must hold at least the field's
// size. A null pointer passed as text counts as the empty string.
//
// Identity: a QV_MapPart is identified by its name alone; hash and isEqual use
// nothing else. The name is set only by construction and assignment.
//
// Threads: a record is used by one thread at a time.
//
// The order of the virtual functions is part of the binary interface.
#ifndef VAREZ_MAP_PART_H
#define VAREZ_MAP_PART_H

#include "varez/export.h"
#include "varez/outside/vorridezo.h"

// Field sizes, terminator included.
enum {
  QV_MAP_NAME_SIZE = 100,  // names, cell names, hints, codes, series names
  QV_MAP_PATH_SIZE = 512   // paths and generic paths
};

class VAREZ_EXPORT QV_MapPart : public QVS_Obj {
 public:
  // Name and path both default to the empty string.
  QV_MapPart(char* name = 0, char* path = 0);
  QV_MapPart(QV_MapPart& other);
  virtual ~QV_MapPart();

  // 210.
  virtual unsigned short isA() const;
  // H(name), the pairwise hash of the name's bytes (see map_fpart.h).
  virtual unsigned hash() const;
  // 1 when the other record's name equals this one's, byte for byte; else 0.
  // `other` is read as a QV_MapPart; its class is not tested.
  virtual int isEqual(const QVS_Obj* other) const;
  // Copies the name into `buffer` (at least 100 bytes).
  virtual void GetName(char* buffer) const;
  virtual void SetPath(char* path);
  // Copies the path into `buffer` (at least 512 bytes).
  virtual void GetPath(char* buffer);
  // Copies name and path.
  virtual void operator=(QV_MapPart& other);

 protected:
  char m_name[QV_MAP_NAME_SIZE];
  char m_path[QV_MAP_PATH_SIZE];
};

// The string hash of mapping records, over the bytes of `s` (no terminator):
// each byte sign-extended to 32 bits; for each pair (b[i], b[i+1]),
// h ^= (b[i] << 8) | b[i+1]; an odd last byte gives h ^= b[n-1] << 8.
// Its values are part of the interface.
VAREZ_EXPORT unsigned QV_MapHash(const char* s);

#endif  // VAREZ_MAP_PART_H
