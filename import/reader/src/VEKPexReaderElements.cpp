/*
 * Turns an element name into its enum value, and a matrix value name also into an entry number.
 * The first character picks a small table, and Find compares the whole name with the entries of
 * that table in order. A null name and a name in no table both give kOther, so the caller needs no
 * separate check.
 */
#include "VEKPexReaderElements.h"

namespace {

struct NamedElement {
  const char16_t* name;
  VEKPexElement element;
};

// Grouped by first letter so that one switch finds the few candidates.
const NamedElement kA[] = {{u"Attribute", VEKPexElement::kAttribute}, {u"AppObject", VEKPexElement::kAppObject}};
const NamedElement kC[] = {{u"Child", VEKPexElement::kChild}};
const NamedElement kD[] = {
    {u"Document", VEKPexElement::kDocument}, {u"DocLink", VEKPexElement::kDocLink}, {u"Data", VEKPexElement::kData}};
const NamedElement kE[] = {{u"E-BOM", VEKPexElement::kEBOM}, {u"Exposition", VEKPexElement::kExposition}};
const NamedElement kI[] = {{u"IssuedFrom", VEKPexElement::kIssuedFrom}};
const NamedElement kO[] = {{u"Owner", VEKPexElement::kOwner}};
const NamedElement kP[] = {{u"Position", VEKPexElement::kPosition},
                           {u"PointsTo", VEKPexElement::kPointsTo},
                           {u"PtdLink", VEKPexElement::kPtdLink},
                           {u"PointedObject", VEKPexElement::kPointedObject}};
const NamedElement kR[] = {{u"RefLink", VEKPexElement::kRefLink},
                           {u"Reference", VEKPexElement::kReference},
                           {u"Rep", VEKPexElement::kRep},
                           {u"Root", VEKPexElement::kRoot}};
const NamedElement kS[] = {{u"Shape", VEKPexElement::kShape}, {u"Structure", VEKPexElement::kStructure}};
const NamedElement kT[] = {{u"TechObjects", VEKPexElement::kTechObjects}};

bool Equal(const XMLCh* a, const char16_t* b) {
  // The loop stops at the end of a or at the first difference, and the last comparison accepts
  // only if both texts end there: Doc against Document stops at 0 and u, which differ.
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

template <size_t N>
VEKPexElement Find(const XMLCh* name, const NamedElement (&table)[N]) {
  for (const NamedElement& e : table)
    if (Equal(name, e.name)) return e.element;
  return VEKPexElement::kOther;
}

}  // namespace

VEKPexElement VEKPexClassifyElement(const XMLCh* name, int* valueEntry) {
  if (!name) return VEKPexElement::kOther;
  switch (name[0]) {
    case u'V':
    case u'T':
      // The tests run left to right, so a lone V or T stops at its terminator and name[2] is not
      // read. V4 gives 0 + 3 = 3 and T2 gives 9 + 1 = 10; V10 fails on name[2].
      if (name[1] >= u'1' && name[1] <= (name[0] == u'V' ? u'9' : u'3') && name[2] == 0) {
        if (valueEntry) *valueEntry = (name[0] == u'V' ? 0 : 9) + (name[1] - u'1');
        return VEKPexElement::kValue;
      }
      return name[0] == u'T' ? Find(name, kT) : VEKPexElement::kOther;
    case u'A': return Find(name, kA);
    case u'C': return Find(name, kC);
    case u'D': return Find(name, kD);
    case u'E': return Find(name, kE);
    case u'I': return Find(name, kI);
    case u'O': return Find(name, kO);
    case u'P': return Find(name, kP);
    case u'R': return Find(name, kR);
    case u'S': return Find(name, kS);
    default: return VEKPexElement::kOther;
  }
}
