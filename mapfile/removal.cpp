// VAREZ::Remove: takes one factory part out of the document.
#include "varez/document.h"

EQV_RM_RetVal VAREZ::Remove(char* name, char* cellName, bool destroy) {
  QV_MapFPart* found = GetFactoryPart(name, cellName);
  if (!found) return EQV_RM_Failure;
  m_factoryParts.remove(found);

  // The very record leaves the list when it is there, so that a destroyed
  // record is never left behind in it (the list may also hold equal ones).
  if (m_factoryList.containsReference(found)) {
    m_factoryList.removeReference(found);
  } else if (m_factoryList.contains(found)) {
    m_factoryList.remove(found);
  } else {
    return EQV_RM_Success;  // not in the list: nothing is destroyed
  }
  if (destroy) delete found;
  return EQV_RM_Success;
}
