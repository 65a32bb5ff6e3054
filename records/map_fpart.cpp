/*
 * Implements a record identified by the pair of name and cell name: hash and isEqual read just
 * those two fields, while path, hint and the alternate flag travel along without affecting
 * identity. The base QV_MapPart keeps name and path, so construction, copying and assignment run
 * its part first and then handle the fields added here. Text is copied into fixed fields;
 * GetCellName copies it out again, whereas GetHint hands out the field itself.
 */
#include "varez/map_fpart.h"

#include "varez/outside/rirarav.h"

QV_MapFPart::QV_MapFPart(char* name, char* cellName, char* path,
                         bool supportAlternate)
    : QV_MapPart(name, path), m_supportAlternate(supportAlternate) {
  QV_memset(m_hint, 0, sizeof m_hint);
  QV_memset(m_cellName, 0, sizeof m_cellName);
  QV_strcpy(m_cellName, sizeof m_cellName, cellName);
}

QV_MapFPart::QV_MapFPart(QV_MapFPart& other)
    : QV_MapPart(other), m_supportAlternate(other.m_supportAlternate) {
  QV_memset(m_hint, 0, sizeof m_hint);
  QV_memset(m_cellName, 0, sizeof m_cellName);
  QV_strcpy(m_hint, sizeof m_hint, other.m_hint);
  QV_strcpy(m_cellName, sizeof m_cellName, other.m_cellName);
}

QV_MapFPart::~QV_MapFPart() {}

unsigned short QV_MapFPart::isA() const { return 211; }

// The two halves are hashed on their own, so (abc, d) and (ab, cd) differ.
unsigned QV_MapFPart::hash() const {
  // For (abc, d) this gives 0x0262 ^ 0x6400 = 0x6662, for (ab, cd) 0x6162 ^ 0x6364 = 0x0206.
  return QV_MapHash(m_name) ^ QV_MapHash(m_cellName);
}

int QV_MapFPart::isEqual(const QVS_Obj* other) const {
  if (other == nullptr) return 0;
  const QV_MapFPart* part = static_cast<const QV_MapFPart*>(other);
  if (QV_strcmp(const_cast<char*>(m_name), const_cast<char*>(part->m_name)) != 0)
    return 0;
  return QV_strcmp(const_cast<char*>(m_cellName),
                   const_cast<char*>(part->m_cellName)) == 0
             ? 1
             : 0;
}

void QV_MapFPart::GetCellName(char* buffer) const {
  // The bound is the field's size, not the buffer's, so the caller must provide at least that much
  // room.
  QV_strcpy(buffer, sizeof m_cellName, const_cast<char*>(m_cellName));
}

void QV_MapFPart::SetHint(char* hint) { QV_strcpy(m_hint, sizeof m_hint, hint); }

char* QV_MapFPart::GetHint() { return m_hint; }

void QV_MapFPart::SetSupportAlternate(bool supportAlternate) {
  m_supportAlternate = supportAlternate;
}

bool QV_MapFPart::IsSupportAlternate() { return m_supportAlternate; }

QV_MapFPart& QV_MapFPart::operator=(QV_MapFPart& other) {
  // The base has its own self check, but the two copies below would still copy fields onto
  // themselves.
  if (&other == this) return *this;
  QV_MapPart::operator=(other);
  QV_strcpy(m_hint, sizeof m_hint, other.m_hint);
  QV_strcpy(m_cellName, sizeof m_cellName, other.m_cellName);
  m_supportAlternate = other.m_supportAlternate;
  return *this;
}

// Reads the other's name through its own GetName, as a host's subclass may
// present it; for records of this library the result is that of isEqual.
bool QV_MapFPart::operator==(const QV_MapFPart& other) const {
  char name[QV_MAP_NAME_SIZE];
  char cellName[QV_MAP_NAME_SIZE];
  other.GetName(name);
  QV_strcpy(cellName, sizeof cellName, const_cast<char*>(other.m_cellName));
  return QV_strcmp(const_cast<char*>(m_name), name) == 0 &&
         QV_strcmp(const_cast<char*>(m_cellName), cellName) == 0;
}
