// The conversions between STEP, E-BOM and glTF, over STEP files made with
// Open CASCADE here: what each STEP item becomes, the round trips that must
// keep the tree, names and positions, the findings, the lookup of
// representation files and the inputs that must be refused with nothing
// written.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <STEPControl_Reader.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Shape.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_Location.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FromStep.h"
#include "StepFixtures.h"
#include "Xde.h"
#include "VEKTestFiles.h"
#include "ebomexchange/Exchange.h"
#include "ebomexchange/ReportMeshes.h"
#include "ebomkit/EbomValidator.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/ProductValues.h"

namespace {

using namespace ebomexchange;

ebom::Product Load(const std::string& path) {
  return ebomkit::ProductValues::FromSnapshot(ebomkit::ModelSnapshot::Load(path), path);
}

const ebom::Reference* ReferenceNamed(const ebom::Product& p, const std::string& name) {
  for (const ebom::Reference& r : p.references) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

std::string AttributeOf(const ebom::Reference& r, const std::string& name) {
  for (const ebom::Attribute& a : r.attributes) {
    if (a.name == name) return a.value;
  }
  return "(none)";
}

std::string Codes(const Outcome& o) {
  std::string codes;
  for (const Finding& f : o.findings) codes += (codes.empty() ? "" : " ") + f.code;
  return codes;
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::max(std::fabs(a), std::fabs(b))); }

void ExpectPosition(const ebom::Position& got, const ebom::Position& want, const std::string& where) {
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(Near(got[i], want[i])) << where << " entry " << i << ": " << got[i] << " vs " << want[i];
}

// The same tree: instance names, the names of the references below the top
// (the top's reference is named after the Root's identifier), kinds and
// positions within 1e-9 relative. Coordinate systems are not carried to STEP.
void ExpectSameTree(const ebom::Product& pa, const ebom::Instance& a, const ebom::Product& pb, const ebom::Instance& b,
                    const std::string& where, bool top = true) {
  EXPECT_EQ(a.name, b.name) << where;
  if (!top) {
    EXPECT_EQ(a.reference, b.reference) << where;
  }
  const ebom::Reference* ra = ReferenceNamed(pa, a.reference);
  const ebom::Reference* rb = ReferenceNamed(pb, b.reference);
  ASSERT_TRUE(ra && rb) << where;
  EXPECT_EQ(ra->assembly, rb->assembly) << where;
  if (!top) {
    ExpectPosition(b.position, a.position, where);
  }
  std::vector<const ebom::Instance*> ca;
  for (const ebom::Instance& c : a.children) {
    if (c.reference != ebom::kCoordinateSystemReference) ca.push_back(&c);
  }
  ASSERT_EQ(ca.size(), b.children.size()) << where;
  for (size_t i = 0; i < ca.size(); ++i) {
    ExpectSameTree(pa, *ca[i], pb, b.children[i], where + "/" + ca[i]->name, false);
  }
}

void ExpectClean(const std::string& ebomFile) {
  ebomkit::ValidationReport report = ebomkit::EbomValidator::ValidateFile(ebomFile);
  EXPECT_EQ(report.errors, 0u) << ebomFile;
  EXPECT_EQ(report.warnings, 0u) << ebomFile;
  for (const auto& f : report.findings) ADD_FAILURE() << f.code << ": " << f.message;
}

Outcome RunFromStep(const std::string& in, const std::string& out, ShapeFormat format = ShapeFormat::kStep,
                    bool properties = false, const std::string& shapes = "") {
  FromStepOptions o;
  o.input = in;
  o.output = out;
  o.shapeFormat = format;
  o.properties = properties;
  o.shapes = shapes;
  return FromStep(o);
}

Outcome RunToStep(const std::string& in, const std::string& out, StepSchema schema = StepSchema::kAP214,
                  const FileLookup& lookup = {}) {
  ToStepOptions o;
  o.input = in;
  o.output = out;
  o.schema = schema;
  o.lookup = lookup;
  return ToStep(o);
}

TopoDS_Shape ReadStepShape(const std::string& path) {
  STEPControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return {};
  reader.TransferRoots();
  return reader.OneShape();
}

int Count(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind) {
  int n = 0;
  for (TopExp_Explorer e(shape, kind); e.More(); e.Next()) ++n;
  return n;
}

class FromStepTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ebomfixtures::WriteSampleAssembly(sample_)); }
  VEKScratchDir dir_;
  std::string sample_ = dir_ / "sample.stp";
};

TEST_F(FromStepTest, TheTreeNamesPlacementsAndPartsOfTheAssembly) {
  Outcome o = RunFromStep(sample_, dir_ / "out.xml");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(Codes(o), "");
  ExpectClean(dir_ / "out.xml");
  ebom::Product p = Load(dir_ / "out.xml");
  ASSERT_TRUE(p.root);
  EXPECT_EQ(p.root->name, "Gearbox <A&B> \"\xC3\x9C\"");
  ASSERT_EQ(p.root->children.size(), 3u);
  const ebom::Instance& boxA = p.root->children[0];
  const ebom::Instance& boxB = p.root->children[1];
  const ebom::Instance& sub = p.root->children[2];
  EXPECT_EQ(boxA.name, "Box A");
  EXPECT_EQ(boxB.name, "Box B");
  // The repeated part is one reference.
  EXPECT_EQ(boxA.reference, "Box");
  EXPECT_EQ(boxB.reference, "Box");
  ExpectPosition(boxB.position, {1, 0, 0, 0, 1, 0, 0, 0, 1, 50, 0, 0}, "Box B");
  // Turned a quarter about z: the x axis goes to y.
  ExpectPosition(sub.position, {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 40, 5}, "Sub 1");
  ASSERT_EQ(sub.children.size(), 2u);
  // An occurrence without a name in the file still has one.
  EXPECT_FALSE(sub.children[0].name.empty());
  EXPECT_EQ(sub.children[1].name, "Twin 1");
  double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6), h = std::sqrt(0.5);
  // Rodrigues' rotation about (h, h, 0): the image of the x axis first.
  ExpectPosition(sub.children[1].position,
                 {c + h * h * (1 - c), h * h * (1 - c), -h * s, h * h * (1 - c), c + h * h * (1 - c), h * s, h * s, -h * s, c,
                  1.5, -2.25, 3},
                 "Twin 1");

  const ebom::Reference* box = ReferenceNamed(p, "Box");
  ASSERT_TRUE(box);
  EXPECT_EQ(AttributeOf(*box, "Color"), "#FF0000");
  EXPECT_EQ(AttributeOf(*box, "Volume"), "(none)");  // only with properties
  // A part of two solids stays one part, its shape file holding both.
  const ebom::Reference* twin = ReferenceNamed(p, "Twin");
  ASSERT_TRUE(twin);
  EXPECT_FALSE(twin->assembly);
  ASSERT_EQ(twin->representations.size(), 1u);
  EXPECT_EQ(twin->representations[0], dir_ / "out-shapes/Twin.stp");
  EXPECT_EQ(Count(ReadStepShape(twin->representations[0]), TopAbs_SOLID), 2);
  EXPECT_EQ(VEKEntryNames(dir_ / "out-shapes"), (std::set<std::string>{"Box.stp", "Cylinder.stp", "Twin.stp"}));
}

TEST_F(FromStepTest, PropertiesAndBrepShapes) {
  Outcome o = RunFromStep(sample_, dir_ / "out.xml", ShapeFormat::kBrep, true, dir_ / "parts");
  ASSERT_TRUE(o.ok) << o.error;
  ebom::Product p = Load(dir_ / "out.xml");
  const ebom::Reference* box = ReferenceNamed(p, "Box");
  ASSERT_TRUE(box);
  EXPECT_EQ(AttributeOf(*box, "Volume"), "6000");
  EXPECT_EQ(AttributeOf(*box, "Area"), "2200");
  EXPECT_EQ(AttributeOf(*box, "Centroid"), "5 10 15");
  ASSERT_EQ(box->representations.size(), 1u);
  EXPECT_EQ(box->representations[0], dir_ / "parts/Box.brep");
  TopoDS_Shape shape;
  BRep_Builder builder;
  ASSERT_TRUE(BRepTools::Read(shape, box->representations[0].c_str(), builder));
  EXPECT_EQ(Count(shape, TopAbs_FACE), 6);
  ExpectClean(dir_ / "out.xml");
}

// The product texts that from-step carries as attributes, "Name=value; ...".
std::string ProductTexts(const ebom::Product& p, const std::string& reference) {
  const ebom::Reference* r = ReferenceNamed(p, reference);
  if (!r) return "(no reference " + reference + ")";
  std::string texts;
  for (const ebom::Attribute& a : r->attributes) {
    for (const char* name : {"ProductId", "Description", "Version", "VersionDescription", "DefinitionDescription"}) {
      if (a.name == name) texts += (texts.empty() ? "" : "; ") + a.name + "=" + a.value + " (" + a.type + ")";
    }
  }
  return texts;
}

// The texts of a product beyond its name become its reference's attributes
// where the file has them, and to-step writes them back where they came
// from, so that a round trip keeps them.
TEST(ProductTexts, FromStepCarriesThemAndToStepWritesThemBack) {
  VEKScratchDir dir;
  ASSERT_TRUE(ebomfixtures::WriteDescribedAssembly(dir / "described.stp"));
  Outcome o = RunFromStep(dir / "described.stp", dir / "d.xml");
  ASSERT_TRUE(o.ok) << o.error;
  ExpectClean(dir / "d.xml");
  const std::string bolt =
      "ProductId=B-100 (String); Description=M8 bolt, 'zinc' \xC3\x9C (String); Version=C (String); "
      "VersionDescription=released (String); DefinitionDescription=as machined (String)";
  // An id equal to the name, empty texts and a version of spaces are none.
  auto expectTexts = [&bolt](const ebom::Product& p) {
    EXPECT_EQ(ProductTexts(p, "Bolt"), bolt);
    EXPECT_EQ(ProductTexts(p, "Nut"), "");
    EXPECT_EQ(ProductTexts(p, "Kit"), "Version=B (String)");
    ASSERT_TRUE(p.root);
    EXPECT_EQ(ProductTexts(p, p.root->reference), "Description=test bench (String)");
  };
  expectTexts(Load(dir / "d.xml"));

  ASSERT_TRUE(RunToStep(dir / "d.xml", dir / "back.stp").ok);
  std::string text = VEKReadWholeFile(dir / "back.stp");
  EXPECT_NE(text.find("PRODUCT('B-100','Bolt','M8 bolt, ''zinc'' \xC3\x9C'"), std::string::npos);
  EXPECT_NE(text.find("PRODUCT_DEFINITION_FORMATION('C','released',"), std::string::npos);
  EXPECT_NE(text.find("PRODUCT_DEFINITION('design','as machined',"), std::string::npos);
  EXPECT_NE(text.find("PRODUCT('Nut','Nut','',"), std::string::npos);
  o = RunFromStep(dir / "back.stp", dir / "back.xml");
  ASSERT_TRUE(o.ok) << o.error;
  expectTexts(Load(dir / "back.xml"));
}

TEST(FromStepFindings, EmptyAssemblyLonePartAndLooseParts) {
  VEKScratchDir dir;
  ASSERT_TRUE(ebomfixtures::WriteEmptyAssembly(dir / "empty.stp"));
  Outcome o = RunFromStep(dir / "empty.stp", dir / "empty.xml");
  ASSERT_TRUE(o.ok) << o.error;
  // In STEP an empty assembly is a product with neither components nor
  // shape: it is kept, as a part without representation, and reported.
  EXPECT_EQ(Codes(o), "EMPTY_PRODUCT");
  ASSERT_NE(o.findings[0].message.find("\"Hollow\""), std::string::npos) << o.findings[0].message;
  ebom::Product p = Load(dir / "empty.xml");
  ASSERT_TRUE(p.root);
  ASSERT_EQ(p.root->children.size(), 2u);
  EXPECT_EQ(p.root->children[1].name, "Hollow 1");
  const ebom::Reference* hollow = ReferenceNamed(p, p.root->children[1].reference);
  ASSERT_TRUE(hollow);
  EXPECT_TRUE(hollow->representations.empty());
  ExpectClean(dir / "empty.xml");

  ASSERT_TRUE(ebomfixtures::WriteLonePart(dir / "lone.stp"));
  o = RunFromStep(dir / "lone.stp", dir / "lone.xml");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(Codes(o), "");
  p = Load(dir / "lone.xml");
  ASSERT_TRUE(p.root);
  EXPECT_TRUE(p.root->children.empty());
  const ebom::Reference* lone = ReferenceNamed(p, p.root->reference);
  ASSERT_TRUE(lone);
  EXPECT_FALSE(lone->assembly);
  ExpectClean(dir / "lone.xml");

  // Several top products: an assembly named after the file holds them.
  ASSERT_TRUE(ebomfixtures::WriteLooseParts(dir / "loose.stp"));
  o = RunFromStep(dir / "loose.stp", dir / "loose.xml");
  ASSERT_TRUE(o.ok) << o.error;
  p = Load(dir / "loose.xml");
  ASSERT_TRUE(p.root);
  EXPECT_EQ(p.root->name, "loose");
  ASSERT_EQ(p.root->children.size(), 2u);
  EXPECT_EQ(p.root->children[0].name, "Left");
  EXPECT_EQ(p.root->children[1].name, "Right");
  ExpectPosition(p.root->children[1].position, ebom::kIdentity, "Right");
  ExpectClean(dir / "loose.xml");
}

// Each refused input: a message naming the file and the reason, and neither
// the E-BOM file nor a part file written.
TEST(FromStepRefusals, NothingIsWritten) {
  VEKScratchDir dir;
  ASSERT_TRUE(ebomfixtures::WriteSampleAssembly(dir / "sample.stp"));
  std::string sample = VEKReadWholeFile(dir / "sample.stp");
  const std::string noProduct =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('x'),'2;1');\nFILE_NAME('x','',(''),(''),'','','');\n"
      "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";
  struct Case {
    const char* name;
    std::function<std::string()> make;  // the input's path
    const char* message;
  } cases[] = {
      {"not STEP", [&] { return dir.Write("text.stp", "hello, this is no STEP file\n"); }, "not a STEP file"},
      {"truncated", [&] { return dir.Write("cut.stp", sample.substr(0, sample.size() / 2)); }, "not a STEP file"},
      {"no product", [&] { return dir.Write("none.stp", noProduct); }, "holds no product"},
      {"missing", [&] { return dir / "absent.stp"; }, "cannot open"},
      {"directory", [&] { return dir.Path(); }, ""},
      {"named pipe", [&] { std::string p = dir / "fifo.stp"; ::mkfifo(p.c_str(), 0600); return p; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = c.make();
    Outcome o = RunFromStep(input, dir / "out.xml");
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.error.find(input), std::string::npos) << o.error;
    EXPECT_NE(o.error.find(c.message), std::string::npos) << o.error;
    EXPECT_FALSE(VEKFileExists(dir / "out.xml"));
    EXPECT_FALSE(VEKFileExists(dir / "out-shapes"));
  }
  // A file past the size that from-step reads is refused before Open
  // CASCADE reads it (a sparse file: its size alone is looked at); a
  // limit of the caller's own moves the bound, 0 lifts it.
  std::string huge = dir / "huge.stp";
  VEKWriteWholeFile(huge, sample);
  std::filesystem::resize_file(huge, kDefaultMaxStepBytes + 1);
  const std::string size = std::to_string(sample.size());
  struct Limit {
    std::string input;
    uintmax_t maxBytes;
    std::string message;  // empty: read
  } limits[] = {
      {huge, kDefaultMaxStepBytes, "257 MiB, larger than the 256 MiB from-step reads"},
      {dir / "sample.stp", sample.size() - 1,
       size + " bytes, larger than the " + std::to_string(sample.size() - 1) + " bytes from-step reads"},
      {dir / "sample.stp", sample.size(), ""},
      {dir / "sample.stp", 0, ""},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.message);
    FromStepOptions options;
    options.input = l.input;
    options.output = dir / "out.xml";
    options.maxBytes = l.maxBytes;
    Outcome o = FromStep(options);
    EXPECT_EQ(o.ok, l.message.empty()) << o.error;
    if (!l.message.empty()) {
      EXPECT_EQ(o.error, l.input + ": " + l.message +
                             " (Open CASCADE holds the whole file in memory, at several times its size); --max-size "
                             "MIB reads a larger one, 0 any");
      EXPECT_FALSE(VEKFileExists(dir / "out.xml"));
      EXPECT_FALSE(VEKFileExists(dir / "out-shapes"));
    }
  }

  // An E-BOM file that cannot be saved takes back the part files made for it.
  Outcome o = RunFromStep(dir / "sample.stp", dir / "no/such/dir/out.xml", ShapeFormat::kStep, false, dir / "parts");
  EXPECT_FALSE(o.ok);
  EXPECT_NE(o.error.find("cannot write"), std::string::npos) << o.error;
  EXPECT_FALSE(VEKFileExists(dir / "parts"));
}

// A minimal AP214 assembly written by hand: "Top" holds the part "Cube"
// (without geometry) once, as "Cube 1", placed by an ITEM_DEFINED_TRANSFORMATION
// from the top's axes to the item #41, given here.
std::string HandWrittenAssembly(const std::string& placement) {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('by hand'),'2;1');\n"
         "FILE_NAME('placed.stp','2027-01-01T00:00:00',(''),(''),'','','');\n"
         "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
         "#1=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#2);\n"
         "#2=APPLICATION_CONTEXT('core data for automotive mechanical design processes');\n"
         "#3=PRODUCT_CONTEXT('',#2,'mechanical');\n"
         "#4=PRODUCT_DEFINITION_CONTEXT('part definition',#2,'design');\n"
         "#5=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
         "#6=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
         "#7=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());\n"
         "#8=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#5,'distance_accuracy_value','');\n"
         "#9=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#8))"
         "GLOBAL_UNIT_ASSIGNED_CONTEXT((#5,#6,#7))REPRESENTATION_CONTEXT('',''));\n"
         "#10=CARTESIAN_POINT('',(0.,0.,0.));\n#11=DIRECTION('',(0.,0.,1.));\n#12=DIRECTION('',(1.,0.,0.));\n"
         "#13=AXIS2_PLACEMENT_3D('',#10,#11,#12);\n"
         "#20=PRODUCT('Top','Top','',(#3));\n#21=PRODUCT_DEFINITION_FORMATION('','',#20);\n"
         "#22=PRODUCT_DEFINITION('design','',#21,#4);\n#23=PRODUCT_DEFINITION_SHAPE('','',#22);\n"
         "#24=SHAPE_REPRESENTATION('',(#13),#9);\n#25=SHAPE_DEFINITION_REPRESENTATION(#23,#24);\n"
         "#30=PRODUCT('Cube','Cube','',(#3));\n#31=PRODUCT_DEFINITION_FORMATION('','',#30);\n"
         "#32=PRODUCT_DEFINITION('design','',#31,#4);\n#33=PRODUCT_DEFINITION_SHAPE('','',#32);\n"
         "#34=SHAPE_REPRESENTATION('',(#13),#9);\n#35=SHAPE_DEFINITION_REPRESENTATION(#33,#34);\n"
         "#40=CARTESIAN_POINT('',(50.,0.,0.));\n#41=" + placement + ";\n#42=DIRECTION('',(0.,-1.,0.));\n"
         "#43=ITEM_DEFINED_TRANSFORMATION('','',#13,#41);\n"
         "#44=(REPRESENTATION_RELATIONSHIP('','',#34,#24)REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#43)"
         "SHAPE_REPRESENTATION_RELATIONSHIP());\n"
         "#45=NEXT_ASSEMBLY_USAGE_OCCURRENCE('1','Cube 1','',#22,#32,$);\n"
         "#46=PRODUCT_DEFINITION_SHAPE('Placement','',#45);\n#47=CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(#44,#46);\n"
         "ENDSEC;\nEND-ISO-10303-21;\n";
}

// Open CASCADE reads a placement only from axis placements, which are
// rigid. A transformation operator (which can scale or mirror) it passes
// over, placing the component at the identity; from-step refuses such a
// file, with the code of what would have been lost, and writes nothing.
TEST(FromStepPlacements, OperatorsThatOpenCascadeDropsAreRefused) {
  VEKScratchDir dir;
  // The same text with the axis placement that Open CASCADE does read.
  Outcome o = RunFromStep(dir.Write("rigid.stp", HandWrittenAssembly("AXIS2_PLACEMENT_3D('',#40,#11,#12)")),
                          dir / "rigid.xml");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(Codes(o), "EMPTY_PRODUCT");  // "Cube" has no geometry
  ebom::Product p = Load(dir / "rigid.xml");
  ASSERT_TRUE(p.root);
  ASSERT_EQ(p.root->children.size(), 1u);
  EXPECT_EQ(p.root->children[0].name, "Cube 1");
  ExpectPosition(p.root->children[0].position, {1, 0, 0, 0, 1, 0, 0, 0, 1, 50, 0, 0}, "Cube 1");

  struct Case {
    const char* name;
    const char* placement;  // the item #41
    const char* code;
    const char* message;
  } cases[] = {
      {"scaled", "CARTESIAN_TRANSFORMATION_OPERATOR_3D('','','',#12,$,#40,2.,#11)", "PLACEMENT_SCALED", "scales by 2"},
      {"mirrored by its axes", "CARTESIAN_TRANSFORMATION_OPERATOR_3D('','','',#12,#42,#40,1.,#11)",
       "PLACEMENT_MIRRORED", "mirrors"},
      {"mirrored by its scale", "CARTESIAN_TRANSFORMATION_OPERATOR_3D('','','',#12,$,#40,-1.,#11)",
       "PLACEMENT_MIRRORED", "mirrors"},
      {"rigid operator", "CARTESIAN_TRANSFORMATION_OPERATOR_3D('','','',#12,$,#40,1.,#11)", "PLACEMENT_UNREAD",
       "is a transformation operator"},
      {"another item", "CARTESIAN_POINT('',(1.,2.,3.))", "PLACEMENT_UNREAD", "not made of axis placements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = dir.Write("placed.stp", HandWrittenAssembly(c.placement));
    o = RunFromStep(input, dir / "out.xml");
    EXPECT_FALSE(o.ok);
    ASSERT_EQ(Codes(o), c.code);
    EXPECT_EQ(o.findings[0].severity, Severity::kRefusal);
    EXPECT_NE(o.findings[0].message.find("#43"), std::string::npos) << o.findings[0].message;
    EXPECT_NE(o.error.find(input), std::string::npos) << o.error;
    EXPECT_NE(o.error.find(c.message), std::string::npos) << o.error;
    EXPECT_FALSE(VEKFileExists(dir / "out.xml"));
    EXPECT_FALSE(VEKFileExists(dir / "out-shapes"));
  }
}

// A document that holds a scaled or a mirrored placement (made in memory,
// since no STEP file read by Open CASCADE gives one) is written with the
// placement kept in the position and a warning for each.
TEST(FromStepPlacements, ScaledAndMirroredPlacementsOfADocumentAreKeptWithAWarning) {
  VEKScratchDir dir;
  XdeDocument doc;
  Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc.Get()->Main());
  XCAFDoc_ShapeTool::SetAutoNaming(false);
  TDF_Label cube = shapes->AddShape(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), false, false);
  SetLabelName(cube, "Cube");
  TDF_Label top = shapes->NewShape();
  SetLabelName(top, "Top");
  gp_Trsf scaled;
  scaled.SetScale(gp_Pnt(0, 0, 0), 2);
  scaled.SetTranslationPart(gp_Vec(1, 2, 3));
  gp_Trsf mirrored;
  mirrored.SetMirror(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)));
  for (const auto& [name, trsf] : {std::pair<const char*, gp_Trsf>{"Scaled", scaled}, {"Mirrored", mirrored}}) {
    TDF_Label component = shapes->AddComponent(top, cube, TopLoc_Location());
    SetLabelName(component, name);
    // What a reader would set: the placement as the component's location.
    XCAFDoc_Location::Set(component, TopLoc_Location(trsf));
  }
  FromStepOptions options;
  options.input = dir / "memory.stp";
  options.output = dir / "out.xml";
  Outcome o = FromXde(doc.Get(), options);
  ASSERT_TRUE(o.ok) << o.error;
  ASSERT_EQ(Codes(o), "PLACEMENT_SCALED PLACEMENT_MIRRORED");
  for (const Finding& f : o.findings) EXPECT_EQ(f.severity, Severity::kWarning) << f.code;
  EXPECT_NE(o.findings[0].message.find("\"Scaled\" in \"Top\" scales by 2"), std::string::npos) << o.findings[0].message;
  EXPECT_NE(o.findings[1].message.find("\"Mirrored\" in \"Top\" mirrors"), std::string::npos) << o.findings[1].message;

  ebom::Product p = Load(dir / "out.xml");
  ASSERT_TRUE(p.root);
  ASSERT_EQ(p.root->children.size(), 2u);
  ExpectPosition(p.root->children[0].position, {2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3}, "Scaled");
  ExpectPosition(p.root->children[1].position, {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "Mirrored");
  // The validator then names each.
  std::string codes;
  for (const auto& f : ebomkit::EbomValidator::ValidateFile(dir / "out.xml").findings) {
    if (f.code.rfind("ROTATION_", 0) == 0) codes += f.code + " ";
  }
  EXPECT_EQ(codes, "ROTATION_NOT_ORTHONORMAL ROTATION_MIRRORED ");
}

// A product of rows of sub-assemblies turned every way, its positions with
// many digits, exported as `ebom export` does.
ebomkit::ProductDescription Generated(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(-1, 1);
  auto position = [&] {
    double q[4];
    double n = 0;
    for (double& v : q) {
      v = unit(random);
      n += v * v;
    }
    n = std::sqrt(n);
    for (double& v : q) v /= n;
    double w = q[0], x = q[1], y = q[2], z = q[3];
    // The rotation of the unit quaternion, column by column.
    return ebom::Position{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y),
                          2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
                          2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y),
                          1000 * unit(random), 1000 * unit(random), 1000 * unit(random)};
  };
  ebomkit::ProductDescription p;
  auto reference = [&](const std::string& name, ebomkit::InstanceKind kind) -> ebomkit::Reference& {
    ebomkit::Reference& r = p.references[name];
    r.name = name;
    r.kind = kind;
    r.where = "/references/" + name;
    return r;
  };
  auto instance = [&](const std::string& ref, const std::string& name) {
    ebomkit::Instance i;
    i.reference = ref;
    i.name = name;
    i.position = position();
    i.where = "/" + name;
    return i;
  };
  reference("Leaf", ebomkit::InstanceKind::Part);
  reference("Bolt", ebomkit::InstanceKind::Part);
  ebomkit::Reference& row = reference("Row", ebomkit::InstanceKind::Assembly);
  for (int i = 0; i < 4; ++i) row.instances.push_back(instance(i % 2 ? "Bolt" : "Leaf", "Cell " + std::to_string(i)));
  ebomkit::Reference& top = reference("Rack", ebomkit::InstanceKind::Assembly);
  for (int i = 0; i < 5; ++i) top.instances.push_back(instance("Row", "Row " + std::to_string(i)));
  top.instances.push_back(instance("Leaf", "Loose leaf"));
  p.product.reference = "Rack";
  p.product.name = "Rack";
  p.product.where = "/product";
  ebomkit::ProductReader::CheckTree(p, "generated");
  return p;
}

void Export(const ebomkit::ProductDescription& product, const std::string& path) {
  ebomkit::ExportDriver::Options options;
  options.output = path;
  ebomkit::ExportDriver::Run(product, options, "product");
}

// from-step of to-step gives the same tree, names and positions, whether the
// E-BOM file came from a STEP file, from the example or from a generated
// product, in either schema.
TEST(RoundTrip, ToStepThenFromStepKeepsTheTree) {
  VEKScratchDir dir;
  ASSERT_TRUE(ebomfixtures::WriteSampleAssembly(dir / "sample.stp"));
  struct Row {
    const char* name;
    std::function<std::string()> source;  // an E-BOM file
    StepSchema schema;
  } rows[] = {
      {"from a STEP file", [&] { EXPECT_TRUE(RunFromStep(dir / "sample.stp", dir / "s.xml").ok); return dir / "s.xml"; },
       StepSchema::kAP214},
      {"from a STEP file, AP242", [&] { return dir / "s.xml"; }, StepSchema::kAP242},
      {"the example",
       [&] {
         Export(ebomkit::ProductReader::ReadFile(EBOM_EXAMPLES_DIR "/gearbox.json"), dir / "g.xml");
         return dir / "g.xml";
       },
       StepSchema::kAP214},
      {"generated", [&] { Export(Generated(7), dir / "r.xml"); return dir / "r.xml"; }, StepSchema::kAP214},
      {"generated, AP242", [&] { Export(Generated(11), dir / "r2.xml"); return dir / "r2.xml"; }, StepSchema::kAP242},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string source = row.source();
    Outcome to = RunToStep(source, dir / "back.stp", row.schema);
    ASSERT_TRUE(to.ok) << to.error;
    std::string header = VEKReadWholeFile(dir / "back.stp").substr(0, 600);
    EXPECT_NE(header.find(row.schema == StepSchema::kAP242 ? "AP242" : "AUTOMOTIVE_DESIGN"), std::string::npos);
    Outcome from = RunFromStep(dir / "back.stp", dir / "back.xml");
    ASSERT_TRUE(from.ok) << from.error;
    ExpectClean(dir / "back.xml");
    ebom::Product a = Load(source);
    ebom::Product b = Load(dir / "back.xml");
    ASSERT_TRUE(a.root && b.root);
    ExpectSameTree(a, *a.root, b, *b.root, "");
  }
}

// A part's geometry comes from its representation file, found where the
// E-BOM file says, through a path map or in a search directory.
TEST(ToStepGeometry, RepresentationFilesAreLookedUp) {
  VEKScratchDir dir;
  ASSERT_TRUE(ebomfixtures::WriteSampleAssembly(dir / "sample.stp"));
  ASSERT_TRUE(RunFromStep(dir / "sample.stp", dir / "s.xml").ok);
  std::filesystem::rename(dir / "s-shapes", dir / "moved");
  struct Row {
    const char* name;
    FileLookup lookup;
    const char* count;
    const char* codes;
  } rows[] = {
      {"nothing found", {}, "0 of 3 parts have geometry", "REPRESENTATION_UNREAD REPRESENTATION_UNREAD REPRESENTATION_UNREAD"},
      {"path map", {{{dir / "s-shapes", dir / "moved"}}, {}}, "3 of 3 parts have geometry", ""},
      {"path map with a trailing slash", {{{dir / "s-shapes/", dir / "moved/"}}, {}}, "3 of 3 parts have geometry", ""},
      {"a map that is only a prefix of the name", {{{dir / "s-sha", dir / "moved"}}, {}}, "0 of 3", "REPRESENTATION_UNREAD REPRESENTATION_UNREAD REPRESENTATION_UNREAD"},
      {"search directory", {{}, {dir / "elsewhere", dir / "moved"}}, "3 of 3 parts have geometry", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Outcome o = RunToStep(dir / "s.xml", dir / "out.stp", StepSchema::kAP214, row.lookup);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_NE(o.summary.find(row.count), std::string::npos) << o.summary;
    EXPECT_EQ(Codes(o), row.codes);
  }
  // The geometry is in the written file: two boxes, a cylinder, two small boxes.
  EXPECT_EQ(Count(ReadStepShape(dir / "out.stp"), TopAbs_SOLID), 5);

  // A file that is there but cannot be read is named with the reason.
  VEKWriteWholeFile(dir / "moved/Box.stp", "not STEP");
  Outcome o = RunToStep(dir / "s.xml", dir / "out.stp", StepSchema::kAP214, {{}, {dir / "moved"}});
  ASSERT_TRUE(o.ok) << o.error;
  ASSERT_EQ(Codes(o), "REPRESENTATION_UNREAD");
  EXPECT_NE(o.findings[0].message.find("Box.stp: not a STEP file"), std::string::npos) << o.findings[0].message;
  EXPECT_NE(o.summary.find("2 of 3"), std::string::npos) << o.summary;
}

TEST(ToStepRefusals, NothingIsWritten) {
  VEKScratchDir dir;
  ebomkit::ProductDescription mirrored = Generated(3);
  mirrored.references["Rack"].instances[0].position = ebom::Position{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  Export(mirrored, dir / "mirrored.xml");
  ebomkit::ProductDescription skewed = Generated(3);
  skewed.references["Rack"].instances[0].position = ebom::Position{1, 0, 0, 0.5, 1, 0, 0, 0, 1, 0, 0, 0};
  Export(skewed, dir / "skewed.xml");
  struct Case {
    const char* name;
    std::string input;
    const char* message;
  } cases[] = {
      {"not E-BOM", dir.Write("x.xml", "<other/>"), "not an E-BOM file"},
      {"not XML", dir.Write("y.xml", "ISO-10303-21;"), "not well-formed"},
      {"missing", dir / "absent.xml", "cannot open"},
      {"mirrored", dir / "mirrored.xml", "mirrors"},
      {"skewed", dir / "skewed.xml", "no rotation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = RunToStep(c.input, dir / "out.stp");
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.error.find(c.input), std::string::npos) << o.error;
    EXPECT_NE(o.error.find(c.message), std::string::npos) << o.error;
    EXPECT_FALSE(VEKFileExists(dir / "out.stp"));
  }
}

nlohmann::json GltfJson(const std::string& glb) {
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(glb[at + i]);
    return v;
  };
  EXPECT_EQ(glb.substr(0, 4), "glTF");
  EXPECT_EQ(u32(4), 2u);
  EXPECT_EQ(u32(8), glb.size());
  EXPECT_EQ(glb.substr(16, 4), "JSON");
  return nlohmann::json::parse(glb.substr(20, u32(12)));
}

TEST(ToGltf, NodesCarryTheTreeNamesPositionsAndAttributes) {
  VEKScratchDir dir;
  ASSERT_TRUE(ebomfixtures::WriteSampleAssembly(dir / "sample.stp"));
  ASSERT_TRUE(RunFromStep(dir / "sample.stp", dir / "s.xml").ok);
  ToGltfOptions options;
  options.input = dir / "s.xml";
  options.output = dir / "s.glb";
  Outcome o = ToGltf(options);
  ASSERT_TRUE(o.ok) << o.error;
  nlohmann::json json = GltfJson(VEKReadWholeFile(dir / "s.glb"));
  const nlohmann::json& nodes = json["nodes"];
  auto named = [&](const std::string& name) -> const nlohmann::json& {
    for (const auto& n : nodes) {
      if (n.value("name", "") == name) return n;
    }
    static const nlohmann::json none;
    ADD_FAILURE() << "no node " << name;
    return none;
  };
  const nlohmann::json& root = nodes[json["scenes"][0]["nodes"][0].get<int>()];
  EXPECT_EQ(root["name"], "Gearbox <A&B> \"\xC3\x9C\"");
  EXPECT_EQ(root["children"].size(), 3u);
  const nlohmann::json& boxB = named("Box B");
  EXPECT_EQ(boxB["extras"]["reference"], "Box");
  EXPECT_EQ(boxB["extras"]["attributes"]["Color"], "#FF0000");
  EXPECT_FALSE(boxB["extras"]["id"].get<std::string>().empty());
  // Metres, y up: 50 mm along x.
  ASSERT_TRUE(boxB.contains("translation"));
  EXPECT_NEAR(boxB["translation"][0].get<double>(), 0.05, 1e-12);
  const nlohmann::json& sub = named("Sub 1");
  EXPECT_EQ(sub["children"].size(), 2u);
  EXPECT_TRUE(named("Twin 1").contains("mesh"));
  EXPECT_NE(o.summary.find("3 of 3 parts have geometry"), std::string::npos) << o.summary;
}

TEST(PathMaps, TheirText) {
  std::pair<std::string, std::string> map;
  EXPECT_TRUE(ParsePathMap("C:/Products=/data/products", map));
  EXPECT_EQ(map.first, "C:/Products");
  EXPECT_EQ(map.second, "/data/products");
  EXPECT_TRUE(ParsePathMap("a=b=c", map));
  EXPECT_EQ(map.second, "b=c");
  EXPECT_FALSE(ParsePathMap("=x", map));
  EXPECT_FALSE(ParsePathMap("nothing", map));
}

}  // namespace

namespace {

// The report's meshes within their bounds: a part past its triangles or the
// page's total is its box alone, a file past the size is not read, and a
// brep file is read as well as a STEP one.
TEST(PartMeshes, KeepWithinTheirLimits) {
  VEKScratchDir dir;
  const std::string step = dir.Path("sample.stp");
  ASSERT_TRUE(ebomfixtures::WriteSampleAssembly(step));
  ASSERT_EQ(FromStep({step, dir.Path("out.xml"), "", ShapeFormat::kBrep, false}).ok, true);
  const std::vector<std::string> box{dir.Path("out-shapes/Box.brep")};
  const std::vector<std::string> cylinder{dir.Path("out-shapes/Cylinder.brep")};
  struct Case {
    const char* what;
    MeshLimits limits;
    bool triangles;
    bool hasBox;
    const char* code;
  };
  MeshLimits few;
  few.maxPartTriangles = 11;  // a box needs 12
  MeshLimits spent;
  spent.maxTotalTriangles = 12 + 11;  // the box first, then too little left for the cylinder
  MeshLimits small;
  small.maxFileBytes = 100;
  const Case cases[] = {
      {"default", MeshLimits(), true, true, ""},
      {"past the part's triangles", few, false, true, "MESH_TOO_LARGE"},
      {"past the page's total", spent, false, true, "MESH_TOO_LARGE"},
      {"past the file size", small, false, false, "REPRESENTATION_UNREAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PartMeshes meshes(FileLookup(), c.limits);
    ebomkit::PartMesh first, mesh;
    if (c.limits.maxTotalTriangles < MeshLimits().maxTotalTriangles) {
      ASSERT_TRUE(meshes.MeshOf("Box", box, first));
      EXPECT_EQ(first.triangles.size(), 36u);
    }
    EXPECT_EQ(meshes.MeshOf("Cylinder", cylinder, mesh), c.hasBox);
    EXPECT_EQ(!mesh.triangles.empty(), c.triangles);
    EXPECT_EQ(mesh.vertices.empty(), !c.triangles);
    if (c.hasBox) {
      EXPECT_NEAR(mesh.box[3] - mesh.box[0], 10, 1e-3);
      EXPECT_NEAR(mesh.box[5] - mesh.box[2], 20, 1e-3);
    }
    std::string codes;
    for (const Finding& f : meshes.Findings()) codes += f.code;
    EXPECT_EQ(codes, c.code);
  }
}

}  // namespace
