// QV_MapFPart: a factory part, the key under which a mapping document files
// its library list. See map_part.h for the rules on text fields.
//
// Identity: name together with cell name. Path, hint and the
// support-alternate flag take no part in hash or equality. The name and cell
// name are set only by construction and assignment.
//
// Threads: a record is used by one thread at a time, like the document that
// holds it.
#ifndef VAREZ_MAP_FPART_H
#define VAREZ_MAP_FPART_H

#include "varez/export.h"
#include "varez/map_part.h"

class VAREZ_EXPORT QV_MapFPart : public QV_MapPart {
 public:
  // Hint empty.
  QV_MapFPart(char* name, char* cellName, char* path, bool supportAlternate);
  // All five fields.
  QV_MapFPart(QV_MapFPart& other);
  virtual ~QV_MapFPart();

  // 211.
  virtual unsigned short isA() const;
  // H(name) XOR H(cell name); the two strings are hashed separately.
  virtual unsigned hash() const;
  // 1 when name and cell name both equal the other's (names first); else 0.
  // `other` is read as a QV_MapFPart; its class is not tested.
  virtual int isEqual(const QVS_Obj* other) const;

  // Copies the cell name into `buffer` (at least 100 bytes).
  void GetCellName(char* buffer) const;
  void SetHint(char* hint);
  // The record's own hint array; valid while the record lives.
  char* GetHint();
  void SetSupportAlternate(bool supportAlternate);
  bool IsSupportAlternate();

  // Copies name, path, hint, cell name and flag. (Assigning through a
  // QV_MapPart reference copies only name and path.)
  QV_MapFPart& operator=(QV_MapFPart& other);
  using QV_MapPart::operator=;
  // Same result as isEqual.
  bool operator==(const QV_MapFPart& other) const;

 protected:
  char m_hint[QV_MAP_NAME_SIZE];
  char m_cellName[QV_MAP_NAME_SIZE];
  bool m_supportAlternate;
};

#endif  // VAREZ_MAP_FPART_H
