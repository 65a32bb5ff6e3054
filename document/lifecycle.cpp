// Construction, copies, destruction, filling and clearing of a document.
// Copies share their records with the source; only Clear destroys records.
#include "varez/document.h"

#include "document/factory_part_digest.h"

namespace {

// The size the factory-part dictionary starts with; it grows beyond it.
constexpr unsigned kInitialBuckets = 64;

}  // namespace

VAREZ::VAREZ()
    : m_version(0),
      m_mappingExists(false),
      m_factoryParts(kInitialBuckets),
      m_factoryIter(new QVS_Dictionary_Iterator(m_factoryParts)),
      m_factoryList() {
  m_factoryParts.setKeyDigest(&varez::detail::FactoryPartDigest);
}

// The dictionary's copy carries its digest function.
VAREZ::VAREZ(const VAREZ& other)
    : m_version(other.m_version),
      m_mappingExists(other.m_mappingExists),
      m_factoryParts(other.m_factoryParts),
      m_factoryIter(new QVS_Dictionary_Iterator(m_factoryParts)),
      m_factoryList(other.m_factoryList) {}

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
