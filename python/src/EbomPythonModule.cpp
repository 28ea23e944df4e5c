// _ebom: the binding under the Python package `ebom`. It converts at the
// boundary only: loads go through the module's loader (via the toolkit's
// model copy), exports through the toolkit's host driver, so that Python sees
// exactly what the `ebom` tool does. The work runs without the GIL, so several
// threads can load and export at once; the module's process-wide state (the
// numeric locale switch) is shared safely between them.
//
// A loaded product stays one C++ model copy; Instance, Reference and Document
// are small views into it made when Python asks for them, so that a load
// costs little more than the loader itself however large the product, and a
// million instances are not a million Python objects until a script walks
// them. Two views of the same object compare equal.
//
// Failures come back as values, (False, details), and the Python package
// raises its own exception types from them.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <exception>
#include <stdexcept>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ebom/ebom.hpp"
#include "ebomkit/BillOfMaterials.h"
#include "ebomkit/EbomValidator.h"
#include "ebomkit/ExportDriver.h"
#include "ebomkit/LevelPath.h"
#include "ebomkit/ModelDiff.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ProductReader.h"
#include "ebomkit/ProductValues.h"
#include "ebomkit/ProductWriter.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"
#include "ebomkit/WhereUsed.h"

namespace py = pybind11;
using namespace ebomkit;

namespace {

// A failure of a computation over loaded products (a component below itself,
// a tree too large to walk); the package raises it as ebom.Error.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Snapshot = std::shared_ptr<const ModelSnapshot>;

// A view of entry `index` of one of the snapshot's registries.
template <class Tag>
struct View {
  // Shared ownership: a view keeps the whole snapshot alive after the Product that made it is
  // gone, so index stays valid as long as the view exists.
  Snapshot snapshot;
  size_t index = 0;
  // Identity, not content: the same file loaded twice gives two snapshots, and views into them
  // never compare equal even where the entries hold the same texts.
  bool operator==(const View& other) const { return snapshot == other.snapshot && index == other.index; }
  // Built from the same two members as operator==, so equal views have equal hashes, which
  // Python's dicts and sets rely on. Entries 4 and 5 of one snapshot differ by 1; the
  // multiplication may wrap around, which is harmless for an unsigned number.
  size_t Hash() const { return std::hash<const void*>()(snapshot.get()) * 31 + index; }
};
// Empty types that only tell the views apart. Without them the three views would be one C++ type,
// the Of overloads could not choose a registry, and pybind11 could not bind them as three Python
// classes.
struct InstanceTag {};
struct ReferenceTag {};
struct DocumentTag {};
using InstanceView = View<InstanceTag>;
using ReferenceView = View<ReferenceTag>;
using DocumentView = View<DocumentTag>;

// The index is not checked here or in the other two overloads: a view must be made from an index
// of its own snapshot's registry, as ViewAt, ViewsAt, AllViews and Walk do. The result refers into
// the snapshot and lives no longer than it.
const ModelComponent& Of(const InstanceView& v) { return v.snapshot->components[v.index]; }
const ModelReference& Of(const ReferenceView& v) { return v.snapshot->references[v.index]; }
const ModelDocument& Of(const DocumentView& v) { return v.snapshot->documents[v.index]; }

// An absent index gives nullopt, which Python sees as None: the root of a product without one, or
// an instance without a reference.
template <class V>
std::optional<V> ViewAt(const Snapshot& s, const std::optional<size_t>& index) {
  if (!index) return std::nullopt;
  return V{s, *index};
}

// Keeps the order and any repeats of indices: {3, 1, 3} gives three views, of which the first and
// last compare equal.
template <class V>
std::vector<V> ViewsAt(const Snapshot& s, const std::vector<size_t>& indices) {
  std::vector<V> out;
  out.reserve(indices.size());
  for (size_t i : indices) out.push_back(V{s, i});
  return out;
}

// Count must be the size of the registry that V looks into; the caller passes it, since V alone
// does not tell this function which registry that is.
template <class V>
std::vector<V> AllViews(const Snapshot& s, size_t count) {
  std::vector<V> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(V{s, i});
  return out;
}

// A field's value as Python gets it: as it is, a position as a tuple.
template <class T>
const T& ToPython(const T& value) {
  return value;
}
// For a Position this overload wins over the template, as a non-template is preferred on an equal
// match. Python gets a tuple of twelve floats, a copy that cannot be used to change the snapshot.
py::tuple ToPython(const ebom::Position& position) {
  py::tuple t(12);
  for (size_t i = 0; i < 12; ++i) t[i] = py::float_(position[i]);
  return t;
}

// Binds the listed fields of Record (ebom/values.hpp), read from the value.
template <class Record, class Class>
void BindFields(Class& c) {
  // Capturing c by reference is enough, because the lambda runs within this call. Fields added to
  // the record's list appear in Python without a change here.
  ebom::ForEachField<Record>([&c](const auto& field) { c.def_readonly(field.name, field.member, field.doc); });
}

// Binds the listed fields of Record, read through a view of a snapshot's
// registry entry.
template <class Record, class View, class Class>
void BindViewFields(Class& c) {
  ebom::ForEachField<Record>([&c](const auto& field) {
    // The getter outlives this call, so it takes a copy of the member pointer and not a reference
    // to field. It also returns by value: ToPython's reference into the snapshot ends inside the
    // lambda.
    auto member = field.member;
    c.def_property_readonly(field.name, [member](const View& v) { return ToPython(Of(v).*member); }, field.doc);
  });
}

// What ebom.load returns.
struct Product {
  // The path as given to load; it also labels this product in the messages of later computations.
  std::string path;
  Snapshot snapshot;
};

// (path, instance) depth first from the top product, each instance once even
// where a file makes one the child of several or of itself. The path is grown
// and cut back as the walk goes down and up, so that its cost does not grow
// with the square of the depth.
py::list Walk(const Product& p) {
  // Builds Python objects throughout and so needs the GIL. Example: R has the children a and b,
  // and a has b too. The walk gives R, R/a and R/a/b; back at R, b is already seen and is not
  // listed a second time.
  py::list out;
  const ModelSnapshot& s = *p.snapshot;
  if (!s.root) return out;
  // One flag for each component, set on the visit. It is what ends the walk when a file makes an
  // instance its own descendant.
  std::vector<bool> seen(s.components.size(), false);
  LevelPath path('/');
  // An explicit stack instead of recursion, so that a very deep product cannot exhaust the call
  // stack.
  std::vector<std::pair<size_t, size_t>> stack;  // component, next child
  // Marks, lists and pushes in one step, which keeps path and stack at the same depth: one Push
  // here for each entry, one Pop when that entry is done.
  auto visit = [&](size_t index) {
    seen[index] = true;
    path.Push(s.components[index].id);
    out.append(py::make_tuple(path.Text(), InstanceView{p.snapshot, index}));
    stack.emplace_back(index, 0);
  };
  visit(*s.root);
  while (!stack.empty()) {
    auto& [index, next] = stack.back();
    // Refers into the snapshot, not into the stack, so it stays valid when the visit below makes
    // the stack grow.
    const std::vector<size_t>& children = s.components[index].children;
    while (next < children.size() && seen[children[next]]) ++next;
    // All children are done or were seen elsewhere: this level is left, and the parent continues
    // at its own next child.
    if (next == children.size()) {
      stack.pop_back();
      path.Pop();
      continue;
    }
    // The increment happens before visit is entered, so the parent's position is already stored
    // when emplace_back may move the stack's entries and leave index and next dangling.
    visit(children[next++]);  // the reference into the stack is not used after this
  }
  return out;
}

// Python's own repr, so that quotes and escapes in the messages look as they do in Python: it's
// becomes "it's" in double quotes. It calls into Python and must not be used while the GIL is
// released.
std::string Quoted(const std::string& text) { return py::repr(py::str(text)).cast<std::string>(); }

// Why an operation failed: the message as the tool words it, and for a load
// the module's reason with its line and column (0 when not known).
struct Failed {
  // Holds plain C++ values only, so that a Failed can be made while the GIL is released; ToPython
  // is called after it has been taken back.
  std::string message;
  std::string reason = "failed";
  unsigned long long line = 0;
  unsigned long long column = 0;

  py::dict ToPython() const {
    py::dict d;
    d["message"] = message;
    d["reason"] = reason;
    d["line"] = line ? py::object(py::int_(line)) : py::object(py::none());
    d["column"] = column ? py::object(py::int_(column)) : py::object(py::none());
    return d;
  }
};

// Runs work without the GIL; a failure becomes a Failed.
template <class Work>
std::optional<Failed> Unlocked(Work&& work) {
  // The guard's lifetime is the whole function: it takes the GIL back on return, also after a
  // failure. Work must therefore not touch Python objects; the callers' lambdas use C++ values
  // alone.
  py::gil_scoped_release release;
  // The first handler that fits is taken, so the ones that know more (a line and column, a reason
  // of their own) stand before the general ones. No std::exception leaves this function.
  try {
    work();
    return std::nullopt;
  } catch (const LoadFailure& e) {
    const VEKLoadDiagnostic& d = e.Diagnostic();
    return Failed{e.what(), VEKLoadDiagnostic::ReasonText(d.reason), d.line, d.column};
  } catch (const NotATree& e) {
    return Failed{e.what(), "not a tree of instances"};
  } catch (const ToolError& e) {
    // Only the message is given here; reason stays "failed" and the position 0, so Python gets
    // None for line and column.
    return Failed{e.what()};
  } catch (const std::bad_alloc&) {
    // A fixed text instead of e.what(), whose wording is up to the standard library.
    return Failed{"out of memory", "out of memory"};
  } catch (const std::exception& e) {
    return Failed{e.what()};
  }
}

py::tuple Load(const std::string& path) {
  // Made modifiable so that the work can fill it. It becomes a pointer to const when moved into
  // the Product, and the views share it unchanged from then on.
  auto snapshot = std::make_shared<ModelSnapshot>();
  auto failed = Unlocked([&] { *snapshot = ModelSnapshot::Load(path); });
  if (failed) return py::make_tuple(false, failed->ToPython());
  return py::make_tuple(true, Product{path, std::move(snapshot)});
}

// The product file of the E-BOM file at path as JSON text, with what it
// could not carry as (line, element, reason); refused, without nearest, when
// that is not empty.
py::tuple ProductJson(const std::string& path, bool nearest) {
  // Declared outside the work because they carry its results back to where the GIL is held and
  // Python objects can be made.
  std::string text;
  std::vector<NotCarried> items;
  auto failed = Unlocked([&] {
    ProductFromFile result = ProductWriter::Read(path);
    items = std::move(result.notCarried);
    // Leaves before writing any JSON: the caller refuses on the same condition below, so the text
    // would be thrown away. With nearest the text is written and the items go back beside it.
    if (!nearest && !items.empty()) return;
    std::ostringstream out;
    ProductWriter::WriteJson(result.product, out);
    text = out.str();
  });
  if (failed) return py::make_tuple(false, failed->ToPython());
  if (!nearest && !items.empty()) {
    // This refusal is no exception of the work but is reported in the same form, with the reason
    // "not carried" to tell it from a failed read.
    return py::make_tuple(false, Failed{ProductWriter::Refusal(path, items), "not carried"}.ToPython());
  }
  py::list listed;
  for (const NotCarried& i : items) listed.append(py::make_tuple(i.line, i.element, i.reason));
  return py::make_tuple(true, py::make_tuple(text, listed));
}

py::tuple ExportJson(const std::string& text, const std::string& sourceName, const std::string& output,
                     const std::optional<std::string>& techFile, bool appendTech) {
  // Reading the JSON text and exporting are one piece of work, so a mistake in the text and a
  // failed write come back in the same way, as (False, details).
  auto failed = Unlocked([&] {
    ExportDriver::Options options;
    options.output = output;
    options.techFile = techFile;
    options.appendTech = appendTech;
    // sourceName stands for a file the text may never have had; both the reader and the driver get
    // it.
    ExportDriver::Run(ProductReader::ReadText(text, sourceName), options, sourceName);
  });
  if (failed) return py::make_tuple(false, failed->ToPython());
  return py::make_tuple(true, py::none());
}

// The product tree of a loaded product, for the BOM, the diff and
// where-used; raises ebom.Error when a component lies below itself.
ProductTree TreeOf(const Product& p) {
  // Called by functions that have released the GIL. Error holds no Python object, so it can be
  // thrown there; unwinding takes the GIL back before pybind11 turns it into the Python exception.
  try {
    return ProductTree(*p.snapshot, p.path);
  } catch (const ToolError& e) {
    throw Error(e.what());
  }
}

std::vector<BomRow> Bom(const Product& p, const std::string& kindName) {
  // An unknown name gives no kind and is refused as a ValueError. This stands before the release
  // below because Quoted needs the GIL.
  std::optional<BomKind> kind = BomKindFromName(kindName);
  if (!kind) throw py::value_error("kind must be summary, parts, indented or top, not " + Quoted(kindName));
  py::gil_scoped_release release;
  // The rows are computed without the GIL; pybind11 converts them to a Python list after the
  // return, when the guard has taken it back.
  return BomRows(TreeOf(p), *kind);
}

std::vector<ModelChange> Diff(const Product& oldProduct, const Product& newProduct, double tolerance,
                              double angleTolerance) {
  py::gil_scoped_release release;
  // Both trees are built outside the try, since TreeOf already turns its ToolError into Error.
  ProductTree oldTree = TreeOf(oldProduct);
  ProductTree newTree = TreeOf(newProduct);
  try {
    // Checked before the comparison walks the trees, each with its own path so that the message
    // names the right product. A ToolError must become Error here, as that is the type registered
    // for Python.
    oldTree.CheckExpansion(oldProduct.path);
    newTree.CheckExpansion(newProduct.path);
  } catch (const ToolError& e) {
    throw Error(e.what());
  }
  DiffOptions options;
  // The two tolerances are separate, one for lengths and one for angles; Python's defaults for
  // both are in the module definition below.
  options.tolerance = tolerance;
  options.angleTolerance = angleTolerance;
  return DiffModels(oldTree, newTree, options);
}

std::vector<BomChange> DiffBom(const Product& oldProduct, const Product& newProduct) {
  // TreeOf and CompareBoms both work on C++ data alone, so the whole function runs without the
  // GIL. The products stay alive through the call as its arguments.
  py::gil_scoped_release release;
  return CompareBoms(TreeOf(oldProduct), TreeOf(newProduct));
}

std::optional<WhereUsedPlaces> FindUses(const Product& p, const std::string& reference) {
  py::gil_scoped_release release;
  // The same sequence as in Diff: build the tree, check its expansion, then search. An empty
  // result of the search reaches Python as None.
  ProductTree tree = TreeOf(p);
  try {
    tree.CheckExpansion(p.path);
  } catch (const ToolError& e) {
    throw Error(e.what());
  }
  return FindWhereUsed(tree, reference);
}

// Writes a loaded product again through the export component: its value
// tree, exported by the C++ face.
py::tuple ExportProduct(const Product& product, const std::string& output, const std::optional<std::string>& techFile,
                        bool appendTech) {
  // Export reports failure by its return value, not by an exception, so the error is kept outside
  // the work and looked at afterwards.
  ebom::Error error;
  std::optional<Failed> failed = Unlocked([&] {
    // Can throw on its own, for example through a ToolError; Unlocked catches that, and error is
    // then still in its initial state.
    const ebom::Product values = ProductValues::FromSnapshot(*product.snapshot, product.path);
    ebom::ExportOptions options;
    options.techFile = techFile.value_or("");
    options.appendTech = appendTech;
    error = ebom::Export(values, output, options);
  });
  // The two ways of failing meet here. A caught exception goes first; otherwise a set error is
  // turned into a Failed with its reason and position, so that Python gets one form for both.
  if (!failed && error) failed = Failed{error.message, error.reason, error.line, error.column};
  if (failed) return py::make_tuple(false, failed->ToPython());
  return py::make_tuple(true, py::none());
}

// Gives a view class == and hash() by what it points to. is_operator makes a comparison with
// another type answer NotImplemented, so that view == 3 is False in Python instead of a TypeError.
template <class V, class Class>
void ViewIdentity(Class& c) {
  c.def("__eq__", [](const V& a, const V& b) { return a == b; }, py::is_operator());
  c.def("__hash__", [](const V& v) { return v.Hash(); });
}

}  // namespace

PYBIND11_MODULE(_ebom, m) {
  m.doc() = "Binding of the E-BOM module; use the package `ebom`.";

  // None of the classes below binds a constructor, so scripts get these objects from the module's
  // functions and cannot make them. The class is kept in a variable because BindFields takes it as
  // an argument, after which the chain of definitions goes on.
  auto attribute = py::class_<ebom::Attribute>(m, "Attribute",
      "A user attribute of a reference, document or technological object: name, value and type (texts, as the file holds them). Compares by its fields.");
  BindFields<ebom::Attribute>(attribute);
  // Defined without __hash__, for which pybind11 makes the class unhashable: Attributes can be
  // compared but not used as dict keys or in sets.
  attribute.def("__eq__", [](const ebom::Attribute& a, const ebom::Attribute& b) { return ProductValues::Equal(a, b); },
           py::is_operator())
      .def("__repr__", [](const ebom::Attribute& a) {
        return "Attribute(name=" + Quoted(a.name) + ", value=" + Quoted(a.value) + ", type=" + Quoted(a.type) + ")";
      });

  auto objectLink = py::class_<ebom::ObjectLink>(m, "ObjectLink",
      "A link of a technological object to the object it concerns: its identifier, relative identifier, source identifier and type.");
  BindFields<ebom::ObjectLink>(objectLink);
  // Object links define no __eq__, so Python compares them by object identity; compare their
  // fields to compare links.
  objectLink.def("__repr__", [](const ebom::ObjectLink& l) {
        return "ObjectLink(id=" + Quoted(l.id) + ", source_id=" + Quoted(l.sourceId) +
               ", relative_id=" + Quoted(l.relativeId) + ", type=" + Quoted(l.type) + ")";
      });

  auto data = py::class_<ebom::Data>(m, "Data",
      "A block of application data of a technological object: the application that wrote it and its text.");
  BindFields<ebom::Data>(data);
  data.def("__repr__", [](const ebom::Data& d) {
        return "Data(application=" + Quoted(d.application) + ", data=" + Quoted(d.data) + ")";
      });

  // shape_id and shape_type come from the same optional, so they are either both None or both
  // texts.
  py::class_<ModelRep>(m, "Representation",
      "A representation of a reference: its identifier, its level (name) and the shape file it names (shape_id, shape_type; None when it names none).")
      .def_readonly("identifier", &ModelRep::identifier)
      .def_readonly("name", &ModelRep::name)
      .def_property_readonly("shape_id", [](const ModelRep& r) -> std::optional<std::string> {
        return r.shape ? std::optional<std::string>(r.shape->id) : std::nullopt;
      })
      .def_property_readonly("shape_type", [](const ModelRep& r) -> std::optional<std::string> {
        return r.shape ? std::optional<std::string>(r.shape->type) : std::nullopt;
      })
      .def("__repr__", [](const ModelRep& r) {
        // Shows the None without quotes, so that a missing shape cannot be taken for a shape whose
        // identifier is the text 'None'.
        return "Representation(identifier=" + Quoted(r.identifier) + ", name=" + Quoted(r.name) +
               ", shape_id=" + (r.shape ? Quoted(r.shape->id) : "None") + ")";
      });

  auto ptdLink = py::class_<ebom::PtdLink>(m, "PtdLink",
      "A link of a technological object to a pointed object: its name, the pointed object, its data and its document link.");
  BindFields<ebom::PtdLink>(ptdLink);
  // Names the link only; its data and its document link can be long or absent and are left to the
  // properties.
  ptdLink.def("__repr__", [](const ebom::PtdLink& l) { return "PtdLink(name=" + Quoted(l.name) + ")"; });

  auto techObject = py::class_<ebom::TechObject>(m, "TechObject",
      "A technological object (a constraint, a seal bead, ...): identifier, name, application, owner, data blocks, attributes and links.");
  BindFields<ebom::TechObject>(techObject);
  techObject.def("__repr__", [](const ebom::TechObject& o) {
        return "TechObject(identifier=" + Quoted(o.id) + ", name=" + Quoted(o.name) +
               ", application=" + Quoted(o.application) + ")";
      });

  auto document = py::class_<DocumentView>(m, "Document",
      "A document of a loaded product: identifier, name, file path, type, source UUID, attributes, and its links to other documents (points_to, issued_from). A view into its Product, which it keeps alive; two views of one document compare equal.");
  // The plain fields come from the record's list. The links below are bound by hand because the
  // snapshot holds them as indices, which have to become views before Python can use them.
  BindViewFields<ebom::DocumentFields, DocumentView>(document);
  document.def_property_readonly("exposition", [](const DocumentView& d) { return Of(d).exposition; })
      .def_property_readonly("points_to", [](const DocumentView& d) {
        // New views on every access, made from the stored indices; p.points_to[0] is then another
        // Python object each time, yet equal to the one before.
        return ViewsAt<DocumentView>(d.snapshot, Of(d).pointsTo);
      })
      .def_property_readonly("issued_from", [](const DocumentView& d) {
        return ViewAt<DocumentView>(d.snapshot, Of(d).issuedFrom);
      })
      .def("__repr__", [](const DocumentView& d) {
        const ModelDocument& x = Of(d);
        return "Document(identifier=" + Quoted(x.id) + ", type=" + Quoted(x.type) + ", file_path=" + Quoted(x.path) +
               ")";
      });
  ViewIdentity<DocumentView>(document);

  auto reference = py::class_<ReferenceView>(m, "Reference",
      "A reference (a part or an assembly) of a loaded product: identifier, name, attributes, representations and the file of its document (document_path). A view into its Product; two views of one reference compare equal.");
  BindViewFields<ebom::ReferenceFields, ReferenceView>(reference);
  // The representations below are returned by value, so Python gets copies that do not depend on
  // the snapshot.
  reference.def_property_readonly("identifier", [](const ReferenceView& r) { return Of(r).id; })
      .def_property_readonly("name", [](const ReferenceView& r) { return Of(r).name; })
      .def_property_readonly("representations", [](const ReferenceView& r) { return Of(r).reps; })
      .def_property_readonly("document_path", [](const ReferenceView& r) -> std::optional<std::string> {
        // Looked up through the snapshot on every access. An empty path means that there is none
        // and becomes None, so scripts can test for it directly.
        std::string path = r.snapshot->DocumentPathOf(Of(r));
        return path.empty() ? std::nullopt : std::optional<std::string>(path);
      })
      .def("__repr__", [](const ReferenceView& r) {
        return "Reference(identifier=" + Quoted(Of(r).id) + ", name=" + Quoted(Of(r).name) + ")";
      });
  ViewIdentity<ReferenceView>(reference);

  auto instance = py::class_<InstanceView>(m, "Instance",
      "An instance in the product tree: identifier, name, position (twelve numbers: the rotation, then the translation, relative to the parent), its reference and its children. A view into its Product; two views of one instance compare equal.");
  BindViewFields<ebom::InstanceFields, InstanceView>(instance);
  instance.def_property_readonly("matrix", [](const InstanceView& i) {
        // Cuts the twelve numbers into threes: r = 0 to 2 give entries 0 to 8, the rotation, and r
        // = 3 gives entries 9, 10 and 11, the translation. The list is built anew, so changing it
        // does not move the instance.
        const auto& p = Of(i).position;
        py::list rows;
        for (size_t r = 0; r < 4; ++r) rows.append(py::make_tuple(p[3 * r], p[3 * r + 1], p[3 * r + 2]));
        return rows;
      }, "The position as four rows of three: the rotation's rows, then the translation.")
      .def_property_readonly("reference", [](const InstanceView& i) {
        // An instance need not have a reference; the absent index then comes out as None.
        return ViewAt<ReferenceView>(i.snapshot, Of(i).reference);
      })
      .def_property_readonly("children", [](const InstanceView& i) {
        // Makes views of the direct children only, so that going down one level costs as much as
        // that level has children, not as much as the whole subtree.
        return ViewsAt<InstanceView>(i.snapshot, Of(i).children);
      })
      .def("__repr__", [](const InstanceView& i) {
        const ModelComponent& c = Of(i);
        // Gives the number of children instead of the children themselves, which keeps the text
        // short and free of endless nesting where an instance is its own descendant.
        return "Instance(identifier=" + Quoted(c.id) + ", name=" + Quoted(c.name) + ", reference=" +
               (c.reference ? Quoted(i.snapshot->references[*c.reference].id) : "None") +
               ", children=" + std::to_string(c.children.size()) + ")";
      });
  ViewIdentity<InstanceView>(instance);

  py::class_<Product>(m, "Product",
      "An E-BOM file loaded by ebom.load: the top instance (root), every instance, reference, document and technological object, and walk() over the instance paths. One copy of the loaded model; the objects it hands out are views made when asked for. Does not pickle: send its path or plain results.")
      .def_readonly("path", &Product::path)
      .def_property_readonly("root", [](const Product& p) { return ViewAt<InstanceView>(p.snapshot, p.snapshot->root); })
      .def_property_readonly("instances", [](const Product& p) {
        // Every access makes a whole new list of views; a script that loops by index should keep
        // the list instead of asking for it in each round. The same holds for references and
        // documents.
        return AllViews<InstanceView>(p.snapshot, p.snapshot->components.size());
      })
      .def_property_readonly("references", [](const Product& p) {
        return AllViews<ReferenceView>(p.snapshot, p.snapshot->references.size());
      })
      .def_property_readonly("documents", [](const Product& p) {
        return AllViews<DocumentView>(p.snapshot, p.snapshot->documents.size());
      })
      .def_property_readonly("tech_objects", [](const Product& p) { return p.snapshot->appObjects; })
      .def("walk", &Walk,
           "(path, instance) depth first from the top product; path is the identifiers joined by \"/\" "
           "(past 1000 levels its first 6 and last 12 around \"...(N levels)\"). "
           "Each instance is visited once even where a file makes one the child of several (or of itself).")
      .def("__repr__", [](const Product& p) {
        // Counts only, taken from the registry sizes, so that printing a large product costs next
        // to nothing and makes no views.
        const ModelSnapshot& s = *p.snapshot;
        return "Product(path=" + Quoted(p.path) + ", instances=" + std::to_string(s.components.size()) +
               ", references=" + std::to_string(s.references.size()) + ", documents=" +
               std::to_string(s.documents.size()) + ", tech_objects=" + std::to_string(s.appObjects.size()) + ")";
      });

  // Lets the Error thrown by the functions above reach Python as _ebom.Failure. Without it
  // pybind11 would treat it as the std::runtime_error it derives from and raise a plain
  // RuntimeError.
  py::register_exception<Error>(m, "Failure");

  py::class_<BomRow>(m, "BomRow",
      "A row of a bill of materials (ebom.bom): item number, level, parent reference, quantity, kind (\"part\" or \"assembly\"), reference, name, document and attributes, as the ebom tool's bom command lists them.")
      .def_readonly("item", &BomRow::item)
      .def_readonly("level", &BomRow::level)
      .def_readonly("parent", &BomRow::parent)
      .def_readonly("quantity", &BomRow::quantity)
      .def_property_readonly("kind", [](const BomRow& r) { return r.assembly ? "assembly" : "part"; })
      .def_readonly("reference", &BomRow::reference)
      .def_readonly("name", &BomRow::name)
      .def_readonly("document", &BomRow::document)
      .def_readonly("attributes", &BomRow::attributes)
      .def("__repr__", [](const BomRow& r) {
        // The kind is a fixed word and is written with its quotes in place; the texts that come
        // from the file go through Quoted for their escapes.
        return "BomRow(item=" + Quoted(r.item) + ", quantity=" + std::to_string(r.quantity) + ", kind=" +
               (r.assembly ? "'assembly'" : "'part'") + ", reference=" + Quoted(r.reference) + ")";
      });

  py::class_<BomChange>(m, "BomChange",
      "A change of quantity between two bills of materials (ebom.diff with bom=True): reference, name, kind, the old and new quantities and their difference.")
      .def_readonly("reference", &BomChange::reference)
      .def_readonly("name", &BomChange::name)
      .def_property_readonly("kind", [](const BomChange& c) { return c.assembly ? "assembly" : "part"; })
      .def_readonly("old_quantity", &BomChange::oldQuantity)
      .def_readonly("new_quantity", &BomChange::newQuantity)
      .def_readonly("delta", &BomChange::delta)
      .def("__repr__", [](const BomChange& c) {
        // The quantities are turned to text by std::to_string, so the delta shows a minus sign for
        // a decrease but no plus sign for an increase.
        return "BomChange(reference=" + Quoted(c.reference) + ", old_quantity=" + std::to_string(c.oldQuantity) +
               ", new_quantity=" + std::to_string(c.newQuantity) + ", delta=" + std::to_string(c.delta) + ")";
      });

  // change and mark are computed from the one kind, so they cannot disagree. The mark is a single
  // character in C++ and is made a string of length one for Python.
  py::class_<ModelChange>(m, "Change",
      "A difference between two products (ebom.diff): what changed (change, mark), the subject and field, the old and new values and types, and for a moved instance its translation, distance and angle.")
      .def_property_readonly("change", [](const ModelChange& c) { return ChangeKindName(c.kind); })
      .def_property_readonly("mark", [](const ModelChange& c) { return std::string(1, ChangeMark(c.kind)); })
      .def_readonly("subject", &ModelChange::subject)
      .def_readonly("field", &ModelChange::field)
      .def_readonly("old_value", &ModelChange::oldValue)
      .def_readonly("new_value", &ModelChange::newValue)
      .def_readonly("old_type", &ModelChange::oldType)
      .def_readonly("new_type", &ModelChange::newType)
      .def_readonly("old_path", &ModelChange::oldPath)
      .def_readonly("reference", &ModelChange::reference)
      .def_readonly("below", &ModelChange::below)
      .def_readonly("translation", &ModelChange::translation)
      .def_readonly("distance", &ModelChange::distance)
      .def_readonly("angle", &ModelChange::angle)
      .def("__repr__", [](const ModelChange& c) {
        // Starts from a std::string on purpose: adding the mark, a character, to a plain literal
        // would move the pointer instead of joining texts. The field is left out where the change
        // has none.
        return std::string("Change(") + ChangeMark(c.kind) + " " + ChangeKindName(c.kind) + " " + Quoted(c.subject) +
               (c.field.empty() ? "" : " " + Quoted(c.field)) + ")";
      });

  py::class_<WhereUsedParent>(m, "WhereUsedParent",
      "A parent reference under which a reference is used (ebom.where_used): its identifier, name, the quantity per parent and the number of its instances.")
      .def_readonly("reference", &WhereUsedParent::reference)
      .def_readonly("name", &WhereUsedParent::name)
      .def_readonly("quantity", &WhereUsedParent::quantity)
      .def_readonly("instances", &WhereUsedParent::instances)
      .def("__repr__", [](const WhereUsedParent& p) {
        // quantity and instances are different numbers: a parent that uses the reference twice and
        // itself occurs three times has the quantity 2 and 3 instances.
        return "WhereUsedParent(reference=" + Quoted(p.reference) + ", quantity=" + std::to_string(p.quantity) +
               ", instances=" + std::to_string(p.instances) + ")";
      });

  py::class_<WhereUsedPlaces>(m, "WhereUsed",
      "Where a reference is used (ebom.where_used): its identifier and name, the instance paths, the parent references and the total number of instances.")
      .def_readonly("reference", &WhereUsedPlaces::reference)
      .def_readonly("name", &WhereUsedPlaces::name)
      .def_readonly("paths", &WhereUsedPlaces::paths)
      .def_readonly("parents", &WhereUsedPlaces::parents)
      .def_readonly("total", &WhereUsedPlaces::total)
      .def("__repr__", [](const WhereUsedPlaces& w) {
        // Shows how many parents there are, and total for the instances; the paths can be many and
        // are left to their property.
        return "WhereUsed(reference=" + Quoted(w.reference) + ", total=" + std::to_string(w.total) +
               ", parents=" + std::to_string(w.parents.size()) + ")";
      });

  py::class_<Finding>(m, "Finding",
      "A finding of ebom.validate: its stable code, severity (\"error\", \"warning\" or \"info\"), message, line and column in the file (None for the whole file) and the element path.")
      .def_readonly("code", &Finding::code)
      .def_property_readonly("severity", [](const Finding& f) { return SeverityName(f.severity); })
      .def_readonly("message", &Finding::message)
      .def_property_readonly("line", [](const Finding& f) -> std::optional<unsigned long long> {
        // Zero means that the finding has no line; Python gets None instead, as in the details of
        // a failed load.
        return f.line ? std::optional<unsigned long long>(f.line) : std::nullopt;
      })
      .def_property_readonly("column", [](const Finding& f) -> std::optional<unsigned long long> {
        return f.column ? std::optional<unsigned long long>(f.column) : std::nullopt;
      })
      .def_readonly("path", &Finding::path)
      .def_property_readonly("instance_path", [](const Finding& f) -> std::optional<std::string> {
        // An empty path is turned into None, so that a finding outside the structure cannot be
        // mistaken for one at an instance without a name.
        return f.instancePath.empty() ? std::nullopt : std::optional<std::string>(f.instancePath);
      }, "The instance the finding lies in, as diff writes instance paths; None outside the product structure.")
      .def("__repr__", [](const Finding& f) {
        // Uses the raw numbers, not the properties: a finding without a position reads "at 0:0"
        // here while line and column are None.
        return "Finding(" + std::string(SeverityName(f.severity)) + " " + f.code + " at " + std::to_string(f.line) +
               ":" + std::to_string(f.column) + ": " + Quoted(f.message) + ")";
      });

  py::class_<ValidationReport>(m, "ValidationReport",
      "The result of ebom.validate: the file, its findings and their counts by severity; failed() tells whether it fails (strict: warnings too).")
      .def_readonly("file", &ValidationReport::file)
      .def_readonly("findings", &ValidationReport::findings)
      .def_readonly("errors", &ValidationReport::errors)
      .def_readonly("warnings", &ValidationReport::warnings)
      .def_readonly("infos", &ValidationReport::infos)
      .def("failed", &ValidationReport::Failed, py::arg("strict") = false,
           "Whether the file has errors (with strict, also warnings).")
      .def("__repr__", [](const ValidationReport& r) {
        // Gives the counts and not the findings, of which a bad file can have very many.
        return "ValidationReport(file=" + Quoted(r.file) + ", errors=" + std::to_string(r.errors) +
               ", warnings=" + std::to_string(r.warnings) + ", infos=" + std::to_string(r.infos) + ")";
      });

  m.def("validate", [](const std::string& path) {
    // The path is already a C++ string, and the report is converted after the return, so the whole
    // validation can run without the GIL. Problems in the file are the result itself, not a
    // (False, details) pair.
    py::gil_scoped_release release;
    return EbomValidator::ValidateFile(path);
  }, py::arg("path"));
  m.def("finding_codes", [] {
    // Keeps the GIL, as it does nothing but build Python tuples, in the order of the table.
    py::list out;
    for (const FindingCodeInfo& info : FindingCodeTable()) {
      out.append(py::make_tuple(info.code, SeverityName(info.severity), info.summary));
    }
    return out;
  });

  // The names given with py::arg are the keywords Python callers may use; renaming one breaks
  // calls such as bom(product=..., kind=...).
  m.def("bom", &Bom, py::arg("product"), py::arg("kind") = "summary");
  // The defaults apply to calls that leave the tolerances out; both are handed on unchanged to
  // DiffModels.
  m.def("diff", &Diff, py::arg("old"), py::arg("new"), py::arg("tolerance") = 1e-6,
        py::arg("angle_tolerance") = 1e-6);
  m.def("diff_bom", &DiffBom, py::arg("old"), py::arg("new"));
  m.def("where_used", &FindUses, py::arg("product"), py::arg("reference"));
  // load, product_json and the two exports return their (flag, result) pair and leave the raising
  // to the package; bom, diff, diff_bom and where_used return their result directly and raise
  // Failure.
  m.def("load", &Load, py::arg("path"), "(True, Product) or (False, failure details) for the E-BOM file at path.");
  m.def("product_json", &ProductJson, py::arg("path"), py::arg("nearest") = false,
        "(True, (product JSON text, [(line, element, reason)])) or (False, failure details) for the E-BOM file "
        "at path.");
  m.def("export_product", &ExportProduct, py::arg("product"), py::arg("output"), py::arg("tech_file") = std::nullopt,
        py::arg("append_tech") = false, "Exports a loaded Product again: (True, None) or (False, details).");
  m.def("export_json", &ExportJson, py::arg("text"), py::arg("source_name"), py::arg("output"),
        py::arg("tech_file") = std::nullopt, py::arg("append_tech") = false,
        "Exports the product given as JSON text (the tool's product format): (True, None) or (False, details).");
}
