// The mapping document's core: construction, copies, destruction, filling
// and clearing; finding factory parts and walking them; choosing the selected
// library part; the version, the mapping-exists flag and the writing order.
// Copies share their records with the source; only Clear destroys records.
// A lookup compares a probe record built on the stack, so it never
// allocates.
#include "varez/document.h"

#include "records/factory_part_digest.h"
#include "varez/outside/rirarav.h"

namespace {

// The size the factory-part dictionary starts with; it grows beyond it.
constexpr unsigned kInitialBuckets = 64;

}  // namespace

// The iterator, the one member held by a plain pointer, is made last, once
// every other member stands: running out of memory on the way leaks nothing.
VAREZ::VAREZ()
    : m_version(0),
      m_mappingExists(false),
      m_factoryParts(kInitialBuckets),
      m_factoryIter(nullptr),
      m_factoryList() {
  varez::records::IndexByFactoryPartDigest(m_factoryParts);
  m_factoryIter = new QVS_Dictionary_Iterator(m_factoryParts);
}

// The dictionary's copy carries its digest function.
VAREZ::VAREZ(const VAREZ& other)
    : m_version(other.m_version),
      m_mappingExists(other.m_mappingExists),
      m_factoryParts(other.m_factoryParts),
      m_factoryIter(nullptr),
      m_factoryList(other.m_factoryList) {
  m_factoryIter = new QVS_Dictionary_Iterator(m_factoryParts);
}

// The target keeps its own walk; it meets the new contents once a walk is
// started again.
VAREZ& VAREZ::operator=(const VAREZ& other) {
  if (&other == this) return *this;
  m_version = other.m_version;
  m_mappingExists = other.m_mappingExists;
  m_factoryParts = other.m_factoryParts;
  m_factoryList = other.m_factoryList;
  return *this;
}

// Records outlive the document: copies may still share them.
VAREZ::~VAREZ() {
  delete m_factoryIter;
  m_factoryParts.clear();
}

// A key equal to one already held leaves the held entry in the dictionary;
// the list takes the key anyway, so the list records every Insert in order.
void VAREZ::Insert(QVS_Obj* key, QVS_Obj* value) {
  m_factoryParts.insertKeyAndValue(key, value);
  m_factoryList.insert(key);
}

// Removing an entry changes the dictionary under the walk, so the walk
// starts again from the first remaining entry after each removal.
void VAREZ::Clear() {
  QVS_Dictionary_Iterator walk(m_factoryParts);
  walk.reset();
  walk();
  QVS_Obj* key = walk.key();
  while (key != nullptr) {
    QVS_Obj* value = walk.value();
    m_factoryParts.remove(key);
    delete value;
    delete key;
    walk.reset();
    walk();
    key = walk.key();
  }
  m_factoryList.clear();
  m_factoryParts.clear();
}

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

int VAREZ::GetNumOfFactoryParts() { return static_cast<int>(m_factoryParts.entries()); }

QV_MapFPart* VAREZ::GetFirstFactoryPart() {
  m_factoryIter->reset();
  return static_cast<QV_MapFPart*>((*m_factoryIter)());
}

QV_MapFPart* VAREZ::GetNextFactoryPart() { return static_cast<QV_MapFPart*>((*m_factoryIter)()); }

// Every part of that name ends up selected and every other one deselected,
// so a name that no part holds deselects them all. The walk uses the list's
// own iterator (through GetPartLibList's virtual slot, so a subclass's lookup
// decides which list).
void VAREZ::SelectLibPartForFactory(char* name, char* cellName, char* libPartName) {
  QV_MapLibList* list = GetPartLibList(name, cellName);
  if (list == nullptr) return;
  char partName[QV_MAP_PATH_SIZE];
  QV_memset(partName, 0, sizeof partName);
  list->ResetIter();
  while (QV_MapLibPart* part = list->Iter()) {
    part->GetName(partName);
    part->SetSelect(QV_strcmp(partName, libPartName) == 0);
  }
}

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
