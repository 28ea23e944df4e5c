#include "VEKPexLoadTally.h"

#include "VEKPexComponent.h"
#include "VEKPexComponentList.h"
#include "VEKPexDocument.h"
#include "VEKPexDocumentImpl.h"
#include "VEKPexDocumentList.h"
#include "VEKPexReference.h"
#include "VEKPexReferenceList.h"
#include "VEKPexXMLLoader.h"

namespace {

thread_local VEKPexLoadTally g_tally;

// Calls visit for every entry of a cursor list.
template <class List, class Item, class Visit>
void ForEach(List* list, Visit visit) {
  if (!list) return;
  list->ResetCursor();
  void* item = nullptr;
  while (list->Next(&item)) {
    if (item) visit(static_cast<Item*>(item));
  }
}

}  // namespace

const VEKPexLoadTally& VEKPexLastLoadTally() { return g_tally; }

void VEKPexStartLoadTally() { g_tally = VEKPexLoadTally(); }

void VEKPexTallyUnreadableValue() { ++g_tally.unreadableValues; }

void VEKPexTallyStructureWithoutRoot() { ++g_tally.structuresWithoutRoot; }

void VEKPexFinishLoadTally(VEKPexXMLLoader& loader) {
  // A Reference or Root element always names its reference; the writer never
  // writes an empty name, and a reference a RefLink made has none, no rep and
  // no attribute.
  VEKPexReferenceList* references = nullptr;
  if (loader.GetReferenceList(&references)) {
    ForEach<VEKPexReferenceList, VEKPexReference>(references, [](VEKPexReference* r) {
      const VEKUnicodeString* name = r->GetName();
      if ((!name || name->IsEmpty()) && r->GetRepCount() == 0 && r->GetAttributeCount() == 0)
        ++g_tally.referencesOnlyLinked;
    });
  }
  VEKPexComponent* root = loader.GetRoot();
  VEKPexComponentList* components = nullptr;
  if (loader.GetComponentList(&components)) {
    ForEach<VEKPexComponentList, VEKPexComponent>(components, [root](VEKPexComponent* c) {
      VEKPexReference* reference = nullptr;
      if (c != root && (!c->GetReference(&reference) || !reference)) ++g_tally.componentsWithoutReference;
    });
  }
  // A Document element always carries its FilePath; a document a DocLink
  // made has none and no name.
  VEKPexDocumentList* documents = nullptr;
  if (loader.GetDocumentList(&documents)) {
    ForEach<VEKPexDocumentList, VEKPexDocument>(documents, [](VEKPexDocument* d) {
      // The model's own documents answer without copying their texts.
      if (const auto* own = dynamic_cast<const VEKPexDocumentImpl*>(d)) {
        if (own->HasNoNameNorPath()) ++g_tally.documentsOnlyLinked;
        return;
      }
      VEKUnicodeString name, path;
      d->GetName(name);
      d->GetFilePath(path);
      if (name.IsEmpty() && path.IsEmpty()) ++g_tally.documentsOnlyLinked;
    });
  }
  g_tally.complete = true;
}
