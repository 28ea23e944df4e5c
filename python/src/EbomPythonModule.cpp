// _ebom: the binding under the Python package `ebom`. It converts at the
// boundary only: loads go through the module's loader (via the tool's model
// copy), exports through the tool's host driver, so that Python sees exactly
// what the `ebom` tool does. The work runs without the GIL, so several
// threads can load and export at once; the module's process-wide state (the
// numeric locale switch) is shared safely between them.
//
// Failures come back as values, (False, details), and the Python package
// raises its own exception types from them.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "ExportDriver.h"
#include "ModelSnapshot.h"
#include "ProductReader.h"
#include "ToolError.h"

namespace py = pybind11;
using namespace ebomtool;

namespace {

py::object Optional(const std::optional<size_t>& index) {
  return index ? py::object(py::int_(*index)) : py::object(py::none());
}

py::object OptionalText(const std::optional<std::string>& text) {
  return text ? py::object(py::str(*text)) : py::object(py::none());
}

py::list Attributes(const std::vector<ModelAttribute>& attributes) {
  py::list out;
  for (const ModelAttribute& a : attributes) out.append(py::make_tuple(a.name, a.value, a.type));
  return out;
}

py::object Link(const std::optional<ModelObjectLink>& link) {
  if (!link) return py::none();
  return py::make_tuple(link->id, link->sourceId, link->relativeId, link->type);
}

py::object Data(const std::optional<ModelData>& data) {
  if (!data) return py::none();
  return py::make_tuple(data->application, data->data);
}

py::list Indices(const std::vector<size_t>& indices) {
  py::list out;
  for (size_t i : indices) out.append(i);
  return out;
}

// The snapshot as plain tuples; objects refer to each other by position in
// their lists.
py::dict ToPython(const ModelSnapshot& s) {
  py::list documents;
  for (const ModelDocument& d : s.documents) {
    documents.append(py::make_tuple(d.identifier, d.name, d.filePath, d.type, d.sourceUuid, d.exposition,
                                    Indices(d.pointsTo), Optional(d.issuedFrom), Attributes(d.attributes)));
  }
  py::list references;
  for (const ModelReference& r : s.references) {
    py::list reps;
    for (const ModelRep& rep : r.reps) {
      reps.append(py::make_tuple(rep.identifier, rep.name, rep.shape ? py::object(py::str(rep.shape->id)) : py::none(),
                                 rep.shape ? py::object(py::str(rep.shape->type)) : py::none()));
    }
    const std::string documentPath = s.DocumentPathOf(r);
    references.append(py::make_tuple(r.identifier, r.name, reps, Attributes(r.attributes),
                                     documentPath.empty() ? py::object(py::none()) : py::object(py::str(documentPath))));
  }
  py::list components;
  for (const ModelComponent& c : s.components) {
    py::tuple position(12);
    for (size_t i = 0; i < 12; ++i) position[i] = py::float_(c.position[i]);
    components.append(py::make_tuple(c.identifier, c.name, position, Optional(c.reference), Indices(c.children)));
  }
  py::list appObjects;
  for (const ModelAppObject& o : s.appObjects) {
    py::list data;
    for (const ModelData& d : o.data) data.append(py::make_tuple(d.application, d.data));
    py::list links;
    for (const ModelPtdLink& l : o.ptdLinks) {
      links.append(py::make_tuple(l.name, OptionalText(l.pointedObject), Data(l.data), Link(l.docLink)));
    }
    appObjects.append(py::make_tuple(o.identifier, o.name, o.application, Link(o.owner), data,
                                     Attributes(o.attributes), links));
  }
  py::dict out;
  out["documents"] = documents;
  out["references"] = references;
  out["components"] = components;
  out["tech_objects"] = appObjects;
  out["root"] = Optional(s.root);
  return out;
}

py::dict Failure(const std::string& reason, const std::string& message) {
  py::dict d;
  d["reason"] = reason;
  d["message"] = message;
  return d;
}

// Runs work without the GIL; a failure becomes (reason, message).
template <class Work>
std::optional<std::pair<std::string, std::string>> Unlocked(Work&& work) {
  py::gil_scoped_release release;
  try {
    work();
    return std::nullopt;
  } catch (const ToolError& e) {
    return std::make_pair(std::string("failed"), std::string(e.what()));
  } catch (const std::bad_alloc&) {
    return std::make_pair(std::string("out of memory"), std::string("out of memory"));
  } catch (const std::exception& e) {
    return std::make_pair(std::string("failed"), std::string(e.what()));
  }
}

py::tuple Load(const std::string& path) {
  ModelSnapshot snapshot;
  auto failed = Unlocked([&] { snapshot = ModelSnapshot::Load(path); });
  if (failed) return py::make_tuple(false, Failure(failed->first, failed->second));
  return py::make_tuple(true, ToPython(snapshot));
}

py::tuple ExportJson(const std::string& text, const std::string& sourceName, const std::string& output,
                     const std::optional<std::string>& techFile, bool appendTech) {
  auto failed = Unlocked([&] {
    ExportDriver::Options options;
    options.output = output;
    options.techFile = techFile;
    options.appendTech = appendTech;
    ExportDriver::Run(ProductReader::ReadText(text, sourceName), options, sourceName);
  });
  if (failed) return py::make_tuple(false, Failure(failed->first, failed->second));
  return py::make_tuple(true, py::none());
}

}  // namespace

PYBIND11_MODULE(_ebom, m) {
  m.doc() = "Binding of the E-BOM module; use the package `ebom`.";
  m.def("load", &Load, py::arg("path"),
        "(True, model as plain tuples) or (False, failure details) for the E-BOM file at path.");
  m.def("export_json", &ExportJson, py::arg("text"), py::arg("source_name"), py::arg("output"),
        py::arg("tech_file") = std::nullopt, py::arg("append_tech") = false,
        "Exports the product given as JSON text (the tool's product format): (True, None) or (False, details).");
}
