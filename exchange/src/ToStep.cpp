// to-step: an E-BOM file made into an XDE document and written by Open
// CASCADE's STEP writer, then saved whole through the module's save.
#include <iostream>
#include <set>

#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepRepr_ProductDefinitionShape.hxx>
#include <StepShape_ShapeDefinitionRepresentation.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TransferBRep.hxx>
#include <TransferBRep_ShapeMapper.hxx>
#include <Transfer_FinderProcess.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_TransferWriter.hxx>
#include <XSControl_WorkSession.hxx>

#include "ToXde.h"
#include "Xde.h"
#include "ebomexchange/Exchange.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ToolError.h"

namespace ebomexchange {
namespace {

// The product texts that an XDE document does not hold, from the
// reference's attributes as from-step makes them, set on the STEP entities
// that the writer made of each product label: PRODUCT id and description,
// PRODUCT_DEFINITION_FORMATION id and description, PRODUCT_DEFINITION
// description. The writer names a product (id and name) before this.
void WriteProductTexts(STEPCAFControl_Writer& writer, const XdeProduct& product) {
  static const char* const kNames[] = {"ProductId", "Description", "Version", "VersionDescription",
                                       "DefinitionDescription"};
  Handle(XSControl_WorkSession) ws = writer.ChangeWriter().WS();
  Handle(Transfer_FinderProcess) process = ws->TransferWriter()->FinderProcess();
  std::set<const Standard_Transient*> done;  // a shape that two references share is one product
  for (const LabelInfo& info : product.labels) {
    if (info.instance) continue;
    const ebom::Reference& reference = product.product.references[info.reference];
    Handle(TCollection_HAsciiString) texts[5];
    bool any = false;
    for (const ebom::Attribute& a : reference.attributes) {
      for (int k = 0; k < 5; ++k) {
        if (a.name == kNames[k] && !a.value.empty()) {
          texts[k] = new TCollection_HAsciiString(a.value.c_str());
          any = true;
        }
      }
    }
    if (!any) continue;
    Handle(StepShape_ShapeDefinitionRepresentation) sdr;
    Handle(TransferBRep_ShapeMapper) mapper = TransferBRep::ShapeMapper(process, XCAFDoc_ShapeTool::GetShape(info.label));
    if (!process->FindTypedTransient(mapper, STANDARD_TYPE(StepShape_ShapeDefinitionRepresentation), sdr)) continue;
    Handle(StepRepr_ProductDefinitionShape) shape =
        Handle(StepRepr_ProductDefinitionShape)::DownCast(sdr->Definition().PropertyDefinition());
    if (shape.IsNull()) continue;
    Handle(StepBasic_ProductDefinition) definition = shape->Definition().ProductDefinition();
    if (definition.IsNull() || !done.insert(definition.get()).second) continue;
    Handle(StepBasic_ProductDefinitionFormation) formation = definition->Formation();
    Handle(StepBasic_Product) stepProduct = formation.IsNull() ? nullptr : formation->OfProduct();
    if (!texts[4].IsNull()) definition->SetDescription(texts[4]);
    if (!formation.IsNull() && !texts[2].IsNull()) formation->SetId(texts[2]);
    if (!formation.IsNull() && !texts[3].IsNull()) formation->SetDescription(texts[3]);
    if (!stepProduct.IsNull() && !texts[0].IsNull()) stepProduct->SetId(texts[0]);
    if (!stepProduct.IsNull() && !texts[1].IsNull()) stepProduct->SetDescription(texts[1]);
  }
}

}  // namespace

Outcome ToStep(const ToStepOptions& options) {
  return Guarded([&](Outcome& outcome) {
    using ebomkit::ToolError;
    PrepareOpenCascade();
    ebomkit::RefuseSharedFiles({{options.output, "the STEP file (-o)"}}, {{options.input, "the E-BOM file"}});
    XdeDocument doc;
    ToXdeOptions build;
    build.rigidOnly = true;
    XdeProduct product = BuildXde(options.input, options.lookup, build, doc.Get(), outcome.findings);

    // Read by the writer when it makes its model.
    Interface_Static::SetCVal("write.step.schema", options.schema == StepSchema::kAP242 ? "AP242DIS" : "AP214IS");
    STEPCAFControl_Writer writer;
    writer.SetNameMode(true);
    writer.SetColorMode(true);
    writer.SetLayerMode(true);
    if (!writer.Transfer(doc.Get(), STEPControl_AsIs)) {
      throw ToolError(options.input + ": Open CASCADE cannot make a STEP model of the product");
    }
    WriteProductTexts(writer, product);
    ebomkit::OutputTarget target(options.output);
    SaveWrittenFile(
        target.Path(), "STEP file", [&](const std::string& file) { return writer.Write(file.c_str()) == IFSelect_RetDone; },
        options.output + ": Open CASCADE cannot write the STEP file");
    target.Deliver(std::cout);
    outcome.summary = "wrote " + target.Name() + ": " + GeometryCount(product);
  });
}

}  // namespace ebomexchange
