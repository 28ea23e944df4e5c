// Hostile input at LoadFile: deep nesting, huge texts. The loader must read
// or refuse them without recursion (no stack overflow in loading, walking or
// destroying the model) and with memory bounded by the input.
#include <gtest/gtest.h>

#include <string>

#include "VEKImportTestSupport.h"

using namespace importtest;

namespace {

class HostileInputTest : public ScratchTest {};

TEST_F(HostileInputTest, HundredThousandNestedChildren) {
  const int depth = 100000;
  std::string xml = "<E-BOM Version=\"0.2\"><Structure><Root Identifier=\"R\" Name=\"R\">";
  xml.reserve(depth * 60);
  for (int i = 0; i < depth; ++i) xml += "<Child Identifier=\"C\" Name=\"n\"><RefLink Id=\"P\"/>";
  for (int i = 0; i < depth; ++i) xml += "</Child>";
  xml += "</Root></Structure></E-BOM>";
  LoaderPtr l = NewLoader();
  ASSERT_TRUE(l->LoadFile(U(Write("deep.xml", xml))));
  // A chain of distinct components, one per level.
  int levels = 0;
  for (VEKPexComponent* c = l->GetRoot(); c;) {
    std::vector<VEKPexComponent*> kids = Children(c);
    ASSERT_LE(kids.size(), 1u);
    c = kids.empty() ? nullptr : kids[0];
    if (c) ++levels;
  }
  EXPECT_EQ(levels, depth);
  VEKPexComponentList* comps = nullptr;
  l->GetComponentList(&comps);
  EXPECT_EQ(comps->GetCount(), depth + 1);
  l.reset();  // destruction walks no tree
}

TEST_F(HostileInputTest, TenMegabyteAttributeAndValueTexts) {
  const std::string big(10 * 1024 * 1024, 'x');
  std::string xml = "<E-BOM Version=\"0.2\"><Document Identifier=\"" + big +
                    "\"/><Structure><Root Identifier=\"R\" Name=\"R\"><Child Identifier=\"C\" Name=\"n\">"
                    "<Position><V1>" + big + "</V1><V2>" + std::string(5 * 1024 * 1024, '1') +
                    "</V2></Position></Child></Root></Structure></E-BOM>";
  LoaderPtr l = NewLoader();
  ASSERT_TRUE(l->LoadFile(U(Write("big.xml", xml))));
  VEKPexDocument* d = l->LookupDocument(U(big));
  ASSERT_NE(d, nullptr);
  VEKUnicodeString id;
  d->GetIdentifier(id);
  EXPECT_EQ(id.GetLengthInChar(), static_cast<int>(big.size()));
  std::vector<double> p = PositionOf(Children(l->GetRoot())[0]);
  EXPECT_EQ(p[0], 1.0);    // not a number: identity
  EXPECT_EQ(p[1], 0.0);    // out of the double range: identity
}

}  // namespace
