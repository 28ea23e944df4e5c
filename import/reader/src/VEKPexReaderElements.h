// The element names the E-BOM reader acts on, matched as UTF-16 without
// transcoding or allocation.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

enum class VEKPexElement {
  kOther,
  kEBOM,
  kExposition,
  kPointsTo,
  kIssuedFrom,
  kRep,
  kShape,
  kDocument,
  kDocLink,
  kStructure,
  kRoot,
  kReference,
  kAttribute,
  kChild,
  kRefLink,
  kPosition,
  kTechObjects,
  kAppObject,
  kPtdLink,
  kPointedObject,
  kData,
  kOwner,
  kValue,  // "V1" to "V9", "T1" to "T3"
};

// The element of that name; for kValue, *valueEntry receives the entry of
// the position matrix it fills ("V1".."V9": 0..8, "T1".."T3": 9..11).
VEKPexElement VEKPexClassifyElement(const XMLCh* name, int* valueEntry);
