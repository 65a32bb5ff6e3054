// Finding factory parts and walking them. A lookup compares a probe record
// built on the stack, so it never allocates.
#include "varez/document.h"

QV_MapFPart* VAREZ::GetFactoryPart(char* name, char* cellName) {
  QV_MapFPart probe(name, cellName, nullptr, false);
  return static_cast<QV_MapFPart*>(m_factoryParts.find(&probe));
}

// Through the virtual table, so a subclass's lookup decides.
bool VAREZ::IsFactoryPartExists(char* name, char* cellName) {
  return GetFactoryPart(name, cellName) != nullptr;
}

QV_MapLibList* VAREZ::GetPartLibList(char* name, char* cellName) {
  QV_MapFPart probe(name, cellName, nullptr, false);
  return static_cast<QV_MapLibList*>(m_factoryParts.findValue(&probe));
}

int VAREZ::GetNumOfFactoryParts() {
  return static_cast<int>(m_factoryParts.entries());
}

QV_MapFPart* VAREZ::GetFirstFactoryPart() {
  m_factoryIter->reset();
  return static_cast<QV_MapFPart*>((*m_factoryIter)());
}

QV_MapFPart* VAREZ::GetNextFactoryPart() {
  return static_cast<QV_MapFPart*>((*m_factoryIter)());
}
