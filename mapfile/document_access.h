// The mapping file code's way into a VAREZ: its dictionary, its factory-part
// list, its version and flag, and its two private backup helpers. The file
// operations work on the document's own members instead of its virtual
// queries, so a class derived from VAREZ that overrides a lookup does not
// change what is read or written.
#ifndef VAREZ_MAPFILE_DOCUMENT_ACCESS_H
#define VAREZ_MAPFILE_DOCUMENT_ACCESS_H

#include <string>

#include "varez/document.h"

namespace varez::detail {

class DocumentAccess {
 public:
  static QVS_Dictionary& Dictionary(VAREZ& document) { return document.m_factoryParts; }
  static QVS_List& FactoryList(VAREZ& document) { return document.m_factoryList; }
  static unsigned int& Version(VAREZ& document) { return document.m_version; }
  static bool& MappingExists(VAREZ& document) { return document.m_mappingExists; }

  static std::string CreateBackupPath(VAREZ& document, char* path) {
    return document.CreateBackupPath(path);
  }
  static bool CopyMappingFile(VAREZ& document, char* source, char* destination) {
    return document.CopyMappingFile(source, destination);
  }
};

}  // namespace varez::detail

#endif  // VAREZ_MAPFILE_DOCUMENT_ACCESS_H
