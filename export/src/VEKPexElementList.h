// A small stack-like list of DOM elements, counted from 1. It never owns the
// elements: they belong to their document.
#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "VEKCollections.h"

class VEKPexElementList {
 public:
  VEKPexElementList();
  ~VEKPexElementList();
  VEKPexElementList(const VEKPexElementList&) = delete;
  VEKPexElementList& operator=(const VEKPexElementList&) = delete;

  // Stores element at position (1 = front, the others move back).
  void InsertAt(int position, xercesc::DOMElement* element);
  int Size() const;
  // The element at position, null when the position is out of range.
  xercesc::DOMElement* ElementAt(int position) const;
  // Removes the position; out of range does nothing.
  void RemoveAt(int position);

 private:
  VEKRawCollPV items;  // a VEKCollecRoot of element pointers
};
