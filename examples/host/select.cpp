// The host that README.md shows, in full: it reads a mapping file in its
// own form (plain or encrypted), lists its factory parts, selects DIODE_1_STD
// for DIODE_1, writes the file back in the same form and frees every record
// it took over.
//
// Usage: varez_example_select MAP
//
// Written in C++11, as a host on an older compiler would be.
#include <varez/varez.h>  // everything; or the one header per class beside it

#include <cstdio>
#include <string>
#include <vector>

// A document owns its factory parts and library lists (Clear deletes them);
// the library parts are the host's to delete. Every pointer the document
// hands out belongs to it: delete nothing else.
static void FreeRecords(VAREZ& mapping) {
  std::vector<QV_MapLibPart*> parts;
  char name[QV_MAP_NAME_SIZE], cell[QV_MAP_NAME_SIZE];
  for (QV_MapFPart* part = mapping.GetFirstFactoryPart(); part;
       part = mapping.GetNextFactoryPart()) {
    part->GetName(name);
    part->GetCellName(cell);
    if (QV_MapLibList* list = mapping.GetPartLibList(name, cell)) {
      list->ResetIter();
      while (QV_MapLibPart* libraryPart = list->Iter()) parts.push_back(libraryPart);
    }
  }
  for (size_t i = 0; i < parts.size(); ++i) delete parts[i];
  mapping.Clear();
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // The interface takes text as char* (not const): writable, zero-terminated
  // strings. It only reads them, and records copy what they keep (names up
  // to 99 bytes, paths up to 511). argv's strings are writable.
  char* path = argv[1];  // e.g. board.map
  char factory[] = "DIODE_1", noCell[] = "", choice[] = "DIODE_1_STD";

  // The file's own form decides how it is read and written back; keys for
  // encrypted files come from VAREZ_KEY_FILE (see <varez/keys.h>).
  varez::FileInfo info;
  std::string error;
  if (!varez::InspectFile(path, &info, &error) || !info.exists) return 1;

  VAREZ mapping;
  if (mapping.Read(path, info.encrypted) != EQV_RM_Success) {
    FreeRecords(mapping);  // a failed read may have filed records already
    return 1;
  }
  char name[QV_MAP_NAME_SIZE], cell[QV_MAP_NAME_SIZE];
  for (QV_MapFPart* part = mapping.GetFirstFactoryPart(); part;
       part = mapping.GetNextFactoryPart()) {
    part->GetName(name);
    part->GetCellName(cell);
    QV_MapLibList* candidates = mapping.GetPartLibList(name, cell);
    QV_MapLibPart* selected = candidates ? candidates->GetSelected() : 0;
    std::printf("%s: %d candidates, %s selected\n", name, candidates ? candidates->Entries() : 0,
                selected ? "one" : "none");
  }

  mapping.SelectLibPartForFactory(factory, noCell, choice);
  // True only once the new text is on the disk; otherwise the file keeps its
  // previous content. The version is counted up by one.
  const bool written = mapping.Write(path, false, info.encrypted);
  FreeRecords(mapping);
  return written ? 0 : 1;
}
