/*
 * Implements the base record, a name and a path in fixed fields. The name alone is its identity:
 * hash and isEqual both use it, so records that differ just in path count as equal and share a
 * hash. Names come in through construction or assignment, while the path can also be replaced
 * later.
 */
#include "varez/map_part.h"

#include "varez/outside/rirarav.h"

QV_MapPart::QV_MapPart(char* name, char* path) {
  QV_memset(m_name, 0, sizeof m_name);
  QV_memset(m_path, 0, sizeof m_path);
  QV_strcpy(m_name, sizeof m_name, name);
  QV_strcpy(m_path, sizeof m_path, path);
}

QV_MapPart::QV_MapPart(QV_MapPart& other) : QVS_Obj() {
  QV_memset(m_name, 0, sizeof m_name);
  QV_memset(m_path, 0, sizeof m_path);
  QV_strcpy(m_name, sizeof m_name, other.m_name);
  QV_strcpy(m_path, sizeof m_path, other.m_path);
}

QV_MapPart::~QV_MapPart() {}

unsigned short QV_MapPart::isA() const { return 210; }

unsigned QV_MapPart::hash() const { return QV_MapHash(m_name); }

int QV_MapPart::isEqual(const QVS_Obj* other) const {
  if (other == nullptr) return 0;
  // The cast is unchecked, so the caller must pass a QV_MapPart or a class derived from it.
  const QV_MapPart* part = static_cast<const QV_MapPart*>(other);
  return QV_strcmp(const_cast<char*>(m_name), const_cast<char*>(part->m_name)) == 0
             ? 1
             : 0;
}

void QV_MapPart::GetName(char* buffer) const {
  QV_strcpy(buffer, sizeof m_name, const_cast<char*>(m_name));
}

void QV_MapPart::SetPath(char* path) { QV_strcpy(m_path, sizeof m_path, path); }

void QV_MapPart::GetPath(char* buffer) { QV_strcpy(buffer, sizeof m_path, m_path); }

void QV_MapPart::operator=(QV_MapPart& other) {
  // Copying a field onto itself would be an overlapping copy.
  if (&other == this) return;
  QV_strcpy(m_name, sizeof m_name, other.m_name);
  QV_strcpy(m_path, sizeof m_path, other.m_path);
}
