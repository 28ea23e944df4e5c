// Equality of the value tree, on which the C++ face's operator== and the
// export's check of repeated assemblies rest: every member counts, at every
// level of the tree.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "ebomkit/ProductValues.h"

namespace {

using ebomkit::ProductValues;

// Builds a small product by hand and checks equality from two sides. The first test compares two
// separately built samples, then alters one place of a fresh sample at a time and expects the
// comparison to fail in both directions. The second works at compile time: it counts how many
// initializers a record's braces accept and compares that with the length of the record's field
// list. The table of changes indexes straight into this sample, so its lists and optional members
// must stay filled wherever a change reads or clears them.
ebom::Product Sample() {
  ebom::Product p;
  ebom::Instance leaf{"Bolt.1", "bolt", ebom::kIdentity, "Bolt", {}};
  p.root = ebom::Instance{"Top.1", "top", ebom::kIdentity, "Top", {leaf}};
  p.references = {{"Top", true, "/p/Top.VEKProduct", {{"PartNumber", "T-1", "String"}}, {"/p/Top.jt"}},
                  {"Bolt", false, "/p/Bolt.VEKPart", {}, {}}};
  // The two documents complement each other: the first has the points-to list, the second the
  // issued-from path and an attribute. Clearing a member that was already empty would change
  // nothing, and its row would then fail.
  p.documents = {{"/p/Top.VEKProduct", "Top", "/p/Top.VEKProduct", "Assembly", "Top.VEKProduct", {"/p/Bolt.VEKPart"},
                  "", {}},
                 {"/p/Bolt.VEKPart", "Bolt", "/p/Bolt.VEKPart", "Part", "Bolt.VEKPart", {}, "/p/Top.VEKProduct",
                  {{"Revision", "B", "String"}}}};
  // All the optional parts are set, because later rows reset one of them and write through the
  // others with an arrow, which needs a value to be there.
  ebom::PtdLink link{"Face", std::string("F.1"), ebom::Data{"App", "d"}, ebom::ObjectLink{"Bolt.1", "s", "r", "Part"}};
  p.techObjects = {{"Seal.1", "seal", "App", ebom::ObjectLink{"Top.1", "", "", ""}, {{"App", "data"}},
                    {{"Width", "3.5", "Double"}}, {link}}};
  return p;
}

TEST(ProductValues, EveryMemberAtEveryLevelCountsForEquality) {
  // Each row makes one change, so a failure names the member that was ignored. The 1e-9 written
  // into a position must count, which rules out a tolerance of that size; the last row appends a
  // copy of an existing object, so only the list's length tells the two apart.
  const std::vector<std::pair<const char*, std::function<void(ebom::Product&)>>> changes = {
      {"no root", [](ebom::Product& p) { p.root.reset(); }},
      {"root id", [](ebom::Product& p) { p.root->id = "Top.2"; }},
      {"child name", [](ebom::Product& p) { p.root->children[0].name = "nut"; }},
      {"child position", [](ebom::Product& p) { p.root->children[0].position[11] = 1e-9; }},
      {"child reference", [](ebom::Product& p) { p.root->children[0].reference = "Nut"; }},
      {"grandchild", [](ebom::Product& p) { p.root->children[0].children.push_back({}); }},
      {"reference name", [](ebom::Product& p) { p.references[1].name = "Nut"; }},
      {"reference kind", [](ebom::Product& p) { p.references[1].assembly = true; }},
      {"reference document", [](ebom::Product& p) { p.references[1].document.clear(); }},
      {"attribute type", [](ebom::Product& p) { p.references[0].attributes[0].type = "Integer"; }},
      {"representation", [](ebom::Product& p) { p.references[0].representations.clear(); }},
      {"document id", [](ebom::Product& p) { p.documents[0].id = "x"; }},
      {"document type", [](ebom::Product& p) { p.documents[0].type = "Part"; }},
      {"source key", [](ebom::Product& p) { p.documents[0].sourceUuid += ";q"; }},
      {"points to", [](ebom::Product& p) { p.documents[0].pointsTo.clear(); }},
      {"issued from", [](ebom::Product& p) { p.documents[1].issuedFrom.clear(); }},
      {"link attribute", [](ebom::Product& p) { p.documents[1].attributes[0].value = "C"; }},
      {"object id", [](ebom::Product& p) { p.techObjects[0].id = "Seal.2"; }},
      {"application", [](ebom::Product& p) { p.techObjects[0].application = "Other"; }},
      {"owner", [](ebom::Product& p) { p.techObjects[0].owner->relativeId = "r"; }},
      {"no owner", [](ebom::Product& p) { p.techObjects[0].owner.reset(); }},
      {"data", [](ebom::Product& p) { p.techObjects[0].data[0].data = "other"; }},
      {"object attribute", [](ebom::Product& p) { p.techObjects[0].attributes[0].name = "Depth"; }},
      {"pointed object", [](ebom::Product& p) { p.techObjects[0].ptdLinks[0].pointedObject.reset(); }},
      {"link data", [](ebom::Product& p) { p.techObjects[0].ptdLinks[0].data->application = "B"; }},
      {"doc link", [](ebom::Product& p) { p.techObjects[0].ptdLinks[0].docLink->sourceId = "t"; }},
      {"one more object", [](ebom::Product& p) { p.techObjects.push_back(p.techObjects[0]); }},
  };
  const ebom::Product sample = Sample();
  // Without this check, a comparison that always answered false would pass the whole loop below.
  EXPECT_TRUE(ProductValues::Equal(sample, Sample()));
  for (const auto& [what, change] : changes) {
    ebom::Product changed = Sample();
    change(changed);
    EXPECT_FALSE(ProductValues::Equal(sample, changed)) << what;
    // The reverse order matters for lists of different length: with one object against two, a loop
    // over the left side alone would find no difference.
    EXPECT_FALSE(ProductValues::Equal(changed, sample)) << what;
  }
}

// The number of members of an aggregate: the most initializers that
// T{...} takes, each converting to any member type.
struct AnyMember {
  // T is deduced from the member being initialized, so a nested record or array takes one
  // initializer as a whole instead of spreading over several.
  template <class T>
  operator T() const {
    return T{};
  }
};
// The argument 0 prefers this overload to the variadic one. If the braces do not accept the
// arguments, the return type is ill-formed and the overload drops out silently; the comma makes
// that type bool.
template <class T, class... A>
constexpr auto Initializable(int) -> decltype(T{std::declval<A>()...}, true) {
  return true;
}
template <class T, class... A>
constexpr bool Initializable(...) {
  return false;
}
template <class T, class... A>
constexpr size_t MemberCount() {
  // Adds one initializer per step until one is refused: for three members, three are accepted, the
  // fourth is not, and the result is 3. The count stops at 32, so a larger record would also give
  // 32. The branch must be constexpr, or the recursion would be instantiated without end.
  if constexpr (sizeof...(A) < 32 && Initializable<T, A..., AnyMember>(0)) {
    return MemberCount<T, A..., AnyMember>();
  } else {
    return sizeof...(A);
  }
}

// Compares numbers only, not which members the list names. The decay is there because tuple_size_v
// accepts no reference type.
template <class Record>
constexpr bool EveryMemberListed() {
  return MemberCount<Record>() == std::tuple_size_v<std::decay_t<decltype(ebom::FieldsOf<Record>::list)>>;
}

// A member added to a record but not to its list would be missing from
// Python and from equality.
TEST(ProductValues, EveryMemberOfARecordIsInItsFieldList) {
  EXPECT_TRUE(EveryMemberListed<ebom::InstanceFields>());
  EXPECT_TRUE(EveryMemberListed<ebom::ReferenceFields>());
  EXPECT_TRUE(EveryMemberListed<ebom::DocumentFields>());
  EXPECT_TRUE(EveryMemberListed<ebom::Attribute>());
  EXPECT_TRUE(EveryMemberListed<ebom::ObjectLink>());
  EXPECT_TRUE(EveryMemberListed<ebom::Data>());
  EXPECT_TRUE(EveryMemberListed<ebom::PtdLink>());
  EXPECT_TRUE(EveryMemberListed<ebom::TechObject>());
}

}  // namespace
