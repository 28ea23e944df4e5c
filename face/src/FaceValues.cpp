// Equality of the value types: the toolkit's, which its conversions use too.
#include "ebom/ebom.hpp"
#include "ebomkit/ProductValues.h"

namespace ebom {

using ebomkit::ProductValues;

// Each operator hands its operands to ProductValues::Equal, where their type picks the comparison.
// A change to what counts as equal therefore belongs there and not here. The header's operator!=
// negates these results, so the two can't disagree.
bool operator==(const Attribute& a, const Attribute& b) { return ProductValues::Equal(a, b); }
bool operator==(const Instance& a, const Instance& b) { return ProductValues::Equal(a, b); }
bool operator==(const Reference& a, const Reference& b) { return ProductValues::Equal(a, b); }
bool operator==(const Document& a, const Document& b) { return ProductValues::Equal(a, b); }
bool operator==(const ObjectLink& a, const ObjectLink& b) { return ProductValues::Equal(a, b); }
bool operator==(const Data& a, const Data& b) { return ProductValues::Equal(a, b); }
bool operator==(const PtdLink& a, const PtdLink& b) { return ProductValues::Equal(a, b); }
bool operator==(const TechObject& a, const TechObject& b) { return ProductValues::Equal(a, b); }
bool operator==(const Product& a, const Product& b) { return ProductValues::Equal(a, b); }

}  // namespace ebom
