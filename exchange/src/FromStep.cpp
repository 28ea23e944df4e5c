// from-step: a STEP assembly read into an XDE document, walked into the
// toolkit's product description and played to the export component by the
// toolkit's export driver, each part's shape saved to a file of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepGeom_Axis2Placement3d.hxx>
#include <StepGeom_CartesianTransformationOperator3d.hxx>
#include <StepGeom_Direction.hxx>
#include <StepRepr_ItemDefinedTransformation.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_RepresentationItem.hxx>
#include <TCollection_AsciiString.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TColStd_HSequenceOfExtendedString.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDF_Tool.hxx>
#include <TDataStd_TreeNode.hxx>
#include <TopoDS_Iterator.hxx>
#include <TransferBRep.hxx>
#include <Transfer_Binder.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XCAFDoc.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_LayerTool.hxx>
#include <XCAFDoc_MaterialTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include "FromStep.h"
#include "Xde.h"
#include "ebomexchange/Exchange.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ProductDescription.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"

namespace ebomexchange {
namespace {

using ebomkit::InstanceKind;
using ebomkit::ToolError;

// The entry is the label's path in the document's tree, such as "0:1:1:2". It is the text key that
// ties productTexts_, references_ and the placements together, so entries may be compared only
// within one document.
std::string Entry(const TDF_Label& label) {
  TCollection_AsciiString entry;
  TDF_Tool::Entry(label, entry);
  return entry.ToCString();
}

// A file name made of a product's name: letters, digits, '-', '_' and '.'
// kept, anything else '_', never "." or ".." and never a hidden file, so
// that no name in the STEP file can place a file outside the directory.
std::string FileStem(const std::string& name) {
  // The name is taken byte by byte, so a letter of two UTF-8 bytes becomes "__". The dots go last:
  // "../x" becomes ".._x" and then "_x". Different names can give the same stem; ShapePath tells
  // those apart.
  std::string stem;
  for (unsigned char c : name) {
    stem += (std::isalnum(c) || c == '-' || c == '_' || c == '.') && c < 0x80 ? static_cast<char>(c) : '_';
  }
  while (!stem.empty() && stem.front() == '.') stem.erase(0, 1);
  // By now the stem is plain ASCII, so the cut cannot split a character.
  if (stem.size() > 100) stem.resize(100);
  return stem.empty() ? "part" : stem;
}

// Used to compare file names without case. The cast to unsigned char is needed because tolower is
// undefined for negative values, which a plain char can hold.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "300 MiB" (rounded up, so that a file just past a limit is not shown at
// it), or "5000 bytes" below 10 MiB where that is not whole.
std::string SizeText(uintmax_t bytes) {
  // With the default limit of 256 MiB, a file one byte larger shows as "257 MiB". Exactly 5 MiB
  // shows as "5 MiB", since it is whole.
  const uintmax_t mib = uintmax_t{1} << 20;
  if (bytes % mib != 0 && bytes < 10 * mib) return std::to_string(bytes) + " bytes";
  return std::to_string((bytes + mib - 1) / mib) + " MiB";
}

// Looks through nested compounds for something that is not a compound. A null shape, or compounds
// holding nothing but empty compounds, counts as no content, and ReferenceOf then plans no part
// file for it.
bool HasContent(const TopoDS_Shape& shape) {
  if (shape.IsNull()) return false;
  if (shape.ShapeType() != TopAbs_COMPOUND) return true;
  for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
    if (HasContent(it.Value())) return true;
  }
  return false;
}

// One conversion from start to end. Run checks the paths, fills the document, describes the
// products (which also plans the part files in pending_), then writes. The names and plans pile up
// in the members, so an object serves for a single Run.
class StepWalk {
 public:
  // Both arguments are kept by reference and must outlive the walk.
  StepWalk(const FromStepOptions& options, Outcome& outcome) : options_(options), outcome_(outcome) {}

  // Reads the STEP file into a document of its own, or walks doc (already
  // filled) when given.
  void Run(const Handle(TDocStd_Document)& doc = {}) {
    PrepareOpenCascade();
    if (doc.IsNull()) {
      if (options_.input == "-") {
        throw ToolError("from-step reads the STEP file by its name; standard input is not supported",
                        ebomkit::kExitUsage);
      }
      // The size is asked before Open CASCADE loads anything, because the memory is what the limit
      // protects. A file of exactly maxBytes passes, and maxBytes 0 turns the test off.
      ebomkit::ReadingInput check(options_.input, VEKRegularFilesOnly);
      struct stat info {};
      if (options_.maxBytes > 0 && ::fstat(check.Descriptor(), &info) == 0 &&
          static_cast<uintmax_t>(info.st_size) > options_.maxBytes) {
        throw ToolError(options_.input + ": " + SizeText(static_cast<uintmax_t>(info.st_size)) +
                        ", larger than the " + SizeText(options_.maxBytes) +
                        " from-step reads (Open CASCADE holds the whole file in memory, at several times its "
                        "size); --max-size MIB reads a larger one, 0 any");
      }
    }
    std::string shapesDir = options_.shapes;
    if (shapesDir.empty()) {
      if (options_.output == "-") {
        throw ToolError("with -o - the part files need a directory of their own: give --shapes DIR",
                        ebomkit::kExitUsage);
      }
      // "out.xml" keeps its part files in "out-shapes".
      std::filesystem::path output(options_.output);
      shapesDir = (output.parent_path() / (output.stem().string() + "-shapes")).string();
    }
    // The part paths are written into the E-BOM file, so they are made absolute here and do not
    // depend on the directory the tool ran in. Normalizing works on the text alone; the directory
    // need not exist yet.
    shapesDir_ = std::filesystem::absolute(shapesDir).lexically_normal().string();
    // Done before the reading, so that an output naming the input is refused without first loading
    // a large file.
    ebomkit::RefuseSharedFiles({{options_.output, "the E-BOM file (-o)"}}, {{options_.input, "the STEP file"}});

    if (doc.IsNull()) {
      // owned_ keeps the document alive for as long as the walk uses its labels.
      owned_ = std::make_unique<XdeDocument>();
      doc_ = owned_->Get();
      Read();
    } else {
      // A document handed in skips Read, and with it CheckPlacements and CollectProductTexts.
      // productTexts_ then stays empty and the references get no ProductId, Version or description
      // attributes.
      doc_ = doc;
    }
    shapes_ = XCAFDoc_DocumentTool::ShapeTool(doc_->Main());
    colors_ = XCAFDoc_DocumentTool::ColorTool(doc_->Main());
    layers_ = XCAFDoc_DocumentTool::LayerTool(doc_->Main());
    materials_ = XCAFDoc_DocumentTool::MaterialTool(doc_->Main());
    // Describe also fills pending_, which the path checks and SaveShapes below depend on. Nothing
    // has been written up to this point.
    ebomkit::ProductDescription product = Describe();
    ebomkit::ProductReader::CheckTree(product, options_.input);

    // The part files differ from each other by their names; each must be
    // neither the STEP file nor the E-BOM file.
    for (const Pending& p : pending_) {
      ebomkit::RefuseSharedFiles({{p.path, "the part file of " + p.reference}},
                                 {{options_.input, "the STEP file"}, {options_.output, "the E-BOM file (-o)"}});
    }

    // Made outside the try block: if this throws, no part file has been saved and there is nothing
    // to take back.
    ebomkit::OutputTarget target(options_.output);
    try {
      // The part files come first, since the E-BOM file names them. The E-BOM file is delivered
      // last, once the driver has finished it, so a failure in any of these steps ends in the
      // removal below.
      SaveShapes();
      ebomkit::ExportDriver::Options driver;
      driver.output = target.Path();
      ebomkit::ExportDriver::Summary summary = ebomkit::ExportDriver::Run(product, driver, options_.input);
      target.Deliver(std::cout);
      outcome_.summary = "wrote " + target.Name() + ": " + std::to_string(summary.instances) + " instances, " +
                         std::to_string(summary.references) + " references, " + std::to_string(pending_.size()) +
                         " part files in " + shapesDir_;
    } catch (...) {
      // The E-BOM file that would name the part files was not completed, so they are taken back
      // before the error goes on to the caller.
      RemoveSavedShapes();
      throw;
    }
  }

 private:
  // An empty text means that the file gave none, and ProductAttributes then adds no attribute for
  // it.
  struct ProductTexts {
    std::string id;                     // PRODUCT
    std::string description;
    std::string version;                // PRODUCT_DEFINITION_FORMATION
    std::string versionDescription;
    std::string definitionDescription;  // PRODUCT_DEFINITION
  };

  // A part file planned while the tree is described and written later by SaveShapes. The same path
  // already stands in the reference's representations, so it must not change in between.
  struct Pending {
    std::string reference;
    std::string path;
    TopoDS_Shape shape;
  };

  // Records the finding and lets the conversion go on.
  void Warn(const char* code, const std::string& message) {
    outcome_.findings.push_back({Severity::kWarning, code, message});
  }

  // The finding is recorded before the throw, as nothing in the walk runs after it. The input's
  // name is put before the error text but not into the finding.
  [[noreturn]] void Refuse(const char* code, const std::string& message) {
    outcome_.findings.push_back({Severity::kRefusal, code, message});
    throw ToolError(options_.input + ": " + message);
  }

  // Reading has two stages: ReadFile loads the STEP entities, and Transfer makes shapes and labels
  // of them. The checks on the entities stand between the two, and the texts are collected after
  // the second, when entities can be matched to labels.
  void Read() {
    STEPCAFControl_Reader reader;
    // Names are needed for the references and for matching assemblies in CollectProductTexts;
    // colours, layers and materials feed Attributes.
    reader.SetColorMode(true);
    reader.SetNameMode(true);
    reader.SetLayerMode(true);
    reader.SetMatMode(true);
    // Properties computes volume and area from the shape itself, so the validation properties
    // stored in the file are not loaded.
    reader.SetPropsMode(false);
    if (reader.ReadFile(options_.input.c_str()) != IFSelect_RetDone) {
      throw ToolError(options_.input + ": not a STEP file that Open CASCADE can read");
    }
    // This has to look at the entities: after the transfer, a placement that was passed over looks
    // like a genuine identity.
    CheckPlacements(reader.ChangeReader().WS()->Model());
    if (reader.ChangeReader().NbRootsForTransfer() == 0) {
      throw ToolError(options_.input + ": the STEP file holds no product");
    }
    Handle(TDocStd_Document) doc = doc_;
    if (!reader.Transfer(doc)) {
      throw ToolError(options_.input + ": Open CASCADE cannot transfer the STEP file's products");
    }
    // Called while the reader still lives, because the model and the record of what became of each
    // entity belong to its session.
    CollectProductTexts(reader.ChangeReader().WS());
  }

  // The texts of each product that the document does not keep, by the
  // entry of its label. A part's label holds the shape Open CASCADE made of
  // its PRODUCT_DEFINITION; an assembly's holds a compound made again after
  // the transfer, so an assembly is found from its occurrences instead: the
  // parent of the components that place a known product where the
  // occurrence places it, and named as the product, found for each of its
  // occurrences.
  void CollectProductTexts(const Handle(XSControl_WorkSession)& ws) {
    Handle(Interface_InterfaceModel) model = ws->Model();
    Handle(Transfer_TransientProcess) process =
        ws->TransferReader().IsNull() ? nullptr : ws->TransferReader()->TransientProcess();
    // Without these the conversion still works; the references just lack the texts.
    if (model.IsNull() || process.IsNull()) return;
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc_->Main());
    std::vector<Handle(StepBasic_ProductDefinition)> definitions;
    std::vector<Handle(StepRepr_NextAssemblyUsageOccurrence)> occurrences;
    // Keyed by the entity's address, which holds good because the model keeps the entities alive
    // throughout. A definition gets in here once its label is known, parts first.
    std::unordered_map<const Standard_Transient*, TDF_Label> labels;
    for (int i = 1; i <= model->NbEntities(); ++i) {
      const Handle(Standard_Transient)& entity = model->Value(i);
      Handle(StepRepr_NextAssemblyUsageOccurrence) occurrence =
          Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(entity);
      if (!occurrence.IsNull()) occurrences.push_back(occurrence);
      Handle(StepBasic_ProductDefinition) definition = Handle(StepBasic_ProductDefinition)::DownCast(entity);
      if (definition.IsNull()) continue;
      definitions.push_back(definition);
      TopoDS_Shape shape = ShapeOf(process, definition);
      TDF_Label label;
      // An assembly's label is not taken from its shape here; the rounds below find it from its
      // occurrences.
      if (!shape.IsNull() && shapes->FindShape(shape, label) && !shapes->IsAssembly(label)) {
        labels.emplace(definition.get(), label);
      }
    }
    // Every component by the product it places and its location's hash.
    std::map<std::pair<std::string, int>, std::vector<TDF_Label>> placements;
    TDF_LabelSequence products;
    shapes->GetShapes(products);
    for (int p = 1; p <= products.Length(); ++p) {
      TDF_LabelSequence components;
      // Asks for direct components alone. A subassembly is among the products itself, so its
      // components are entered in its own turn.
      if (shapes->IsAssembly(products.Value(p))) shapes->GetComponents(products.Value(p), components, false);
      for (int c = 1; c <= components.Length(); ++c) {
        TDF_Label referred;
        if (!XCAFDoc_ShapeTool::GetReferredShape(components.Value(c), referred)) continue;
        // The hash just narrows the search, as two locations can share one; the IsEqual test below
        // decides.
        int hash = XCAFDoc_ShapeTool::GetLocation(components.Value(c)).HashCode(IntegerLast());
        placements[{Entry(referred), hash}].push_back(components.Value(c));
      }
    }
    // Works upward from the parts, one level or more of assemblies at a time. With a wheel in a
    // frame in a bike, the first round can name the frame because the wheel is known, and the
    // second the bike because the frame is. It ends with the first round that names nothing new.
    for (bool found = true; found;) {
      found = false;
      std::unordered_map<const Standard_Transient*, std::set<std::string>> candidates;  // by parent, label entries
      for (const Handle(StepRepr_NextAssemblyUsageOccurrence)& occurrence : occurrences) {
        Handle(StepBasic_ProductDefinition) parent = occurrence->RelatingProductDefinition();
        // A parent already matched needs no further search.
        if (parent.IsNull() || labels.count(parent.get())) continue;
        auto child = labels.find(occurrence->RelatedProductDefinition().get());
        TopoDS_Shape placed = ShapeOf(process, occurrence);
        // A child not known yet says nothing about its parent in this round. It is skipped rather
        // than counted as a mismatch, and may help in a later round.
        if (child == labels.end() || placed.IsNull()) continue;
        // The assemblies that hold this child at this very place.
        std::set<std::string> here;
        auto users = placements.find({Entry(child->second), placed.Location().HashCode(IntegerLast())});
        if (users != placements.end()) {
          for (const TDF_Label& user : users->second) {
            if (XCAFDoc_ShapeTool::GetLocation(user).IsEqual(placed.Location())) here.insert(Entry(user.Father()));
          }
        }
        // The first usable occurrence gives the candidates and each later one narrows them: {A, B}
        // followed by {B, C} leaves B. An occurrence that no assembly matches leaves the parent
        // without candidates for this round.
        auto [at, first] = candidates.emplace(parent.get(), here);
        if (!first) {
          std::set<std::string> both;
          for (const std::string& e : here) {
            if (at->second.count(e)) both.insert(e);
          }
          at->second = both;
        }
      }
      for (const Handle(StepBasic_ProductDefinition)& definition : definitions) {
        auto at = candidates.find(definition.get());
        if (at == candidates.end()) continue;
        std::vector<TDF_Label> named;
        for (const std::string& entry : at->second) {
          TDF_Label label;
          TDF_Tool::Label(doc_->Main().Data(), entry.c_str(), label);
          if (!label.IsNull() && LabelName(label) == ReaderName(definition)) named.push_back(label);
        }
        // With no match or several, the choice would be a guess, so the product is left without
        // texts unless a later round, knowing more children, settles it.
        if (named.size() != 1) continue;
        labels.emplace(definition.get(), named.front());
        found = true;
      }
    }
    for (const Handle(StepBasic_ProductDefinition)& definition : definitions) {
      auto at = labels.find(definition.get());
      // Where two definitions lead to one label, emplace keeps the texts of the first in the
      // model's order.
      if (at != labels.end()) productTexts_.emplace(Entry(at->second), TextsOf(definition));
    }
  }

  // Gives a null shape when the transfer made nothing of the entity; callers must test for that
  // before using its location.
  static TopoDS_Shape ShapeOf(const Handle(Transfer_TransientProcess)& process, const Handle(Standard_Transient)& entity) {
    Handle(Transfer_Binder) binder = process->Find(entity);
    if (binder.IsNull() || !binder->HasResult()) return {};
    return TransferBRep::ShapeResult(process, binder);
  }

  // The name Open CASCADE's reader gives the product's label: its name, else
  // its id when the name is empty or "none".
  static std::string ReaderName(const Handle(StepBasic_ProductDefinition)& definition) {
    // CollectProductTexts compares this with the label's name, so it has to follow the reader's
    // own rule. A difference would leave assemblies without their texts.
    Handle(StepBasic_ProductDefinitionFormation) formation = definition->Formation();
    Handle(StepBasic_Product) product = formation.IsNull() ? nullptr : formation->OfProduct();
    if (product.IsNull()) return {};
    Handle(TCollection_HAsciiString) name = product->Name();
    if (name.IsNull() || name->UsefullLength() == 0 || name->String() == "none") name = product->Id();
    if (name.IsNull()) return {};
    return TCollection_AsciiString(TCollection_ExtendedString(name->ToCString(), Standard_True)).ToCString();
  }

  // Follows the links from definition to formation to product. Where a link is missing, the texts
  // gathered so far are returned and the rest stay empty.
  static ProductTexts TextsOf(const Handle(StepBasic_ProductDefinition)& definition) {
    ProductTexts texts;
    texts.definitionDescription = StepText(definition->Description());
    Handle(StepBasic_ProductDefinitionFormation) formation = definition->Formation();
    if (formation.IsNull()) return texts;
    texts.version = StepText(formation->Id());
    texts.versionDescription = StepText(formation->Description());
    Handle(StepBasic_Product) product = formation->OfProduct();
    if (product.IsNull()) return texts;
    texts.id = StepText(product->Id());
    texts.description = StepText(product->Description());
    return texts;
  }

  // Open CASCADE reads an occurrence's placement only from two axis
  // placements, which are rigid; any other item (a transformation operator
  // that scales or mirrors) it passes over and places the component at the
  // identity. Such a file is refused rather than written with the
  // placement lost.
  void CheckPlacements(const Handle(Interface_InterfaceModel)& model) {
    if (model.IsNull()) return;
    for (int i = 1; i <= model->NbEntities(); ++i) {
      Handle(StepRepr_ItemDefinedTransformation) idt =
          Handle(StepRepr_ItemDefinedTransformation)::DownCast(model->Value(i));
      if (idt.IsNull()) continue;
      // One item of the wrong kind is enough to refuse the file. A missing item also fails the
      // cast and is reported as PLACEMENT_UNREAD. Past the first test, each path ends in Refuse,
      // which does not return.
      for (const Handle(StepRepr_RepresentationItem)& item : {idt->TransformItem1(), idt->TransformItem2()}) {
        if (!Handle(StepGeom_Axis2Placement3d)::DownCast(item).IsNull()) continue;
        // The entity's label as the file writes it ("#43").
        std::string what = std::string("the placement ") + model->StringLabel(idt)->ToCString() +
                           " (ITEM_DEFINED_TRANSFORMATION)";
        Handle(StepGeom_CartesianTransformationOperator3d) op =
            Handle(StepGeom_CartesianTransformationOperator3d)::DownCast(item);
        if (op.IsNull()) Refuse("PLACEMENT_UNREAD", what + " is not made of axis placements, which Open CASCADE cannot read");
        // An operator without a scale counts as scale 1.
        const double scale = op->HasScale() ? op->Scale() : 1.0;
        const std::string lost = ", which Open CASCADE reads as no placement at all";
        // The size is tested without its sign. A scale of 2 or -2 is reported as scaled, while -1
        // passes here and is caught as a mirror just below.
        if (std::fabs(std::fabs(scale) - 1.0) > 1e-12) {
          Refuse("PLACEMENT_SCALED", what + " scales by " + NumberText(std::fabs(scale)) + lost);
        }
        if (scale < 0 || Handedness(op) < 0) Refuse("PLACEMENT_MIRRORED", what + " mirrors" + lost);
        Refuse("PLACEMENT_UNREAD", what + " is a transformation operator" + lost);
      }
    }
  }

  // The sign of the operator's axes: without a second axis it is made from
  // the others and right-handed; with one, the sign of the three as given
  // (the others by default x and z).
  static double Handedness(const Handle(StepGeom_CartesianTransformationOperator3d)& op) {
    // Callers may use just the sign, since the axes are not normalized. With the second axis (0,
    // -1, 0) and the others by default, x cross -y is -z, and its product with z is -1: a mirror.
    // Axes lying in one plane give 0, which does not count as mirrored.
    if (!op->HasAxis2()) return 1;
    auto axis = [](bool has, const Handle(StepGeom_Direction)& d, gp_XYZ fallback) {
      // A direction that is absent or does not have three ratios is replaced by the default axis.
      if (!has || d.IsNull() || d->NbDirectionRatios() != 3) return fallback;
      return gp_XYZ(d->DirectionRatiosValue(1), d->DirectionRatiosValue(2), d->DirectionRatiosValue(3));
    };
    gp_XYZ a = axis(op->HasAxis1(), op->Axis1(), gp_XYZ(1, 0, 0));
    gp_XYZ b = axis(op->HasAxis2(), op->Axis2(), gp_XYZ(0, 1, 0));
    gp_XYZ c = axis(op->HasAxis3(), op->Axis3(), gp_XYZ(0, 0, 1));
    return a.Crossed(b).Dot(c);
  }

  // A text of the STEP file as UTF-8 (the reader keeps what the file's
  // encoding gave), empty when it holds only spaces: Open CASCADE writes
  // '' for every text it has no value for (and 'design' as the definition's
  // id, which is not carried).
  static std::string StepText(const Handle(TCollection_HAsciiString)& text) {
    // A text with anything besides spaces and tabs is returned whole, with its leading and
    // trailing spaces.
    if (text.IsNull()) return {};
    std::string utf8 = TCollection_AsciiString(TCollection_ExtendedString(text->ToCString(), Standard_True)).ToCString();
    if (utf8.find_first_not_of(" \t") == std::string::npos) return {};
    return utf8;
  }

  // Builds the whole description from the free shapes, the products that no assembly uses as a
  // component. ReferenceOf adds what lies below them, so the references are complete when the root
  // is looked up at the end.
  ebomkit::ProductDescription Describe() {
    TDF_LabelSequence free;
    shapes_->GetFreeShapes(free);
    if (free.IsEmpty()) throw ToolError(options_.input + ": the STEP file holds no product");
    ebomkit::ProductDescription product;
    std::string top;
    if (free.Length() == 1) {
      top = ReferenceOf(free.Value(1), 0, product);
      // This is the label's own name, which may be empty; the reference's name is never empty, as
      // UniqueName puts "Unnamed" in its place.
      product.product.name = XmlSafe(LabelName(free.Value(1)));
    } else {
      // Several top products: one assembly named after the file holds them.
      ebomkit::Reference assembly;
      assembly.kind = InstanceKind::Assembly;
      // The name is claimed before the children are described. For "gear.stp" with a top product
      // "gear", the assembly is "gear" and the product becomes "gear (2)".
      assembly.name = UniqueName(std::filesystem::path(options_.input).stem().string());
      assembly.where = "/";
      for (int i = 1; i <= free.Length(); ++i) {
        ebomkit::Instance child;
        // Depth 1, because the assembly made here is a level of its own.
        child.reference = ReferenceOf(free.Value(i), 1, product);
        child.name = product.references.at(child.reference).name;
        child.where = "#" + Entry(free.Value(i));
        assembly.instances.push_back(child);
      }
      top = assembly.name;
      product.references.emplace(top, std::move(assembly));
    }
    // Both branches have entered the top reference in the map by now, so the lookup cannot fail.
    ebomkit::Reference& root = product.references.at(top);
    root.document = std::filesystem::absolute(options_.input).lexically_normal().string();
    product.product.reference = top;
    product.product.kind = root.kind;
    product.product.where = root.where;
    return product;
  }

  // References are kept in a map by name, where a second product of the same name would be
  // dropped. Two products called "Wheel" become "Wheel" and "Wheel (2)". The numbered names are
  // claimed in names_ as well, so a product really called "Wheel (2)" moves on to another name.
  std::string UniqueName(std::string name) {
    name = XmlSafe(name);
    if (name.empty()) name = "Unnamed";
    std::string unique = name;
    for (int n = 2; !names_.insert(unique).second; ++n) unique = name + " (" + std::to_string(n) + ")";
    return unique;
  }

  // The reference of a product label, described once with its instances.
  std::string ReferenceOf(const TDF_Label& label, int depth, ebomkit::ProductDescription& product) {
    // A product used many times is described on its first visit; later visits return the name from
    // references_. That is why a part with several instances has one part file.
    std::string entry = Entry(label);
    auto known = references_.find(entry);
    if (known != references_.end()) return known->second;
    // InstanceOf calls back with depth + 1, so this bounds the recursion for deeply nested files.
    if (depth > ebomkit::ProductReader::kMaxDepth) {
      throw ToolError(options_.input + ": " + ebomkit::ProductReader::TooDeep("assemblies"));
    }
    ebomkit::Reference reference;
    reference.name = UniqueName(LabelName(label));
    reference.where = "#" + entry;
    // Entered before the components are walked, so that a label met again further down returns its
    // name instead of being described a second time.
    references_.emplace(entry, reference.name);
    Attributes(label, reference);
    ProductAttributes(entry, reference);
    if (shapes_->IsAssembly(label)) {
      reference.kind = InstanceKind::Assembly;
      TDF_LabelSequence components;
      // Direct components alone; a subassembly's own are listed when InstanceOf reaches its label.
      shapes_->GetComponents(label, components, false);
      if (components.IsEmpty()) {
        Warn("EMPTY_ASSEMBLY", "the assembly \"" + reference.name + "\" has no components; it is kept without instances");
      }
      for (int i = 1; i <= components.Length(); ++i) {
        reference.instances.push_back(InstanceOf(components.Value(i), reference.name, depth, product));
      }
    } else {
      reference.kind = InstanceKind::Part;
      TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(label);
      if (!HasContent(shape)) {
        // STEP cannot tell an empty assembly from a part without geometry.
        Warn("EMPTY_PRODUCT", "the product \"" + reference.name +
                                  "\" has neither components nor a shape (an empty assembly or a part without "
                                  "geometry); it is kept as a part without representation");
      } else {
        if (options_.properties) Properties(shape, reference);
        std::string path = ShapePath(reference.name);
        pending_.push_back({reference.name, path, shape});
        ebomkit::RepresentationFile file;
        file.path = path;
        file.where = reference.where;
        reference.representations.push_back(file);
      }
    }
    // The name is copied first, because the reference is moved into the map.
    std::string name = reference.name;
    product.references.emplace(name, std::move(reference));
    return name;
  }

  // Describes one use of a product. The product itself is described through ReferenceOf, so the
  // two methods call each other down the tree.
  ebomkit::Instance InstanceOf(const TDF_Label& component, const std::string& parent, int depth,
                               ebomkit::ProductDescription& product) {
    TDF_Label referred;
    if (!XCAFDoc_ShapeTool::GetReferredShape(component, referred)) {
      throw ToolError(options_.input + ": a component of \"" + parent + "\" names no product");
    }
    ebomkit::Instance instance;
    instance.reference = ReferenceOf(referred, depth + 1, product);
    std::string name = XmlSafe(LabelName(component));
    // A component without a name takes its reference's name, so several such instances in one
    // assembly share it.
    instance.name = name.empty() ? instance.reference : name;
    instance.where = "#" + Entry(component);
    gp_Trsf trsf = XCAFDoc_ShapeTool::GetLocation(component).Transformation();
    std::string what = "the placement of \"" + *instance.name + "\" in \"" + parent + "\"";
    // Here the transformation is known in full and the position can hold it, so a warning is
    // enough; CheckPlacements refuses because there the placement would be lost. A scale of -2
    // gives both this warning and the next.
    if (std::fabs(std::fabs(trsf.ScaleFactor()) - 1.0) > 1e-12) {
      Warn("PLACEMENT_SCALED", what + " scales by " + NumberText(std::fabs(trsf.ScaleFactor())) +
                                   "; the scale is kept in the position, which is then no rotation");
    }
    if (trsf.IsNegative()) {
      Warn("PLACEMENT_MIRRORED", what + " mirrors; the mirror is kept in the position");
    }
    instance.position = FromTrsf(trsf);
    return instance;
  }

  // Values come from the input and go through XmlSafe here, so callers pass them as they are. The
  // attribute takes over the reference's place for later messages.
  void Add(ebomkit::Reference& reference, const std::string& name, const std::string& value, const char* type) {
    ebomkit::TypedAttribute a;
    a.name = name;
    a.value = XmlSafe(value);
    a.type = type;
    a.where = reference.where;
    reference.attributes.push_back(a);
  }

  void Attributes(const TDF_Label& label, ebomkit::Reference& reference) {
    Quantity_Color color;
    // The first colour found wins: the general one, then the surface's, then the curves'. It is
    // the colour of the product's label; colours set on single instances or faces are not looked
    // at.
    if (colors_->GetColor(label, XCAFDoc_ColorGen, color) || colors_->GetColor(label, XCAFDoc_ColorSurf, color) ||
        colors_->GetColor(label, XCAFDoc_ColorCurv, color)) {
      Add(reference, "Color", Quantity_Color::ColorToHex(color).ToCString(), "String");
    }
    Handle(TColStd_HSequenceOfExtendedString) layers;
    if (layers_->GetLayers(label, layers) && !layers.IsNull() && layers->Length() > 0) {
      // Several layers become one attribute, as in "Frame; Bolts".
      std::string text;
      for (int i = 1; i <= layers->Length(); ++i) {
        if (i > 1) text += "; ";
        text += TCollection_AsciiString(layers->Value(i)).ToCString();
      }
      Add(reference, "Layer", text, "String");
    }
    Handle(TDataStd_TreeNode) node;
    // A label is tied to its material by a tree node whose father sits on the material's label.
    if (label.FindAttribute(XCAFDoc::MaterialRefGUID(), node) && node->HasFather()) {
      Handle(TCollection_HAsciiString) name, description, densityName, densityType;
      double density = 0;
      if (materials_->GetMaterial(node->Father()->Label(), name, description, density, densityName, densityType)) {
        // Name and density are added independently, so a material without a name can still give
        // its density. A density of 0 or less counts as not given.
        if (!name.IsNull() && name->Length() > 0) Add(reference, "Material", name->ToCString(), "String");
        if (density > 0) Add(reference, "Density", NumberText(density), "Double");
      }
    }
  }

  // The product's id where it differs from the reference's name (which
  // to-step writes as the id), its description, and its version's and
  // definition's texts, where the file has them.
  void ProductAttributes(const std::string& entry, ebomkit::Reference& reference) {
    // Nothing is found for an assembly that CollectProductTexts could not match.
    auto found = productTexts_.find(entry);
    if (found == productTexts_.end()) return;
    const ProductTexts& t = found->second;
    // The id is compared after XmlSafe because the reference's name went through it too. A product
    // renamed to "Wheel (2)" with the id "Wheel" differs, and so keeps its id in the attribute.
    if (!t.id.empty() && XmlSafe(t.id) != reference.name) Add(reference, "ProductId", t.id, "String");
    if (!t.description.empty()) Add(reference, "Description", t.description, "String");
    if (!t.version.empty()) Add(reference, "Version", t.version, "String");
    if (!t.versionDescription.empty()) Add(reference, "VersionDescription", t.versionDescription, "String");
    if (!t.definitionDescription.empty()) Add(reference, "DefinitionDescription", t.definitionDescription, "String");
  }

  // Computed with a density of 1, so the masses are the volume and the area. A box of 10 by 20 by
  // 30 with a corner at the origin has volume 6000, area 2200 and centroid 5 10 15.
  void Properties(const TopoDS_Shape& shape, ebomkit::Reference& reference) {
    GProp_GProps volume;
    BRepGProp::VolumeProperties(shape, volume);
    GProp_GProps area;
    BRepGProp::SurfaceProperties(shape, area);
    // Where the volume is not positive, as for a lone face, the centre of the area is used
    // instead.
    gp_Pnt c = volume.Mass() > 0 ? volume.CentreOfMass() : area.CentreOfMass();
    Add(reference, "Volume", NumberText(volume.Mass()), "Double");
    Add(reference, "Area", NumberText(area.Mass()), "Double");
    Add(reference, "Centroid", NumberText(c.X()) + " " + NumberText(c.Y()) + " " + NumberText(c.Z()), "String");
  }

  std::string ShapePath(const std::string& reference) {
    const char* extension = options_.shapeFormat == ShapeFormat::kBrep ? ".brep" : ".stp";
    // "Wheel" and "wheel" are two references but could be one file, so they get "Wheel.stp" and
    // "wheel-2.stp". The number goes after the stem to keep the extension last.
    std::string stem = FileStem(reference);
    std::string name = stem + extension;
    // Unique without case too, for file systems that ignore it.
    for (int n = 2; !fileNames_.insert(Lower(name)).second; ++n) name = stem + "-" + std::to_string(n) + extension;
    return shapesDir_ + "/" + name;
  }

  void SaveShapes() {
    // A product without any shapes gets no directory.
    if (pending_.empty()) return;
    std::error_code ec;
    if (!std::filesystem::is_directory(shapesDir_, ec)) {
      std::filesystem::create_directories(shapesDir_, ec);
      if (ec) throw ToolError(shapesDir_ + ": cannot make the directory of the part files: " + ec.message());
      // Set only when the directory was not there before, so that a failed run does not remove one
      // that already existed.
      madeDir_ = true;
    }
    ScratchDirectory scratch;
    for (const Pending& p : pending_) {
      std::string bytes;
      if (options_.shapeFormat == ShapeFormat::kBrep) {
        std::ostringstream out;
        BRepTools::Write(p.shape, out);
        if (!out) Refuse("SHAPE_UNWRITABLE", "the shape of \"" + p.reference + "\" cannot be written as BREP");
        bytes = out.str();
      } else {
        // The STEP writer is given a file name, so the shape passes through a scratch file, and
        // its bytes are then saved in the same way as the BREP text.
        STEPControl_Writer writer;
        std::string file = scratch.File("part.stp");
        if (writer.Transfer(p.shape, STEPControl_AsIs) != IFSelect_RetDone ||
            writer.Write(file.c_str()) != IFSelect_RetDone) {
          Refuse("SHAPE_UNWRITABLE", "the shape of \"" + p.reference + "\" cannot be written as STEP");
        }
        bytes = ReadWritten(file);
      }
      ebomkit::SaveWholeFile(p.path, "part file", bytes);
      // Noted after the save has succeeded, so the removal passes over parts that were never
      // written.
      saved_.push_back(p.path);
    }
  }

  // Errors are ignored, because the failure that led here is the one to report. The files go
  // before the directory: rmdir removes only an empty one, so a directory holding anything else
  // stays.
  void RemoveSavedShapes() {
    for (const std::string& path : saved_) ::unlink(path.c_str());
    if (madeDir_) ::rmdir(shapesDir_.c_str());
  }

  const FromStepOptions& options_;
  Outcome& outcome_;
  std::unique_ptr<XdeDocument> owned_;  // the document read from the file
  Handle(TDocStd_Document) doc_;
  Handle(XCAFDoc_ShapeTool) shapes_;
  Handle(XCAFDoc_ColorTool) colors_;
  Handle(XCAFDoc_LayerTool) layers_;
  Handle(XCAFDoc_MaterialTool) materials_;
  std::string shapesDir_;
  // Gives the reference's name for a label already visited.
  std::unordered_map<std::string, std::string> references_;  // by label entry
  std::set<std::string> names_;
  std::unordered_map<std::string, ProductTexts> productTexts_;  // by label entry
  // Kept in lower case; the names in the paths keep their own case.
  std::set<std::string> fileNames_;
  std::vector<Pending> pending_;
  std::vector<std::string> saved_;
  bool madeDir_ = false;
};

}  // namespace

// The walk throws its errors, and Guarded hands them back in the Outcome.
Outcome FromStep(const FromStepOptions& options) {
  return Guarded([&](Outcome& outcome) { StepWalk(options, outcome).Run(); });
}

// The same walk over a document that is already filled. options.input is still used, for the
// messages, the root's document and the check against shared files.
Outcome FromXde(const Handle(TDocStd_Document)& doc, const FromStepOptions& options) {
  return Guarded([&](Outcome& outcome) {
    // Thrown inside Guarded, so a null document is reported like any other failure. Run would
    // otherwise take it as the sign to read the STEP file.
    if (doc.IsNull()) throw ToolError("from-step: no document to walk");
    StepWalk(options, outcome).Run(doc);
  });
}

}  // namespace ebomexchange
