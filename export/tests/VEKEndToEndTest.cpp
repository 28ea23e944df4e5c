// A whole product export through the five interfaces, checked against a
// reviewed expected file: a gearbox with two sub-assemblies that each hold an
// instance "Bolt.1" of the one bolt part, a part used several times, a
// coordinate system, attributes on the root and on references, a
// representation file, an issued document with attributes, a document source
// with qualifiers and a coordinate-system constraint.
#include <string>

#include "VEKExportTestSupport.h"

using namespace vektest;

namespace {

VEKListValVEKUnicodeString List(std::initializer_list<const char*> items) {
  VEKListValVEKUnicodeString list;
  for (const char* s : items) list.Append(s);
  return list;
}

class EndToEndTest : public ExportTest {};

TEST_F(EndToEndTest, GearboxMatchesTheReviewedFile) {
  const VEKUnicodeString gearbox("/prod/gearbox.asm"), housing("/prod/housing.asm"),
      shaft("/prod/shaft.asm"), bolt("/prod/bolt.VEKPart.2"), rev("rev"), pdm("PDM");
  int found = -1;
  // The document links first, as the host walks them.
  ASSERT_EQ(c.links->BeginLinkExport(), S_OK);
  ASSERT_EQ(c.links->AddAssemblyDocument(gearbox, &found, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.links->AddAssemblyDocument(housing, &found, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.links->AddPartDocument(bolt, &found, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.links->EndAssemblyDocument(), S_OK);
  ASSERT_EQ(c.links->AddAssemblyDocument(shaft, &found, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(c.links->AddPartDocument(bolt, &found, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(found, 1);
  ASSERT_EQ(c.links->EndAssemblyDocument(), S_OK);
  ASSERT_EQ(
      c.links->AddIssuedDocument("/prod/drawing.pdf", &found, &gearbox, nullptr, nullptr, nullptr),
      S_OK);
  ASSERT_EQ(c.ps->AddDocumentAttributes(List({"Revision", "Author"}), List({"B", "kim"})), S_OK);
  ASSERT_EQ(c.links->SetDocumentSource("/prod/drawing.pdf", &rev, &pdm), S_OK);
  ASSERT_EQ(c.links->EndAssemblyDocument(), S_OK);
  ASSERT_EQ(c.links->EndLinkExport(), S_OK);

  // The product structure.
  const double housingAt[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 50};
  const double boltAt1[12] = {0, -1, 0, 1, 0, 0, 0, 0, 1, 12.5, -12.5, 0};
  const double boltAt2[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, -12.5, 12.5, 0};
  const double shaftAt[12] = {1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 120.25};
  const double csysAt[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.001, 0, -0.5};
  const VEKUnicodeString top("Gearbox.1"), h1("Housing.1"), s1("Shaft.1"), b1("Bolt.1"),
      b2("Bolt.2"), boltName("M8 bolt");
  int mode = 0, flag = -1;
  ASSERT_EQ(c.ps->BeginProductStructure(mode), S_OK);
  ASSERT_EQ(c.ps->AddAssembly("Gearbox", &flag, &gearbox, nullptr, nullptr, &top, nullptr), S_OK);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(c.ps->AddProductAttribute("Mass", "12.5", "Double"), S_OK);
  ASSERT_EQ(c.ps->AddRepresentationFile("/prod/gearbox.qmx", nullptr), S_OK);
  ASSERT_EQ(c.ps->AddAssembly("Housing", &flag, &housing, housingAt, nullptr, &h1, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddProductAttribute("Material", "Cast iron <GG25> & \"hard\"", "String"), S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", &flag, &bolt, boltAt1, nullptr, &b1, &boltName), S_OK);
  ASSERT_EQ(c.ps->AddProductAttributes(List({"Thread", "Length"}), List({"M8", "40"}), nullptr),
            S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", &flag, &bolt, boltAt2, nullptr, &b2, &boltName), S_OK);
  ASSERT_EQ(c.ps->EndAssembly(), S_OK);
  ASSERT_EQ(c.ps->AddAssembly("Shaft", &flag, &shaft, shaftAt, nullptr, &s1, nullptr), S_OK);
  ASSERT_EQ(c.ps->AddPart("Bolt", &flag, &bolt, boltAt1, nullptr, &b1, &boltName), S_OK);
  ASSERT_EQ(c.ps->EndAssembly(), S_OK);
  ASSERT_EQ(c.ps->AddCoordinateSystem("CS.1", "Origin", csysAt), S_OK);
  ASSERT_EQ(c.ps->EndProductStructure(), S_OK);

  ASSERT_EQ(c.tech->AddCoordinateSystemConstraint("Mate.1", "Shaft to housing", "Shaft.1", "face:3",
                                                  "Housing.1", "face:7", 12.5, 1, -1),
            S_OK);

  const std::string expected = VEKReadWholeFile(EBOM_TEST_DATA_DIR "/gearbox_export.xml");
  const std::string actual = Saved();
  if (actual != expected) {
    // Left in the working directory for review against the expected file.
    VEKWriteWholeFile("gearbox_export.actual.xml", actual);
    ADD_FAILURE() << "differs from gearbox_export.xml; see gearbox_export.actual.xml";
  }
}

}  // namespace
