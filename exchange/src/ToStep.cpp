// to-step: an E-BOM file made into an XDE document and written by Open
// CASCADE's STEP writer, then saved whole through the module's save.
#include <iostream>

#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPCAFControl_Writer.hxx>

#include "ToXde.h"
#include "Xde.h"
#include "ebomexchange/Exchange.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ToolError.h"

namespace ebomexchange {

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
    ScratchDirectory scratch;
    std::string written = scratch.File("product.stp");
    if (writer.Write(written.c_str()) != IFSelect_RetDone) {
      throw ToolError(options.output + ": Open CASCADE cannot write the STEP file");
    }
    ebomkit::OutputTarget target(options.output);
    ebomkit::SaveWholeFile(target.Path(), "STEP file", ReadWritten(written));
    target.Deliver(std::cout);
    outcome.summary = "wrote " + target.Name() + ": " + GeometryCount(product);
  });
}

}  // namespace ebomexchange
