// What the E-BOM reader saw in its most recent parse that makes the loaded
// model wrong in ways the file's reader does not report: the counts behind
// the reading commands' hint to run `ebom validate`. One tally per thread, so
// that loads on several threads each keep their own: reset when a parse
// starts, complete when it reached the end of the document.
#pragma once

#include "VEKHostTypes.h"

class VEKPexXMLLoader;

struct VEKPexLoadTally {
  unsigned long unreadableValues = 0;          // position values that are no number
  unsigned long referencesOnlyLinked = 0;      // named by a RefLink, by no Reference or Root
  unsigned long componentsWithoutReference = 0;  // instances whose Child holds no RefLink
  unsigned long documentsOnlyLinked = 0;       // named by a DocLink, by no Document
  unsigned long structuresWithoutRoot = 0;     // a "Structure" that holds no "Root"
  bool complete = false;                       // the parse reached the end of the document

  unsigned long Errors() const {
    return unreadableValues + referencesOnlyLinked + componentsWithoutReference + documentsOnlyLinked +
           structuresWithoutRoot;
  }
};

// The tally of the calling thread's most recent parse.
VEK_EXPORT const VEKPexLoadTally& VEKPexLastLoadTally();

// Used by the reader: at the start of a parse, for each value it cannot read,
// and at the end, when it counts the rest from the loader's model.
void VEKPexStartLoadTally();
void VEKPexTallyUnreadableValue();
void VEKPexTallyStructureWithoutRoot();
void VEKPexFinishLoadTally(VEKPexXMLLoader& loader);
