// A small host of the VAREZ library. It builds a mapping document in memory,
// selects a library part, writes the document to a mapping file, reads the
// file back into a second document and prints what that one holds.
//
// Usage: varez_example_host [MAP]
// MAP is the mapping file to write (default: example_host.map in the working
// directory); an existing file there is replaced.
//
// Written in C++11, as a host on an older compiler would be.
#include <varez/varez.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The library takes text as char*; this holds a writable copy of a literal
// for the duration of one call.
class Arg {
 public:
  explicit Arg(const char* text) : m_text(text, text + std::strlen(text) + 1) {}
  operator char*() { return &m_text[0]; }

 private:
  std::vector<char> m_text;
};

void AddLibraryPart(QV_MapLibList* list, const char* name, const char* subseries, bool selected,
                    bool user, bool obsolete, const char* genericPath, const char* path,
                    const char* vendor) {
  QV_MapLibPart* part =
      new QV_MapLibPart(Arg(name), Arg(path), selected, Arg(subseries), user, obsolete);
  part->SetGenericPath(Arg(genericPath));
  part->SetVendorCode(Arg(vendor));
  list->Insert(part);  // the list holds the part from now on
}

// Fills `doc` with two factory parts and their library parts. The document
// takes over the factory parts and the lists created here; the library parts
// stay the host's to delete (DestroyRecords).
void BuildExample(VAREZ& doc) {
  QV_MapFPart* capacitor =
      new QV_MapFPart(Arg("CAP_100N"), Arg("SMD0603"), Arg("C:\\lib\\fp\\cap.fp"), false);
  QV_MapLibList* capacitorParts = new QV_MapLibList();
  AddLibraryPart(capacitorParts, "CAP_100N_A", "X7R", true, false, false, "C:\\lib\\gen\\cap100n",
                 "", "K12");
  AddLibraryPart(capacitorParts, "CAP_100N_B", "", false, true, false, "", "C:\\lib\\parts\\capb",
                 "");
  doc.Insert(capacitor, capacitorParts);

  QV_MapFPart* diode =
      new QV_MapFPart(Arg("DIODE_1"), Arg(""), Arg("C:\\lib\\fp\\diode.fp"), false);
  QV_MapLibList* diodeParts = new QV_MapLibList();
  AddLibraryPart(diodeParts, "DIODE_1_STD", "", false, false, true, "", "", "");
  doc.Insert(diode, diodeParts);
  doc.SetVersion(6);
}

void Print(VAREZ& doc) {
  std::printf("version %u, %d factory parts\n", doc.GetVersion(), doc.GetNumOfFactoryParts());
  char name[QV_MAP_NAME_SIZE];
  char cell[QV_MAP_NAME_SIZE];
  char path[QV_MAP_PATH_SIZE];
  for (QV_MapFPart* factory = doc.GetFirstFactoryPart(); factory != 0;
       factory = doc.GetNextFactoryPart()) {
    factory->GetName(name);
    factory->GetCellName(cell);
    factory->GetPath(path);
    std::printf("%s cell '%s' path '%s'\n", name, cell, path);
    QV_MapLibList* parts = doc.GetPartLibList(name, cell);
    if (parts == 0) continue;
    parts->ResetIter();
    while (QV_MapLibPart* part = parts->Iter()) {
      part->GetName(name);
      std::printf("  %c %s subseries '%s'%s%s\n", part->GetSelect() ? '*' : ' ', name,
                  part->GetSubSeriesName(), part->GetIsUser() ? " user" : "",
                  part->GetIsObsolite() ? " obsolete" : "");
    }
  }
}

// The document destroys its factory parts and lists on Clear, but no part of
// the library destroys a library part: the host frees those itself first.
void DestroyRecords(VAREZ& doc) {
  std::vector<QV_MapLibPart*> parts;
  char name[QV_MAP_NAME_SIZE];
  char cell[QV_MAP_NAME_SIZE];
  for (QV_MapFPart* factory = doc.GetFirstFactoryPart(); factory != 0;
       factory = doc.GetNextFactoryPart()) {
    factory->GetName(name);
    factory->GetCellName(cell);
    QV_MapLibList* list = doc.GetPartLibList(name, cell);
    if (list == 0) continue;
    list->ResetIter();
    while (QV_MapLibPart* part = list->Iter()) parts.push_back(part);
  }
  for (size_t i = 0; i < parts.size(); ++i) delete parts[i];
  doc.Clear();
}

}  // namespace

int main(int argc, char** argv) {
  Arg path(argc > 1 ? argv[1] : "example_host.map");

  VAREZ built;
  BuildExample(built);
  built.SelectLibPartForFactory(Arg("DIODE_1"), Arg(""), Arg("DIODE_1_STD"));
  const bool written = built.Write(path, false, false);
  DestroyRecords(built);
  if (!written) {
    std::fprintf(stderr, "could not write %s\n", static_cast<char*>(path));
    return 1;
  }
  std::printf("wrote %s\n", static_cast<char*>(path));

  VAREZ read;
  const bool ok = read.Read(path, false) == EQV_RM_Success;
  if (ok) {
    Print(read);
  } else {
    std::fprintf(stderr, "could not read %s\n", static_cast<char*>(path));
  }
  DestroyRecords(read);
  return ok ? 0 : 1;
}
