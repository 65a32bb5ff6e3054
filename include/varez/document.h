// VAREZ: a part mapping held in memory. For every factory part (a
// QV_MapFPart, identified by name and cell name) the document files the list
// of library parts that may stand for it (a QV_MapLibList), together with the
// mapping file's version and a mapping-exists flag.
//
// Ownership: keys and values are created on the heap by whoever inserts them
// and handed to the document. Clear destroys every key and value that is in
// the dictionary (not their library parts); the destructor destroys none.
// Copies of a document share its records: clear only one of them, and stop
// using the others afterwards.
//
// Names are passed as zero-terminated byte strings and compared byte for
// byte; the document keeps none of the caller's pointers.
//
// Identity: factory parts are equal when name and cell name are equal byte
// for byte. The factory-part dictionary files keys by a digest of those
// bytes beside their hash, so a host subclass of QV_MapFPart whose isEqual
// is looser than byte equality (case folding, say) gets one entry per
// spelling: such a host looks parts up in the spelling it stored.
//
// Threads: one thread at a time, even for queries (they move iterator state
// kept in the document and in each list).
//
// The order of the virtual functions is part of the binary interface.
#ifndef VAREZ_DOCUMENT_H
#define VAREZ_DOCUMENT_H

#include <string>

#include "varez/export.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/outside/vorridezo.h"
#include "varez/read_result.h"

namespace varez {
namespace detail {
class DocumentAccess;
}
}  // namespace varez

class VAREZ_EXPORT VAREZ {
 public:
  // Version 0, flag false, no factory parts.
  VAREZ();
  // Shares the source's records; takes its version and flag; walks its own
  // copy of the dictionary with an iterator of its own, reset.
  VAREZ(const VAREZ& other);
  // Shares the source's records; the records held before are not destroyed.
  VAREZ& operator=(const VAREZ& other);
  // Destroys no record.
  virtual ~VAREZ();

  // Replaces the document's contents with the mapping file at `path` (plain
  // or encrypted, its integrity record checked: see QV_OpenFile and
  // varez/integrity.h). The records held before are let go, not
  // destroyed: call Clear first. EQV_RM_Success when the whole text was read;
  // EQV_RM_Failure when the file could not be opened (the document is then
  // unchanged) or at the first malformed record (what was read before it
  // stays). Running out of memory is one more failure: EQV_RM_Failure, the
  // document as after a malformed record (every factory part read so far with
  // its list) or, before the text was opened, unchanged; nothing is thrown.
  virtual EQV_RM_RetVal Read(char* path, bool encrypted);
  // Whether the file's first data record holds its value in double quotes:
  // EQV_RM_Success (quoted), EQV_RM_NoQuotes, or EQV_RM_Failure (not opened,
  // or no record found, out of memory included). Reads the file only.
  virtual EQV_RM_RetVal DoesQvmContainQuotes(char* path, bool encrypted);
  // Writes the document to `path` (encrypted under the write key of
  // varez/keys.h when `encrypted`, ending with its integrity record when it
  // holds a factory part: varez/integrity.h), after copying the file there to a
  // time-stamped backup, which is deleted afterwards unless `keepBackup`.
  // True only when the new text reached the disk in place of the old file.
  // False when:
  // - a value that would be written holds a carriage return or a line feed
  //   (it would split its record): nothing is touched, no backup is made;
  // - the file cannot be opened for writing (a missing directory, a
  //   read-only or non-regular file, no write key): the version is
  //   unchanged, and a backup just made stays;
  // - the write-out fails (a full disk, a failing device): the file keeps
  //   its previous content, whole, and the backup made by this call stays
  //   even without `keepBackup`, so nothing is lost.
  // The version is counted up once the file is open, whatever follows.
  // Running out of memory is a failure like any other: false, nothing is
  // thrown, and the file keeps its previous content, whole. The library takes
  // the memory for the text before it opens the file, so that a write short
  // of memory fails there, the version as it was; the system's part of the
  // write-out (the cipher, and on Windows the conversion of the paths) may
  // still run short once the file is open: a failed write-out, the version
  // counted up as for any other.
  // The write report of varez/diagnostics.h says which step failed and why.
  virtual bool Write(char* path, bool keepBackup, bool encrypted);
  // Takes the factory part out of the document (and, with `destroy`, destroys
  // its record). Its library list is not destroyed. EQV_RM_Failure when the
  // document holds no such factory part.
  virtual EQV_RM_RetVal Remove(char* name, char* cellName, bool destroy);
  // True when at least one factory part has a non-empty path.
  virtual bool IsMappingExist();
  // Stores the mapping-exists flag, which Read also sets when it reads a
  // library part and copies carry. Nothing in the library reads the flag
  // back: IsMappingExist answers from the factory parts' paths instead.
  virtual void SetMappingExist(bool exists);
  // The stored factory part with that name and cell name, or null. It
  // belongs to the document.
  virtual QV_MapFPart* GetFactoryPart(char* name, char* cellName);
  virtual int GetNumOfFactoryParts();
  virtual bool IsFactoryPartExists(char* name, char* cellName);
  // Starts the document's one walk over its factory parts (in insertion
  // order); null when there are none.
  virtual QV_MapFPart* GetFirstFactoryPart();
  // Continues it; null after the last.
  virtual QV_MapFPart* GetNextFactoryPart();
  // The factory part's library list, or null. It belongs to the document.
  virtual QV_MapLibList* GetPartLibList(char* name, char* cellName);
  // Selects every library part of that name in the factory part's list and
  // deselects every other one (all of them when none has that name). Does
  // nothing for an unknown factory part.
  virtual void SelectLibPartForFactory(char* name, char* cellName, char* libPartName);
  // A copy of the factory-part list: the same keys, in writing order.
  virtual QVS_List Get_List();
  // Replaces the factory-part list (the order, and which parts Write writes:
  // only keys that are also in the dictionary). Records are not touched.
  virtual void Set_List(QVS_List list);
  virtual unsigned int GetVersion();
  virtual void SetVersion(unsigned int version);
  // Takes over `key` (a QV_MapFPart) and `value` (a QV_MapLibList). A key
  // equal to one already held leaves the held entry as it was; the key is
  // added to the factory-part list in any case.
  virtual void Insert(QVS_Obj* key, QVS_Obj* value);

  // Destroys every factory part and library list in the dictionary (not the
  // library parts) and empties the document. Version and flag stay.
  void Clear();

 private:
  friend class varez::detail::DocumentAccess;

  std::string CreateBackupPath(char* path);
  bool CopyMappingFile(char* source, char* destination);

  unsigned int m_version;
  bool m_mappingExists;
  QVS_Dictionary m_factoryParts;
  QVS_Dictionary_Iterator* m_factoryIter;
  QVS_List m_factoryList;
};

#endif  // VAREZ_DOCUMENT_H
