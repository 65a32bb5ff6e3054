/*
 * Compares two mapping documents down to their library parts, and frees the records of one. The
 * comparison runs from the document's own figures to factory parts to library lists, and stops at
 * the first mismatch, which is the one described in *difference. Both jobs walk with cursors kept
 * inside the documents and lists, so neither may be run within another walk over the same object.
 */
#include "bench/references/document_records.h"

#include <cstring>

namespace varez_bench {
namespace {

std::string Path(QV_MapPart& part) {
  char buffer[QV_MAP_PATH_SIZE];
  part.GetPath(buffer);
  return buffer;
}

// True means a mismatch, the reverse of the Same functions, so that calls chained with || stop at
// the first one. Versions 3 and 4 give: version: "3" against "4".
bool Differ(const std::string& what, const std::string& a, const std::string& b,
            std::string* difference) {
  if (a == b) return false;
  *difference = what + ": \"" + a + "\" against \"" + b + "\"";
  return true;
}

bool SameLibPart(QV_MapLibPart& a, QV_MapLibPart& b, const std::string& where,
                 std::string* difference) {
  const std::string at = where + " library part " + NameOf(a);
  // Packs three flags into one text so a single comparison covers them: selected, not user,
  // obsolete gives "TFT".
  auto flags = [](QV_MapLibPart& p) {
    return std::string(p.GetSelect() ? "T" : "F") + (p.GetIsUser() ? "T" : "F") +
           (p.GetIsObsolite() ? "T" : "F");
  };
  return !(Differ(at + " name", NameOf(a), NameOf(b), difference) ||
           Differ(at + " path", Path(a), Path(b), difference) ||
           Differ(at + " generic path", a.GetGenericPath(), b.GetGenericPath(), difference) ||
           Differ(at + " subseries", a.GetSubSeriesName(), b.GetSubSeriesName(), difference) ||
           Differ(at + " vendor code", a.GetVendorCode(), b.GetVendorCode(), difference) ||
           Differ(at + " series name", a.GetSeriesName(), b.GetSeriesName(), difference) ||
           Differ(at + " flags", flags(a), flags(b), difference));
}

bool SameLists(QV_MapLibList& a, QV_MapLibList& b, const std::string& where,
               std::string* difference) {
  // Equal counts are what let the loop below use partB without a null test.
  if (Differ(where + " library part count", std::to_string(a.Entries()),
             std::to_string(b.Entries()), difference)) {
    return false;
  }
  // The cursor stays where the last walk left it, so both lists must be rewound to start level.
  a.ResetIter();
  b.ResetIter();
  while (QV_MapLibPart* partA = a.Iter()) {
    QV_MapLibPart* partB = b.Iter();
    if (!SameLibPart(*partA, *partB, where, difference)) return false;
  }
  return true;
}

bool SameFactoryPart(VAREZ& docA, QV_MapFPart& a, VAREZ& docB, QV_MapFPart& b,
                     std::string* difference) {
  const std::string at = "factory part " + NameOf(a) + "/" + CellOf(a);
  if (Differ(at + " name", NameOf(a), NameOf(b), difference) ||
      Differ(at + " cell", CellOf(a), CellOf(b), difference) ||
      Differ(at + " path", Path(a), Path(b), difference) ||
      Differ(at + " hint", a.GetHint(), b.GetHint(), difference) ||
      Differ(at + " alternate", a.IsSupportAlternate() ? "T" : "F",
             b.IsSupportAlternate() ? "T" : "F", difference)) {
    return false;
  }
  QV_MapLibList* listA = ListOf(docA, a);
  QV_MapLibList* listB = ListOf(docB, a);
  if (listA == nullptr || listB == nullptr) {
    *difference = at + " has no library list in one document";
    // Two missing lists count as equal, one missing does not. *difference has been written either
    // way and means something only when the result is false.
    return listA == listB;
  }
  return SameLists(*listA, *listB, at, difference);
}

}  // namespace

std::string NameOf(const QV_MapPart& part) {
  char buffer[QV_MAP_NAME_SIZE];
  part.GetName(buffer);
  return buffer;
}

std::string CellOf(const QV_MapFPart& part) {
  char buffer[QV_MAP_NAME_SIZE];
  part.GetCellName(buffer);
  return buffer;
}

// The lookup takes writable character pointers, hence the local copies. Name and cell together
// select the list, within the document given.
QV_MapLibList* ListOf(VAREZ& document, const QV_MapFPart& part) {
  std::string name = NameOf(part), cell = CellOf(part);
  return document.GetPartLibList(name.data(), cell.data());
}

bool SameMapping(VAREZ& a, VAREZ& b, std::string* difference) {
  if (Differ("version", std::to_string(a.GetVersion()), std::to_string(b.GetVersion()),
             difference) ||
      Differ("mapping-exists flag", a.IsMappingExist() ? "T" : "F", b.IsMappingExist() ? "T" : "F",
             difference) ||
      Differ("factory part count", std::to_string(a.GetNumOfFactoryParts()),
             std::to_string(b.GetNumOfFactoryParts()), difference)) {
    return false;
  }
  // GetFactoryPart and GetPartLibList inside the walk do not move it.
  QV_MapFPart* partB = b.GetFirstFactoryPart();
  // Both walks advance in step, so parts are matched by position and the same parts in another
  // order count as different. The two arguments must be separate documents: one document has one
  // cursor, which would move twice per step.
  for (QV_MapFPart* partA = a.GetFirstFactoryPart(); partA != nullptr;
       partA = a.GetNextFactoryPart(), partB = b.GetNextFactoryPart()) {
    if (partB == nullptr) {
      *difference = "the second document ends early";
      return false;
    }
    if (!SameFactoryPart(a, *partA, b, *partB, difference)) return false;
  }
  return true;
}

void DestroyRecords(VAREZ& document) {
  for (QV_MapFPart* part = document.GetFirstFactoryPart(); part != nullptr;
       part = document.GetNextFactoryPart()) {
    QV_MapLibList* list = ListOf(document, *part);
    if (list == nullptr) continue;
    // After this loop the list holds pointers to deleted parts, so it is emptied at once, before
    // document.Clear() gets to it. The factory parts are not deleted here but left to Clear().
    list->ResetIter();
    while (QV_MapLibPart* libPart = list->Iter()) delete libPart;
    list->clear();
  }
  document.Clear();
}

}  // namespace varez_bench
