// Choosing which library part stands for a factory part.
#include "varez/document.h"
#include "varez/outside/rirarav.h"

// Every part of that name ends up selected and every other one deselected,
// so a name that no part holds deselects them all. The walk uses the list's
// own iterator (through GetPartLibList's virtual slot, so a subclass's lookup
// decides which list).
void VAREZ::SelectLibPartForFactory(char* name, char* cellName,
                                    char* libPartName) {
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
