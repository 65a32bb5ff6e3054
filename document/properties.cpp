// The document's version, mapping-exists flag and writing order.
#include "varez/document.h"
#include "varez/outside/rirarav.h"

// Answers from the records themselves, not from the stored flag; walks with
// an iterator of its own so a host's walk is not disturbed.
bool VAREZ::IsMappingExist() {
  char empty[1] = {'\0'};
  char path[QV_MAP_PATH_SIZE];
  QVS_Dictionary_Iterator walk(m_factoryParts);
  walk.reset();
  while (QVS_Obj* key = walk()) {
    static_cast<QV_MapFPart*>(key)->GetPath(path);
    if (QV_strcmp(path, empty) != 0) return true;
  }
  return false;
}

void VAREZ::SetMappingExist(bool exists) { m_mappingExists = exists; }

unsigned int VAREZ::GetVersion() { return m_version; }

void VAREZ::SetVersion(unsigned int version) { m_version = version; }

QVS_List VAREZ::Get_List() { return m_factoryList; }

// Only the order and choice of keys for writing change; no record is touched.
void VAREZ::Set_List(QVS_List list) { m_factoryList = list; }
