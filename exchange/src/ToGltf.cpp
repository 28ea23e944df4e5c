// to-gltf: an E-BOM file made into an XDE document with each part's shape
// triangulated, written by Open CASCADE's glTF writer as binary glTF, and
// given back the names of the product and its attributes as node extras
// before it is saved whole through the module's save.
#include <cstdint>
#include <cstring>
#include <iostream>

#include <Message_ProgressRange.hxx>
#include <RWGltf_CafWriter.hxx>
#include <TColStd_IndexedDataMapOfStringString.hxx>
#include <nlohmann/json.hpp>

#include "ToXde.h"
#include "Xde.h"
#include "ebomexchange/Exchange.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ToolError.h"

namespace ebomexchange {
namespace {

using ebomkit::ToolError;

uint32_t ReadU32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

void PutU32(std::string& bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The label a writer's name stands for: "ebom-node-N" gives N.
const LabelInfo* LabelOf(const nlohmann::json& named, const XdeProduct& product) {
  auto name = named.find("name");
  if (name == named.end() || !name->is_string()) return nullptr;
  const std::string& text = name->get_ref<const std::string&>();
  size_t at = text.find("ebom-node-");
  if (at == std::string::npos) return nullptr;
  size_t n = std::strtoul(text.c_str() + at + 10, nullptr, 10);
  return n < product.labels.size() ? &product.labels[n] : nullptr;
}

// The binary glTF's JSON chunk with each node named after its instance (or
// product) and carrying the instance's identifier, its reference and the
// reference's attributes as extras; meshes named after their part.
std::string Annotate(const std::string& glb, const XdeProduct& product) {
  if (glb.size() < 20 || glb.compare(0, 4, "glTF") != 0 || glb.compare(16, 4, "JSON") != 0) {
    throw ToolError("Open CASCADE's glTF writer wrote no binary glTF");
  }
  uint32_t jsonLength = ReadU32(glb, 12);
  if (20 + static_cast<size_t>(jsonLength) > glb.size()) throw ToolError("the written glTF is cut short");
  nlohmann::json json = nlohmann::json::parse(glb.substr(20, jsonLength));
  for (auto& node : json["nodes"]) {
    const LabelInfo* info = LabelOf(node, product);
    if (!info) continue;
    const ebom::Reference& reference = product.product.references[info->reference];
    node["name"] = info->name;
    nlohmann::json extras;
    if (info->instance) extras["id"] = info->id;
    extras["reference"] = reference.name;
    nlohmann::json attributes = nlohmann::json::object();
    for (const ebom::Attribute& a : reference.attributes) attributes[a.name] = a.value;
    if (!attributes.empty()) extras["attributes"] = attributes;
    node["extras"] = extras;
  }
  if (json.contains("meshes")) {
    for (auto& mesh : json["meshes"]) {
      const LabelInfo* info = LabelOf(mesh, product);
      if (info) mesh["name"] = product.product.references[info->reference].name;
    }
  }
  std::string text = json.dump();
  while (text.size() % 4) text += ' ';
  std::string rest = glb.substr(20 + jsonLength);
  std::string out = "glTF";
  PutU32(out, 2);
  PutU32(out, static_cast<uint32_t>(12 + 8 + text.size() + rest.size()));
  PutU32(out, static_cast<uint32_t>(text.size()));
  out += "JSON";
  out += text;
  out += rest;
  return out;
}

}  // namespace

Outcome ToGltf(const ToGltfOptions& options) {
  return Guarded([&](Outcome& outcome) {
    PrepareOpenCascade();
    ebomkit::RefuseSharedFiles({{options.output, "the glTF file (-o)"}}, {{options.input, "the E-BOM file"}});
    XdeDocument doc;
    ToXdeOptions build;
    build.numberedNames = true;
    build.mesh = true;
    XdeProduct product = BuildXde(options.input, options.lookup, build, doc.Get(), outcome.findings);

    ScratchDirectory scratch;
    std::string written = scratch.File("product.glb");
    RWGltf_CafWriter writer(written.c_str(), true);
    writer.SetNodeNameFormat(RWMesh_NameFormat_InstanceOrProduct);
    writer.SetMeshNameFormat(RWMesh_NameFormat_Product);
    // Millimetres and Z up in, glTF's metres and Y up out.
    writer.ChangeCoordinateSystemConverter().SetInputLengthUnit(0.001);
    writer.ChangeCoordinateSystemConverter().SetInputCoordinateSystem(RWMesh_CoordinateSystem_Zup);
    TColStd_IndexedDataMapOfStringString info;
    if (!writer.Perform(doc.Get(), info, Message_ProgressRange())) {
      throw ToolError(options.output + ": Open CASCADE cannot write the glTF file");
    }
    ebomkit::OutputTarget target(options.output);
    ebomkit::SaveWholeFile(target.Path(), "glTF file", Annotate(ReadWritten(written), product));
    target.Deliver(std::cout);
    outcome.summary = "wrote " + target.Name() + ": " + GeometryCount(product);
  });
}

}  // namespace ebomexchange
