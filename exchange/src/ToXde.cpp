/*
 * Turns an E-BOM file into an XDE document by walking its value tree depth first from the root.
 * The first instance of a reference makes its product label; later ones find that label in a
 * shared map, so a repeated part is one product with several components. Counts and label records
 * gather in one result, which is moved out at the end and can then be put into a line of summary
 * text. Instances that cannot be resolved or placed end the build with a ToolError, while lesser
 * losses become findings.
 */
#include "ToXde.h"

#include <cmath>

#include <BRep_Builder.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ProductValues.h"
#include "ebomkit/ToolError.h"

namespace ebomexchange {
namespace {

using ebomkit::ToolError;

class Builder {
 public:
  // Keeps references to its arguments, so they must outlive the builder; findings are appended to
  // the caller's list.
  Builder(const std::string& input, const FileLookup& lookup, const ToXdeOptions& options,
          const Handle(TDocStd_Document)& doc, std::vector<Finding>& findings)
      : input_(input), lookup_(lookup), options_(options), findings_(findings) {
    shapes_ = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
  }

  XdeProduct Build() {
    ebomkit::ModelSnapshot snapshot = ebomkit::ModelSnapshot::Load(input_);
    result_.product = ebomkit::ProductValues::FromSnapshot(snapshot, input_);
    const ebom::Product& product = result_.product;
    if (!product.root) throw ToolError(input_ + ": the file holds no product structure");
    // When two references share a name, emplace keeps the index of the first.
    for (size_t i = 0; i < product.references.size(); ++i) byName_.emplace(product.references[i].name, i);
    XCAFDoc_ShapeTool::SetAutoNaming(false);
    TDF_Label top = LabelFor(*product.root);
    // The top product is named as the file's Root; its reference is named
    // after the Root's identifier ("Gearbox.1").
    if (!product.root->name.empty()) {
      // The front record is the root's, because LabelFor records a product before it goes into its
      // children. With numbered names only the record takes the Root's name and the label stays
      // "ebom-node-0".
      result_.labels.front().name = product.root->name;
      if (!options_.numberedNames) SetLabelName(top, product.root->name);
    }
    shapes_->UpdateAssemblies();
    return std::move(result_);
  }

 private:
  // The number is taken before the record is appended, so "ebom-node-N" matches labels[N]: with
  // two records present the next label is "ebom-node-2" and lands at place 2.
  void Name(const TDF_Label& label, LabelInfo info) {
    if (options_.numberedNames) {
      SetLabelName(label, "ebom-node-" + std::to_string(result_.labels.size()));
    } else {
      SetLabelName(label, info.name);
    }
    result_.labels.push_back(std::move(info));
  }

  size_t ReferenceOf(const ebom::Instance& instance) const {
    auto found = byName_.find(instance.reference);
    if (found == byName_.end()) {
      throw ToolError(input_ + ": the instance \"" + instance.id + "\" names no reference \"" + instance.reference +
                      "\"");
    }
    return found->second;
  }

  // The product label of instance's reference, made at its first instance.
  TDF_Label LabelFor(const ebom::Instance& instance) {
    auto known = labels_.find(instance.reference);
    // Later instances return here, so only the children of the first one are walked and components
    // are not added twice.
    if (known != labels_.end()) return known->second;
    size_t index = ReferenceOf(instance);
    const ebom::Reference& reference = result_.product.references[index];
    TDF_Label label;
    if (reference.assembly) {
      label = shapes_->NewShape();
      labels_.emplace(reference.name, label);
      Name(label, {false, reference.name, {}, index, label});
      for (const ebom::Instance& child : instance.children) {
        if (child.reference == ebom::kCoordinateSystemReference) {
          ++result_.coordinateSystems;
          continue;
        }
        // The child's product is recorded before the component that places it. An assembly using
        // one Box twice gives labels 0 assembly, 1 Box, 2 and 3 the components.
        TDF_Label childLabel = LabelFor(child);
        TDF_Label component = shapes_->AddComponent(label, childLabel, Placement(child, reference));
        Name(component, {true, child.name, child.id, ReferenceOf(child), component});
      }
    } else {
      ++result_.parts;
      TopoDS_Shape shape = Geometry(reference);
      if (shape.IsNull()) {
        // An empty compound stands in for the missing shape, so the part still gets a label that
        // components can refer to.
        TopoDS_Compound empty;
        BRep_Builder().MakeCompound(empty);
        shape = empty;
      } else {
        ++result_.partsWithGeometry;
        // About a five-hundredth of the part's size: round parts stay round
        // at a few hundred triangles.
        if (options_.mesh) MeshShape(shape, 0.002, 0.5);
      }
      // The first false keeps a compound as one part instead of splitting it into an assembly.
      label = shapes_->AddShape(shape, false, false);
      labels_.emplace(reference.name, label);
      Name(label, {false, reference.name, {}, index, label});
    }
    return label;
  }

  TopLoc_Location Placement(const ebom::Instance& child, const ebom::Reference& parent) {
    gp_Trsf trsf;
    // Made only for a message: a product has many positions.
    auto what = [&] { return "the position of \"" + child.id + "\" in \"" + parent.name + "\""; };
    if (!ToTrsf(child.position, trsf)) {
      throw ToolError(input_ + ": " + what() + " is no rotation and translation");
    }
    // A mirrored transformation has a negative scale factor, hence the inner fabs: -1 passes here
    // and is dealt with below, while 2 is off by 1 and refused.
    if (std::fabs(std::fabs(trsf.ScaleFactor()) - 1.0) > 1e-9) {
      throw ToolError(input_ + ": " + what() + " scales by " + NumberText(std::fabs(trsf.ScaleFactor())) +
                      ", which a placement cannot hold");
    }
    if (trsf.IsNegative()) {
      if (options_.rigidOnly) {
        throw ToolError(input_ + ": " + what() + " mirrors, and a STEP placement is a rotation");
      }
      findings_.push_back({Severity::kWarning, "PLACEMENT_MIRRORED", what() + " mirrors"});
    }
    // Open CASCADE's STEP writer drops the name of an instance placed by
    // the identity; the same placement as a translation by zero keeps it.
    if (trsf.Form() == gp_Identity) trsf.SetTranslation(gp_Vec(0, 0, 0));
    return TopLoc_Location(trsf);
  }

  // The shape of the reference's representation files; null when there is
  // none.
  TopoDS_Shape Geometry(const ebom::Reference& reference) {
    std::string problems;
    TopoDS_Shape shape = ReadRepresentation(reference.representations, lookup_, geometry_, problems);
    // A null shape without problems means that no listed file has a format read here, which is no
    // cause for a warning.
    if (shape.IsNull() && !problems.empty()) {
      findings_.push_back({Severity::kWarning, "REPRESENTATION_UNREAD",
                           "the part \"" + reference.name + "\" is written without geometry (" + problems + ")"});
    }
    return shape;
  }

  const std::string& input_;
  const FileLookup& lookup_;
  const ToXdeOptions& options_;
  std::vector<Finding>& findings_;
  Handle(XCAFDoc_ShapeTool) shapes_;
  std::map<std::string, size_t> byName_;
  std::map<std::string, TDF_Label> labels_;
  // Keyed by the path a file was found at and shared by all parts, so a file that gave a shape is
  // not read again.
  std::map<std::string, TopoDS_Shape> geometry_;
  XdeProduct result_;
};

}  // namespace

XdeProduct BuildXde(const std::string& input, const FileLookup& lookup, const ToXdeOptions& options,
                    const Handle(TDocStd_Document)& doc, std::vector<Finding>& findings) {
  return Builder(input, lookup, options, doc, findings).Build();
}

namespace {

// "1 product", "3 products".
std::string Count(long n, const std::string& what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

}  // namespace

// Products are the labels that are no instances. An assembly of two parts, each used once and one
// with a shape, gives "3 products, 2 instances; 1 of 2 parts have geometry".
std::string GeometryCount(const XdeProduct& product) {
  long instances = 0;
  for (const LabelInfo& l : product.labels) instances += l.instance ? 1 : 0;
  long products = static_cast<long>(product.labels.size()) - instances;
  std::string text = Count(products, "product") + ", " + Count(instances, "instance") + "; " +
                     std::to_string(product.partsWithGeometry) + " of " + Count(product.parts, "part") +
                     (product.parts == 1 ? " has" : " have") + " geometry";
  if (product.coordinateSystems > 0) {
    text += "; " + Count(product.coordinateSystems, "coordinate system") + " not carried";
  }
  return text;
}

}  // namespace ebomexchange
