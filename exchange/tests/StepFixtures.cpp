/*
 * Each writer function fills a Doc of its own with part and assembly labels, joins them by placed
 * components and returns the result of Doc::Write, which is false when the transfer or the writing
 * fails. Labels come from the Doc, so a part or assembly must be created before a component can
 * refer to it. The Open CASCADE settings changed on the way, such as schema, unit, auto naming and
 * message printers, are process-wide and stay changed after a Doc is gone.
 */
#include "StepFixtures.h"

#include <functional>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Writer.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <TCollection_HAsciiString.hxx>
#include <XSControl_WorkSession.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

namespace ebomfixtures {
namespace {

// Holds one XDE document open in the shared application from construction to destruction; labels
// handed out belong to it and must not outlive it.
class Doc {
 public:
  Doc() {
    // Must precede Write: Init defines the write.step parameters, and SetCVal cannot set one that
    // is undefined.
    STEPControl_Controller::Init();
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc_);
    shapes_ = XCAFDoc_DocumentTool::ShapeTool(doc_->Main());
    XCAFDoc_ShapeTool::SetAutoNaming(false);
  }
  ~Doc() { XCAFApp_Application::GetApplication()->Close(doc_); }

  TDF_Label Part(const TopoDS_Shape& shape, const char* name) {
    // The first false keeps a compound as one part; with true, the two boxes of "Twin" would
    // become components of an assembly.
    TDF_Label label = shapes_->AddShape(shape, false, false);
    Name(label, name);
    return label;
  }
  TDF_Label Assembly(const char* name) {
    // NewShape starts as an empty compound and counts as an assembly only once it has components.
    TDF_Label label = shapes_->NewShape();
    Name(label, name);
    return label;
  }
  void Component(const TDF_Label& parent, const TDF_Label& child, const gp_Trsf& trsf, const char* name) {
    // The component refers to the child's label rather than copying its shape, so one part placed
    // twice stays one part; the name goes to the instance.
    TDF_Label c = shapes_->AddComponent(parent, child, TopLoc_Location(trsf));
    Name(c, name);
  }
  void Color(const TDF_Label& label, const Quantity_Color& color) {
    XCAFDoc_DocumentTool::ColorTool(doc_->Main())->SetColor(label, color, XCAFDoc_ColorGen);
  }
  // edit, when given, changes the STEP model between transfer and write.
  bool Write(const std::string& path, const std::function<void(const Handle(Interface_InterfaceModel)&)>& edit = {}) {
    // Adding components does not rebuild the compounds of their parents; this does, before the
    // transfer reads them.
    shapes_->UpdateAssemblies();
    // Set before the writer exists, because its model takes the schema in force when it is made.
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetCVal("write.step.unit", "MM");
    STEPCAFControl_Writer writer;
    if (!writer.Transfer(doc_, STEPControl_AsIs)) return false;
    if (edit) edit(writer.ChangeWriter().WS()->Model());
    return writer.Write(path.c_str()) == IFSelect_RetDone;
  }

 private:
  static void Name(const TDF_Label& label, const char* utf8) {
    // Standard_True decodes the bytes as UTF-8; otherwise the two bytes C3 9C would become two
    // characters instead of one.
    TDataStd_Name::Set(label, TCollection_ExtendedString(utf8, Standard_True));
  }
  Handle(TDocStd_Document) doc_;
  Handle(XCAFDoc_ShapeTool) shapes_;
};

gp_Trsf Move(double x, double y, double z) {
  gp_Trsf t;
  t.SetTranslation(gp_Vec(x, y, z));
  return t;
}

}  // namespace

bool WriteSampleAssembly(const std::string& path) {
  Doc doc;
  TDF_Label box = doc.Part(BRepPrimAPI_MakeBox(10, 20, 30).Shape(), "Box");
  doc.Color(box, Quantity_Color(1, 0, 0, Quantity_TOC_RGB));
  TDF_Label cylinder = doc.Part(BRepPrimAPI_MakeCylinder(5, 20).Shape(), "Cylinder");
  TopoDS_Compound twin;
  BRep_Builder builder;
  builder.MakeCompound(twin);
  builder.Add(twin, BRepPrimAPI_MakeBox(2, 2, 2).Shape());
  // Spans x from 5 to 7, clear of the first box, which ends at x = 2.
  builder.Add(twin, BRepPrimAPI_MakeBox(gp_Pnt(5, 0, 0), 2, 2, 2).Shape());
  TDF_Label twinLabel = doc.Part(twin, "Twin");

  TDF_Label sub = doc.Assembly("Sub");
  doc.Component(sub, cylinder, gp_Trsf(), "Cyl 1");
  gp_Trsf turned;
  turned.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 1, 0)), M_PI / 6);
  // Has to follow SetRotation, which overwrites the translation too.
  turned.SetTranslationPart(gp_Vec(1.5, -2.25, 3));
  doc.Component(sub, twinLabel, turned, "Twin 1");

  TDF_Label top = doc.Assembly("Gearbox <A&B> \"\xC3\x9C\"");
  doc.Component(top, box, Move(0, 0, 0), "Box A");
  doc.Component(top, box, Move(50, 0, 0), "Box B");
  gp_Trsf quarter;
  quarter.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), M_PI / 2);
  // Quarter turn first, then the shift: the origin of "Twin 1", (1.5, -2.25, 3) in "Sub", turns to
  // (2.25, 1.5, 3) and lands at (2.25, 41.5, 8) in the top assembly.
  quarter.SetTranslationPart(gp_Vec(0, 40, 5));
  doc.Component(top, sub, quarter, "Sub 1");
  return doc.Write(path);
}

bool WriteDescribedAssembly(const std::string& path) {
  Doc doc;
  TDF_Label bolt = doc.Part(BRepPrimAPI_MakeBox(8, 8, 40).Shape(), "Bolt");
  TDF_Label nut = doc.Part(BRepPrimAPI_MakeCylinder(7, 6).Shape(), "Nut");
  TDF_Label kit = doc.Assembly("Kit");
  doc.Component(kit, nut, Move(0, 0, 30), "Nut 2");
  TDF_Label top = doc.Assembly("Bench");
  doc.Component(top, bolt, Move(0, 0, 0), "Bolt 1");
  doc.Component(top, nut, Move(0, 0, 30), "Nut 1");
  doc.Component(top, kit, Move(20, 0, 0), "Kit 1");
  // The raw pointer is taken over by the handle parameter of the setter it is passed to, which
  // then counts references.
  auto text = [](const char* utf8) { return new TCollection_HAsciiString(utf8); };
  return doc.Write(path, [&](const Handle(Interface_InterfaceModel)& model) {
    // Model entities are numbered from 1 to NbEntities inclusive.
    for (int i = 1; i <= model->NbEntities(); ++i) {
      Handle(StepBasic_ProductDefinition) pd = Handle(StepBasic_ProductDefinition)::DownCast(model->Value(i));
      if (pd.IsNull()) continue;
      Handle(StepBasic_ProductDefinitionFormation) pdf = pd->Formation();
      Handle(StepBasic_Product) product = pdf->OfProduct();
      // Products are matched by name, which the edits below leave alone; they change only ids and
      // descriptions.
      const std::string name = product->Name()->ToCString();
      if (name == "Bolt") {
        product->SetId(text("B-100"));
        // The apostrophe is also the delimiter of STEP strings, and the last character is outside
        // ASCII.
        product->SetDescription(text("M8 bolt, 'zinc' \xC3\x9C"));
        pdf->SetId(text("C"));
        pdf->SetDescription(text("released"));
        pd->SetDescription(text("as machined"));
      } else if (name == "Kit") {
        pdf->SetId(text("B"));
      } else if (name == "Bench") {
        product->SetDescription(text("test bench"));
        pdf->SetId(text("  "));
      }
    }
  });
}

bool WriteEmptyAssembly(const std::string& path) {
  Doc doc;
  TDF_Label box = doc.Part(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), "Cube");
  TDF_Label hollow = doc.Assembly("Hollow");
  TDF_Label top = doc.Assembly("Top");
  doc.Component(top, box, gp_Trsf(), "Cube 1");
  // "Hollow" never receives a component, so its compound stays empty.
  doc.Component(top, hollow, Move(0, 0, 10), "Hollow 1");
  return doc.Write(path);
}

bool WriteLonePart(const std::string& path) {
  Doc doc;
  doc.Part(BRepPrimAPI_MakeBox(3, 4, 5).Shape(), "Lone");
  return doc.Write(path);
}

bool WriteLooseParts(const std::string& path) {
  Doc doc;
  doc.Part(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), "Left");
  // The offset is in the geometry itself, as there is no assembly to hold a placement.
  doc.Part(BRepPrimAPI_MakeBox(gp_Pnt(3, 0, 0), 1, 1, 1).Shape(), "Right");
  return doc.Write(path);
}

bool WriteWideAssembly(const std::string& path, int count) {
  Doc doc;
  TDF_Label box = doc.Part(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), "Cell");
  TDF_Label top = doc.Assembly("Grid");
  for (int i = 0; i < count; ++i) {
    std::string name = "Cell " + std::to_string(i + 1);
    // Rows of 100 at a pitch of 2, leaving gaps of 1 between unit cubes: i = 250 goes to (100, 4,
    // 0).
    doc.Component(top, box, Move(2.0 * (i % 100), 2.0 * (i / 100), 0), name.c_str());
  }
  return doc.Write(path);
}

bool WriteManyParts(const std::string& path, int count) {
  Doc doc;
  TDF_Label top = doc.Assembly("Parts");
  for (int i = 0; i < count; ++i) {
    // 37 shares no factor with 1000, so sizes repeat only after 1000 parts, and size and kind
    // together after 3000; i = 1 gives 5.592.
    const double size = 5.0 + 16.0 * ((i * 37) % 1000) / 1000.0;
    TopoDS_Shape shape;
    switch (i % 3) {
      case 0: shape = BRepPrimAPI_MakeBox(size, size / 2, size / 3).Shape(); break;
      case 1: shape = BRepPrimAPI_MakeCylinder(size / 3, size).Shape(); break;
      default: shape = BRepPrimAPI_MakeSphere(size / 2).Shape(); break;
    }
    std::string name = "Part " + std::to_string(i + 1);
    TDF_Label part = doc.Part(shape, name.c_str());
    // Rows of 20 at a pitch of 30, wider than the largest size, so parts do not touch: i = 45 goes
    // to (150, 60, 0).
    doc.Component(top, part, Move(30.0 * (i % 20), 30.0 * (i / 20), 0), name.c_str());
  }
  return doc.Write(path);
}

}  // namespace ebomfixtures
