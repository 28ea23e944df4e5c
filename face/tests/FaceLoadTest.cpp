// ebom::Load on the gearbox the tool exports, and on files it must refuse
// with the reason, line and column.
#include <gtest/gtest.h>

#include <cmath>

#include "FaceTestSupport.h"

namespace {

TEST(FaceLoad, GearboxAsValues) {
  ebom::LoadResult loaded = ebom::Load(EBOM_GEARBOX_XML);
  ASSERT_TRUE(loaded.ok()) << loaded.error.message;
  const ebom::Product& p = loaded.product;
  ASSERT_TRUE(p.root);
  EXPECT_EQ(p.root->name, "Gearbox GB-200");
  // The file keeps the top reference's data under the top instance, named by its id.
  EXPECT_EQ(p.root->id, "Gearbox.1");
  EXPECT_EQ(p.root->reference, "Gearbox.1");
  const ebom::Reference* top = Named(p.references, "Gearbox.1");
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->assembly);
  // The extra parentheses keep the preprocessor from splitting the braced value at its commas.
  EXPECT_EQ(top->attributes[0], (ebom::Attribute{"PartNumber", "GB-200", "String"}));
  // This is an ASSERT because positions 0, 1, 2 and 7 are used below, and Child returns null past
  // the end while some of its results are dereferenced at once.
  ASSERT_EQ(p.root->children.size(), 8u);  // housing, two shafts, four bolts, a coordinate system

  const ebom::Instance* output = Child(*p.root, {2});
  ASSERT_TRUE(output);
  EXPECT_EQ(output->id, "Shaft.2");
  EXPECT_EQ(output->name, "Output shaft");
  // Half a turn about the third axis, then the translation (0, -40, 60) in the last three numbers.
  EXPECT_EQ(output->position, (ebom::Position{-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, -40, 60}));
  // A sub-assembly used twice brings its instances below both.
  ASSERT_EQ(output->children.size(), 5u);
  EXPECT_EQ(output->children, Child(*p.root, {1})->children);
  EXPECT_EQ(output->children[1].name, "Bearing A");
  EXPECT_EQ(Child(*p.root, {0})->position, ebom::kIdentity);

  const ebom::Instance* cs = Child(*p.root, {7});
  ASSERT_TRUE(cs);
  EXPECT_EQ(cs->reference, ebom::kCoordinateSystemReference);
  // Index 11 is the last of the three translation numbers, which follow the nine of the rotation.
  EXPECT_DOUBLE_EQ(cs->position[11], 128.5);

  const ebom::Reference* housing = Named(p.references, "Housing");
  ASSERT_TRUE(housing);
  EXPECT_FALSE(housing->assembly);
  EXPECT_EQ(housing->document, "C:/Products/Gearbox/Housing.VEKPart");
  EXPECT_EQ(housing->representations,
            (std::vector<std::string>{"C:/Products/Gearbox/Housing.stp.3", "C:/Products/Gearbox/Housing.qmx"}));
  EXPECT_EQ(housing->attributes, (std::vector<ebom::Attribute>{{"Material", "EN-GJL-250", "String"},
                                                               {"Mass", "9.8", "Double"}}));
  const ebom::Reference* shaft = Named(p.references, "Shaft");
  ASSERT_TRUE(shaft);
  EXPECT_TRUE(shaft->assembly);

  // Named picks the field to compare from the item type: documents are found by path,
  // technological objects by id, and references by name.
  const ebom::Document* topDocument = Named(p.documents, "C:/Products/Gearbox/Gearbox.VEKProduct");
  ASSERT_TRUE(topDocument);
  EXPECT_EQ(topDocument->type, "Assembly");
  EXPECT_EQ(topDocument->pointsTo.size(), 3u);
  const ebom::Document* drawing = Named(p.documents, "C:/Products/Gearbox/Drawings/Housing.pdf");
  ASSERT_TRUE(drawing);
  EXPECT_EQ(drawing->name, "Housing drawing");
  EXPECT_EQ(drawing->issuedFrom, "C:/Products/Gearbox/Housing.VEKPart");
  ASSERT_EQ(drawing->attributes.size(), 3u);
  EXPECT_EQ(drawing->attributes[0], (ebom::Attribute{"Revision", "C", "String"}));
  EXPECT_EQ(Named(p.documents, "C:/Products/Gearbox/Housing.VEKPart")->sourceUuid, "Housing.VEKPart;vault:v3");

  ASSERT_EQ(p.techObjects.size(), 2u);
  const ebom::TechObject* seal = Named(p.techObjects, "Seal.1");
  ASSERT_TRUE(seal);
  // The owner is optional, so it is checked before its id is read; the same goes for docLink
  // below.
  ASSERT_TRUE(seal->owner);
  EXPECT_EQ(seal->owner->id, "Housing.1");
  EXPECT_EQ(seal->data, (std::vector<ebom::Data>{{"SealingDesign", "bead;width=3.5;compound=FKM"}}));
  ASSERT_EQ(seal->ptdLinks.size(), 1u);
  EXPECT_EQ(seal->ptdLinks[0].pointedObject, std::optional<std::string>("Face.112"));
  ASSERT_TRUE(seal->ptdLinks[0].docLink);
  EXPECT_EQ(seal->ptdLinks[0].docLink->type, "Part");
  EXPECT_EQ(Named(p.techObjects, "Constraint.1")->application, "VEKTarnexCoorSys");
}

// Children nested deeper than an export accepts.
std::string Deep(int levels) {
  // Opening and closing tags grow separately and are joined at the end: Deep(2) gives C0 holding
  // C1, inside the root. The children carry only an identifier and a name, so depth is what the
  // load has to refuse.
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<Child Identifier=\"C" + std::to_string(i) + "\" Name=\"c\">";
    close += "</Child>";
  }
  return "<?xml version=\"1.0\"?>\n<E-BOM Version=\"0.2\"><Exposition Version=\"0.2\"><Structure>"
         "<Root Identifier=\"R\" Name=\"R\">" + open + close + "</Root></Structure></Exposition></E-BOM>\n";
}

struct Refusal {
  const char* name;
  std::optional<std::string> content;  // none: the path does not exist
  ebom::Errc code;
  const char* reason;
  unsigned long long line;  // 0: not checked
};

TEST(FaceLoad, RefusedFilesSayWhyAndWhere) {
  const Refusal cases[] = {
      {"missing", std::nullopt, ebom::Errc::cannot_open, "cannot open", 0},
      {"truncated", "<?xml version=\"1.0\"?>\n<E-BOM Version=\"0.2\">\n<Document Identifier=\"a\"\n",
       ebom::Errc::not_well_formed, "not well-formed XML", 4},
      {"other root", "<?xml version=\"1.0\"?>\n<Catalog Version=\"0.2\"/>\n", ebom::Errc::not_ebom,
       "not an E-BOM file", 0},
      {"data file", "<?xml version=\"1.0\"?>\n<E-BOM Version=\"0.1\"/>\n", ebom::Errc::unsupported_version,
       "unsupported version", 0},
      {"too deep", Deep(300), ebom::Errc::not_a_tree, "not a tree of instances", 0},
  };
  VEKScratchDir dir;
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "input.xml";
    // The cases share one path. Removing it first keeps the file of one case out of the next, and
    // gives "missing" a path that does not exist wherever it stands in the table.
    std::filesystem::remove(path);
    if (c.content) VEKWriteWholeFile(path, *c.content);
    ebom::LoadResult loaded = ebom::Load(path);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error.code, c.code) << loaded.error.message;
    EXPECT_EQ(loaded.error.code, ebom::make_error_code(c.code));
    EXPECT_EQ(loaded.error.reason, c.reason);
    EXPECT_NE(loaded.error.message.find(path), std::string::npos) << loaded.error.message;
    // Only the truncated case sets a line. Its column just has to be set and is not pinned to a
    // number.
    if (c.line) {
      EXPECT_EQ(loaded.error.line, c.line);
      EXPECT_GT(loaded.error.column, 0u);
    }
    EXPECT_FALSE(loaded.product.root);
  }
}

TEST(FaceLoad, ErrorCodesHaveTheirCategory) {
  // This implicit conversion compiles only while Errc is registered as an error code enum;
  // std::error_code then goes through make_error_code.
  std::error_code code = ebom::Errc::not_well_formed;
  EXPECT_STREQ(code.category().name(), "ebom");
  EXPECT_EQ(code.message(), "not well-formed XML");
  EXPECT_EQ(code, ebom::make_error_code(ebom::Errc::not_well_formed));
  // A default Error means no failure and converts to false, the same conversion that the export
  // tests rely on.
  EXPECT_FALSE(ebom::Error());
}

}  // namespace
