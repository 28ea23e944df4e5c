// ebom::Export: what it writes loads back as the same values, and what it
// cannot write is refused naming the item at fault.
#include <gtest/gtest.h>

#include "FaceTestSupport.h"

namespace {

// A position is twelve numbers: nine for the rotation, here the identity, then the translation.
// Part("Pin.1", "Pin", 1) is named "Pin.1 name" and sits at (1, 2.5, -3), so a lost sign or
// fraction shows up in the comparison.
ebom::Instance Part(const std::string& id, const std::string& reference, double x) {
  return {id, id + " name", {1, 0, 0, 0, 1, 0, 0, 0, 1, x, 2.5, -3}, reference, {}};
}

// A small product built in memory: a sub-assembly used twice, parts, a
// coordinate system, attributes, representation files, a drawing issued from
// a part's document, a technological object.
ebom::Product Bracket() {
  ebom::Product p;
  ebom::Instance arm{"Arm.1", "left arm", ebom::kIdentity, "Arm", {Part("Pin.1", "Pin", 1), Part("Pin.2", "Pin", 2)}};
  // Copying keeps the children of both arms equal. The export refuses two instances of one
  // reference whose children differ, as the "instances differ" case shows by removing a child of
  // Arm.2 alone.
  ebom::Instance arm2 = arm;
  arm2.id = "Arm.2";
  arm2.name = "right arm";
  // A quarter turn about the third axis, moved by 10 along the first. The rotation is not
  // symmetric, so a transposed one would not compare equal after the load.
  arm2.position = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0};
  ebom::Instance cs{"CS.1", "mount", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 5}, ebom::kCoordinateSystemReference, {}};
  // The top instance's id names its reference in the file.
  p.root = ebom::Instance{"Bracket", "Bracket B-7", ebom::kIdentity, "Bracket", {arm, arm2, Part("Plate.1", "Plate", 0), cs}};
  // References are compared whole after the load, so the empty type of "Note" and the UTF-8 bytes
  // in the material have to come back unchanged.
  p.references = {
      {"Bracket", true, "/p/Bracket.VEKProduct", {{"PartNumber", "B-7", "String"}}, {"/p/Bracket.jt"}},
      {"Arm", true, "/p/Arm.VEKProduct", {}, {}},
      {"Pin", false, "/p/Pin.VEKPart", {{"Mass", "0.1", "Double"}, {"Note", "see drawing", ""}}, {"/p/Pin.stp"}},
      {"Plate", false, "/p/Plate.VEKPart", {{"Material", "S235 \xc3\xa4", "String"}}, {}},
  };
  ebom::Document drawing;
  drawing.id = drawing.path = "/p/Plate.pdf";
  drawing.name = "plate drawing";
  drawing.issuedFrom = "/p/Plate.VEKPart";
  drawing.attributes = {{"Revision", "A", "String"}};
  p.documents.push_back(drawing);
  ebom::TechObject seal{"Seal.1", "seal", "SealingDesign", ebom::ObjectLink{"Plate.1", "", "", "Instance"},
                        {{"SealingDesign", "w=2"}}, {{"Width", "2", "Double"}}, {}};
  seal.ptdLinks.push_back({"face", std::string("Face.9"), ebom::Data{"SealingDesign", "f=9"},
                           ebom::ObjectLink{"/p/Plate.VEKPart", "", "", "Part"}});
  p.techObjects.push_back(seal);
  return p;
}

TEST(FaceExport, ValuesSurviveExportAndLoad) {
  VEKScratchDir dir;
  const ebom::Product built = Bracket();
  // An Error converts to true when it holds a failure, hence ASSERT_FALSE. The second Export call
  // runs only when the assertion fails, to fetch the message.
  ASSERT_FALSE(ebom::Export(built, dir / "bracket.xml")) << ebom::Export(built, dir / "bracket.xml").message;
  ebom::LoadResult loaded = ebom::Load(dir / "bracket.xml");
  ASSERT_TRUE(loaded.ok()) << loaded.error.message;
  const ebom::Product& p = loaded.product;
  EXPECT_EQ(p.root, built.root);
  for (const ebom::Reference& r : built.references) {
    const ebom::Reference* back = Named(p.references, r.name);
    ASSERT_TRUE(back) << r.name;
    EXPECT_EQ(*back, r) << r.name;
  }
  EXPECT_EQ(p.techObjects, built.techObjects);
  const ebom::Document* drawing = Named(p.documents, "/p/Plate.pdf");
  ASSERT_TRUE(drawing);
  EXPECT_EQ(drawing->name, "plate drawing");
  EXPECT_EQ(drawing->issuedFrom, "/p/Plate.VEKPart");
  EXPECT_EQ(drawing->attributes, built.documents[0].attributes);

  // What was loaded is exported again to the same values, documents included.
  ASSERT_FALSE(ebom::Export(p, dir / "again.xml"));
  ebom::LoadResult again = ebom::Load(dir / "again.xml");
  ASSERT_TRUE(again.ok()) << again.error.message;
  // Both sides come from a load here, so the whole product is compared, including the order of its
  // references and documents.
  EXPECT_EQ(again.product, p);
}

TEST(FaceExport, GearboxRoundTrip) {
  VEKScratchDir dir;
  ebom::LoadResult first = ebom::Load(EBOM_GEARBOX_XML);
  ASSERT_TRUE(first.ok()) << first.error.message;
  ebom::Error e = ebom::Export(first.product, dir / "gearbox.xml");
  ASSERT_FALSE(e) << e.message;
  ebom::LoadResult second = ebom::Load(dir / "gearbox.xml");
  ASSERT_TRUE(second.ok()) << second.error.message;
  EXPECT_EQ(second.product.root, first.product.root);
  EXPECT_EQ(second.product.references, first.product.references);
  EXPECT_EQ(second.product.techObjects, first.product.techObjects);
  // Equal counts rule out extra documents, which the lookups by path below would not notice. The
  // order of the documents stays free.
  ASSERT_EQ(second.product.documents.size(), first.product.documents.size());
  for (const ebom::Document& d : first.product.documents) {
    const ebom::Document* back = Named(second.product.documents, d.path);
    ASSERT_TRUE(back) << d.path;
    EXPECT_EQ(*back, d) << d.path;
  }
}

TEST(FaceExport, TechObjectsToAFileOfTheirOwn) {
  VEKScratchDir dir;
  ebom::ExportOptions options;
  // With techFile set, the technological objects go to that file alone: the id Seal.1 must be
  // absent from the main file and present in the other.
  options.techFile = dir / "tech.xml";
  ASSERT_FALSE(ebom::Export(Bracket(), dir / "bracket.xml", options));
  EXPECT_EQ(VEKReadWholeFile(dir / "bracket.xml").find("Seal.1"), std::string::npos);
  EXPECT_NE(VEKReadWholeFile(dir / "tech.xml").find("Seal.1"), std::string::npos);
}

struct ExportRefusal {
  const char* name;
  void (*change)(ebom::Product&);
  ebom::Errc code;
  const char* where;  // in the message
};

TEST(FaceExport, RefusalsNameTheItem) {
  const ExportRefusal cases[] = {
      {"no root", [](ebom::Product& p) { p.root.reset(); }, ebom::Errc::export_refused, "/root"},
      {"unknown reference", [](ebom::Product& p) { p.root->children[2].reference = "Nothing"; },
       ebom::Errc::export_refused, "/root/children/2/reference"},
      {"instances differ", [](ebom::Product& p) { p.root->children[1].children.pop_back(); },
       ebom::Errc::export_refused, "/root/children/1/children"},
      {"instance id twice", [](ebom::Product& p) { p.root->children[2].id = "Arm.1"; }, ebom::Errc::export_refused,
       "/root/children/2/id"},
      {"pointsTo nothing", [](ebom::Product& p) { p.documents[0].pointsTo = {"/p/missing"}; },
       ebom::Errc::export_refused, "/documents/0/pointsTo/0"},
      {"nested too deeply",
       [](ebom::Product& p) {
         // The pointer moves to the child just added, so a later push_back grows only that child's
         // own list and never moves the vector that holds it. Each level has a reference of its
         // own, so that depth is what gets refused: 300 levels against a limit of 256.
         ebom::Instance* at = &*p.root;
         for (int i = 0; i < 300; ++i) {
           std::string reference = "Level" + std::to_string(i);
           p.references.push_back({reference, true, "", {}, {}});
           at->children.push_back({reference + ".1", "", ebom::kIdentity, reference, {}});
           at = &at->children.back();
         }
       },
       ebom::Errc::export_refused, "assemblies nested more than 256 levels deep"},
  };
  VEKScratchDir dir;
  for (const ExportRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    ebom::Product p = Bracket();
    c.change(p);
    // The cases can share one path because a refused export must leave no file, which the last
    // check in the loop confirms.
    std::string out = dir / "refused.xml";
    ebom::Error e = ebom::Export(p, out);
    ASSERT_TRUE(e);
    EXPECT_EQ(e.code, c.code) << e.message;
    EXPECT_NE(e.message.find(c.where), std::string::npos) << e.message;
    EXPECT_FALSE(std::filesystem::exists(out)) << "a refused export wrote its file";
  }
  // The product is the valid one and only the directory is missing, so the code is cannot_write
  // rather than export_refused.
  ebom::Error unwritable = ebom::Export(Bracket(), dir / "no-such-dir/out.xml");
  EXPECT_EQ(unwritable.code, ebom::Errc::cannot_write) << unwritable.message;
}

}  // namespace
