#include <clocale>
#include <cstring>

#include "VEKExportTestSupport.h"

using namespace vektest;

namespace {

class ProductStructureTest : public ExportTest {};

TEST_F(ProductStructureTest, Smoke) {
  int mode = 0, flag = -1;
  EXPECT_EQ(c.ps->BeginProductStructure(mode), S_OK);
  VEKUnicodeString d1("/parts/D1.asm"), d2("/parts/D2.VEKPart");
  EXPECT_EQ(c.ps->AddAssembly("A", &flag, &d1, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(c.ps->AddProductAttribute("N", "W", "T"), S_OK);
  double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20.5, -0.5};
  VEKUnicodeString i1("I1"), k1("K1"), i2("I2"), k2("K2");
  EXPECT_EQ(c.ps->AddPart("P", &flag, &d2, m, nullptr, &i1, &k1), S_OK);
  EXPECT_EQ(c.ps->AddPart("P", &flag, &d2, m, nullptr, &i2, &k2), S_OK);
  EXPECT_EQ(c.ps->EndProductStructure(), S_OK);
  std::printf("%s", Saved().c_str());
}

}  // namespace
