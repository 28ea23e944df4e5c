/*
 * Keeps DOM element pointers in a raw pointer collection and casts them back on reading.
 */
#include "VEKPexElementList.h"

using namespace xercesc;

VEKPexElementList::VEKPexElementList() : items(0) {}

VEKPexElementList::~VEKPexElementList() {
  // Back to front, so no removal shifts a position still to visit.
  for (int i = items.Size(); i >= 1; --i) items.RemovePosition(i);
}

void VEKPexElementList::InsertAt(int position, DOMElement* element) {
  items.InsertAt(position, element);
}

int VEKPexElementList::Size() const { return items.Size(); }

DOMElement* VEKPexElementList::ElementAt(int position) const {
  return static_cast<DOMElement*>(items[position]);
}

void VEKPexElementList::RemoveAt(int position) { items.RemovePosition(position); }
