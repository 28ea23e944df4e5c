/*
 * Builds a synthetic product tree from a few shape numbers and emits it in two ways: as calls on
 * an export component that then saves the file, and as a JSON product file written directly.
 * VEKResolveShape comes first in both public functions, because the tree arithmetic divides by
 * breadth and takes k modulo parts. The tree is never stored: parent, children, names and paths
 * are computed from the instance number k, and only the identifiers are kept in an array. Exporter
 * and ProductWriter each hold their own copy of these formulas, so a change in one must be made in
 * the other or the two outputs stop matching.
 */
#include "VEKAssemblyGenerator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "VEKCollections.h"
#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKPexXMLFactory.h"
#include "VEKUnicodeString.h"

namespace {

// Levels of a breadth-first tree of n instances with b children per node.
int LevelsFor(long long n, long long b) {
  // One child per node is a chain with one instance per level, so n instances need n levels.
  if (b <= 1) return static_cast<int>(n);
  int levels = 0;
  long long level = 1, total = 0;
  // With n = 1000 and b = 10 the totals run 10, 110, 1110, which gives 3 levels; the last level
  // may be only partly filled.
  while (total < n) {
    level *= b;
    total += level;
    ++levels;
  }
  return levels;
}

// Instances a tree of b children per node holds in d levels (saturating).
long long CapacityOf(long long b, int d) {
  long long level = 1, total = 0;
  // Stopping at 2^40 keeps the numbers bounded for a large depth. The cap lies above every int
  // instance count, so the comparison in VEKResolveShape still comes out right.
  for (int i = 0; i < d && total < (1LL << 40); ++i) {
    level *= b;
    total += level;
  }
  return total;
}

// Releases an interface pointer at scope exit.
template <class T>
struct Held {
  T* p = nullptr;
  Held() = default;
  // A copy would release the same pointer a second time.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (p) p->Release();
  }
  // For out parameters, and only while p is null: a pointer already held would be overwritten
  // without its Release.
  void** out() { return reinterpret_cast<void**>(&p); }
};

// Plays the tree to the export component. Calls that fail during the walks do not stop them; the
// first failure is kept in result_ and Run looks at it before saving. The shape is held by
// reference and must be resolved and outlive the object.
class Exporter {
 public:
  // One slot more than there are instances, so that k indexes directly; slot 0 belongs to the top
  // assembly and is not used.
  Exporter(const VEKAssemblyShape& shape, std::string* failure)
      : shape_(shape), failure_(failure), instanceIds_(shape.instances + 1) {}

  // Creates the component, fetches its four interfaces, assigns the identifiers, walks the tree
  // twice and saves. The identifiers must be there before the product walk, which reads them in
  // AddInstance.
  HRESULT Run(const std::string& path) {
    // The marker call keeps the module linked (and so registered) even when
    // the linker drops libraries it sees no use of.
    if (CORVANE_KBX2_INTERNAL_VEKORBXML() != 1) return Fail("the module marker", E_FAIL);
    const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
    VEKTieCreator make = meta ? VEKDictionary::FindCreator(meta, IID_VEKICreateInstance) : nullptr;
    if (!make) return Fail("the OrbXMLFactory component is not registered", E_FAIL);
    Held<VEKICreateInstance> creator;
    creator.p = static_cast<VEKICreateInstance*>(make(nullptr, nullptr));
    Held<VEKBaseUnknown> component;
    // Stricter than Check: a success code other than S_OK, or a null pointer, also counts as
    // failure here.
    if (!creator.p || creator.p->CreateInstance(component.out()) != S_OK || !component.p)
      return Fail("CreateInstance", E_FAIL);
    Held<VEKIExportProductStructure> ps;
    Held<VEKIExportDocumentLinks> links;
    Held<VEKIExportTechObject> tech;
    Held<VEKITXIPersistent> persistent;
    if (FAILED(component.p->QueryInterface(IID_VEKIExportProductStructure, ps.out())) ||
        FAILED(component.p->QueryInterface(IID_VEKIExportDocumentLinks, links.out())) ||
        FAILED(component.p->QueryInterface(IID_VEKIExportTechObject, tech.out())) ||
        FAILED(component.p->QueryInterface(IID_VEKITXIPersistent, persistent.out())))
      return Fail("QueryInterface", E_FAIL);
    // Borrowed pointers: the Held locals own the references, so these are valid only until Run
    // returns.
    ps_ = ps.p;
    links_ = links.p;
    tech_ = tech.p;

    AssignInstanceIds();
    WalkProductStructure();
    WalkDocumentLinks();
    // After a failed call in either walk nothing is saved.
    if (result_ != S_OK) return result_;
    HRESULT saved = persistent.p->Save(VEKUnicodeString(path.c_str()));
    if (saved != S_OK) return Fail("Save", saved);
    return S_OK;
  }

 private:
  int Breadth() const { return shape_.breadth; }
  // Children of k are numbered in one block: with breadth 10, instance 3 has 31 to 40, and Parent
  // gives 3 for both ends. The product is taken in long long, as it can exceed int.
  long long FirstChild(long long k) const { return k * Breadth() + 1; }
  // An instance is an assembly exactly when its first child exists. With 1000 instances and
  // breadth 10, instance 99 starts at 991 and is one; instance 100 would start at 1001 and is a
  // part.
  bool IsAssembly(long long k) const { return k == 0 || FirstChild(k) <= shape_.instances; }
  long long Parent(long long k) const { return (k - 1) / Breadth(); }

  static VEKUnicodeString Text(const std::string& s) { return VEKUnicodeString(s.c_str()); }
  std::string PartName(long long k) const { return "Part" + std::to_string(k % shape_.parts); }
  std::string AssemblyName(long long k) const { return k == 0 ? "Top" : "Asm" + std::to_string(k); }
  std::string ReferenceName(long long k) const { return IsAssembly(k) ? AssemblyName(k) : PartName(k); }
  std::string DocumentPath(long long k) const {
    return IsAssembly(k) ? "/bench/assemblies/" + AssemblyName(k) + ".VEKProduct"
                         : "/bench/parts/" + PartName(k) + ".VEKPart";
  }

  // Keeps only the first failure and its text, since later ones may just follow from it, but
  // returns the r it was given.
  HRESULT Fail(const char* what, HRESULT r) {
    if (result_ == S_OK) {
      result_ = r;
      if (failure_) *failure_ = what;
    }
    return r;
  }
  // Non-failing codes other than S_OK pass.
  void Check(const char* what, HRESULT r) {
    if (FAILED(r)) Fail(what, r);
  }

  // A part instance reuses the identifier of the part instance one sibling
  // block earlier (a different parent) when its low-discrepancy draw falls in
  // the repeated share, so the share holds for every size.
  void AssignInstanceIds() {
    const double golden = 0.6180339887498949;
    for (long long k = 1; k <= shape_.instances; ++k) {
      instanceIds_[k] = k;
      // Multiples of the golden ratio's fraction spread evenly over 0 to 1. With breadth 10, 1000
      // instances and a share of 0.05, k = 233 draws about 0.002 and so takes the identifier of
      // 223.
      double draw = std::fmod(static_cast<double>(k) * golden, 1.0);
      long long j = k - Breadth();
      if (!IsAssembly(k) && draw < shape_.repeatedShare && j >= 1 && !IsAssembly(j) &&
          Parent(j) != Parent(k))
        instanceIds_[k] = instanceIds_[j];
    }
  }

  void AddAttributes(long long k) {
    int n = shape_.attributesPerReference;
    if (n <= 0) return;
    // Three parallel lists: entry i of each describes the same attribute.
    VEKListValVEKUnicodeString names, values, types;
    for (int i = 0; i < n; ++i) {
      names.Append(Text("Attr" + std::to_string(i)));
      values.Append(Text(ReferenceName(k) + " value " + std::to_string(i)));
      types.Append(Text(i % 2 ? "Double" : "String"));
    }
    Check("AddProductAttributes", ps_->AddProductAttributes(names, values, &types));
  }

  void AddInstance(long long k) {
    std::string ref = ReferenceName(k);
    VEKUnicodeString refName = Text(ref), doc = Text(DocumentPath(k));
    VEKUnicodeString id = Text("I" + std::to_string(instanceIds_[k]));
    VEKUnicodeString name = Text(ref + " #" + std::to_string(k));
    // Nine numbers of an identity rotation, then an offset that grows with k: instance 3 sits at
    // 1.5, -3, 1. ProductWriter::Reference writes the same twelve values.
    double position[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5 * k, -1.0 * k, k / 3.0};
    int exported = 0;
    if (IsAssembly(k)) {
      Check("AddAssembly", ps_->AddAssembly(refName, &exported, &doc, position, nullptr, &id, &name));
    } else {
      Check("AddPart", ps_->AddPart(refName, &exported, &doc, position, nullptr, &id, &name));
    }
    // Attributes go on a reference once, when it is first exported.
    bool firstUse = true;
    // An assembly's reference is used by one instance only, so firstUse stays true for it; parts
    // recur whenever k modulo parts does.
    if (!IsAssembly(k)) {
      size_t part = static_cast<size_t>(k % shape_.parts);
      firstUse = !seenParts_[part];
      seenParts_[part] = true;
    }
    // The attribute call names no reference, so it has to follow the add call for k directly.
    if (firstUse) AddAttributes(k);
    if (k % 1000 == 0) {
      VEKUnicodeString cs = Text("CS" + std::to_string(k));
      Check("AddCoordinateSystemConstraint",
            tech_->AddCoordinateSystemConstraint(cs, cs, Text("First"), Text(ref), Text("Second"),
                                                 Text(ref), 0.25 * k, 1, -1));
    }
  }

  // Depth first, as a host walks its product: an assembly's instances follow
  // it up to its EndAssembly. Iterative, so a chain of any depth is fine.
  void WalkProductStructure() {
    int mode = 0;
    Check("BeginProductStructure", ps_->BeginProductStructure(mode));
    seenParts_.assign(static_cast<size_t>(shape_.parts), false);
    VEKUnicodeString top = Text(ReferenceName(0)), topDoc = Text(DocumentPath(0));
    int exported = 0;
    Check("AddAssembly", ps_->AddAssembly(top, &exported, &topDoc, nullptr, nullptr, nullptr, nullptr));
    Check("AddProductAttribute",
          ps_->AddProductAttribute(Text("Generator"), Text("ebom bench"), Text("String")));
    struct Frame {
      long long node, next;
    };
    // Each frame holds an open assembly and the next child to visit.
    std::vector<Frame> stack{{0, FirstChild(0)}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      // The last assembly may have fewer children: with 25 instances and breadth 10, instance 2
      // has 21 to 25, not up to 30.
      long long last = std::min<long long>(FirstChild(f.node) + Breadth() - 1, shape_.instances);
      if (f.next > last) {
        // Copied before the pop, because f refers to the frame being removed.
        long long done = f.node;
        stack.pop_back();
        // The top assembly gets no EndAssembly; EndProductStructure follows instead.
        if (done != 0) Check("EndAssembly", ps_->EndAssembly());
        continue;
      }
      // Advanced before the push below, which may move the stack and leave f dangling.
      long long k = f.next++;
      AddInstance(k);
      if (IsAssembly(k)) stack.push_back({k, FirstChild(k)});
    }
    Check("EndProductStructure", ps_->EndProductStructure());
  }

  // The document links of the same product: every assembly document opens,
  // every part document is linked from the assembly that uses it.
  void WalkDocumentLinks() {
    Check("BeginLinkExport", links_->BeginLinkExport());
    struct Frame {
      long long node, next;
    };
    int found = 0;
    VEKUnicodeString topDoc = Text(DocumentPath(0));
    Check("AddAssemblyDocument", links_->AddAssemblyDocument(topDoc, &found, nullptr, nullptr, nullptr));
    std::vector<Frame> stack{{0, FirstChild(0)}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      long long last = std::min<long long>(FirstChild(f.node) + Breadth() - 1, shape_.instances);
      if (f.next > last) {
        stack.pop_back();
        // Unlike the product walk, this one closes the top document too.
        Check("EndAssemblyDocument", links_->EndAssemblyDocument());
        continue;
      }
      long long k = f.next++;
      VEKUnicodeString doc = Text(DocumentPath(k));
      if (IsAssembly(k)) {
        Check("AddAssemblyDocument", links_->AddAssemblyDocument(doc, &found, nullptr, nullptr, nullptr));
        stack.push_back({k, FirstChild(k)});
      } else {
        // Called for each part instance, so a document shared by several instances is passed
        // repeatedly.
        Check("AddPartDocument", links_->AddPartDocument(doc, &found, nullptr, nullptr, nullptr));
      }
    }
    Check("EndLinkExport", links_->EndLinkExport());
  }

  const VEKAssemblyShape& shape_;
  std::string* failure_;
  std::vector<long long> instanceIds_;
  std::vector<bool> seenParts_;
  HRESULT result_ = S_OK;
  VEKIExportProductStructure* ps_ = nullptr;
  VEKIExportDocumentLinks* links_ = nullptr;
  VEKIExportTechObject* tech_ = nullptr;
};


// The same product as the Exporter's, written as a product file for
// `ebom export` (docs/product-format.md): one reference per assembly and per
// part and a constraint for every 1000th instance, in the Exporter's order,
// so that `ebom export` of it writes the Exporter's bytes. (The Exporter's
// document links come after the product structure and add nothing to it.)
class ProductWriter {
 public:
  // Keeps a reference to the shape, which must already be resolved and must outlive the writer.
  explicit ProductWriter(const VEKAssemblyShape& shape) : shape_(shape) {}

  // Writes references in ascending k, not in walk order, with each assembly listing its own
  // children. Only the constraints need the depth-first order, so they come from a separate walk.
  bool Write(const std::string& path) {
    AssignIds();
    out_ = std::fopen(path.c_str(), "wb");
    if (!out_) return false;
    Put("{\n\"product\": {\"reference\": \"Top\"},\n\"references\": {\n");
    Reference(0, true);
    std::vector<bool> seen(static_cast<size_t>(shape_.parts), false);
    for (long long k = 1; k <= shape_.instances; ++k) {
      if (!IsAssembly(k)) {
        size_t part = static_cast<size_t>(k % shape_.parts);
        // A part's entry depends only on its name, so the first instance of it stands for the
        // rest.
        if (seen[part]) continue;
        seen[part] = true;
      }
      // The top entry is already written, so a comma is right before each later one.
      Put(",\n");
      Reference(k, false);
    }
    Put("\n},\n\"techObjects\": {\"coordinateSystemConstraints\": [");
    bool first = true;
    for (long long k : ConstraintsInWalkOrder()) {
      if (!first) Put(",");
      first = false;
      std::string ref = ReferenceName(k);
      Put("\n{\"id\": \"CS" + std::to_string(k) + "\", \"name\": \"CS" + std::to_string(k) +
          "\", \"firstLink\": {\"name\": \"First\", \"data\": \"" + ref +
          "\"}, \"secondLink\": {\"name\": \"Second\", \"data\": \"" + ref + "\"}, \"offset\": " +
          Number(0.25 * static_cast<double>(k)) + ", \"firstOrientation\": 1, \"secondOrientation\": -1}");
    }
    Put("]}\n}\n");
    // fclose is evaluated first, so the file is closed even after a failed write, and an error in
    // its final flush counts too.
    return std::fclose(out_) == 0 && ok_;
  }

 private:
  long long FirstChild(long long k) const { return k * shape_.breadth + 1; }
  // Lies below FirstChild for an instance without children.
  long long LastChild(long long k) const {
    return std::min<long long>(FirstChild(k) + shape_.breadth - 1, shape_.instances);
  }
  bool IsAssembly(long long k) const { return k == 0 || FirstChild(k) <= shape_.instances; }
  long long Parent(long long k) const { return (k - 1) / shape_.breadth; }
  std::string PartName(long long k) const { return "Part" + std::to_string(k % shape_.parts); }
  std::string AssemblyName(long long k) const { return k == 0 ? "Top" : "Asm" + std::to_string(k); }
  std::string ReferenceName(long long k) const { return IsAssembly(k) ? AssemblyName(k) : PartName(k); }
  std::string DocumentPath(long long k) const {
    return IsAssembly(k) ? "/bench/assemblies/" + AssemblyName(k) + ".VEKProduct"
                         : "/bench/parts/" + PartName(k) + ".VEKPart";
  }

  // The Exporter's identifiers, drawn the same way.
  void AssignIds() {
    ids_.assign(static_cast<size_t>(shape_.instances) + 1, 0);
    const double golden = 0.6180339887498949;
    for (long long k = 1; k <= shape_.instances; ++k) {
      ids_[k] = k;
      double draw = std::fmod(static_cast<double>(k) * golden, 1.0);
      long long j = k - shape_.breadth;
      // Must stay the same test as in Exporter::AssignInstanceIds, or identifiers differ between
      // the two outputs.
      if (!IsAssembly(k) && draw < shape_.repeatedShare && j >= 1 && !IsAssembly(j) && Parent(j) != Parent(k))
        ids_[k] = ids_[j];
    }
  }

  // A short write clears ok_ for good; writing goes on and Write reports it at the end. Text goes
  // in unescaped, so generated names must stay free of quotes and backslashes.
  void Put(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) ok_ = false;
  }

  static std::string Number(double v) {
    char text[32];
    // Gives the shortest text that reads back as the same double, whatever the locale: 250 stays
    // "250", -100000 becomes "-1e+05". No terminator is written, hence the end pointer.
    auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
  }

  void Reference(long long k, bool top) {
    std::string name = ReferenceName(k);
    Put("\"" + name + "\": {\"kind\": \"" + (IsAssembly(k) ? "assembly" : "part") + "\", \"document\": \"" +
        DocumentPath(k) + "\", \"attributes\": [");
    // The top carries the one attribute that WalkProductStructure gives it instead of the numbered
    // ones.
    if (top) {
      Put("{\"name\": \"Generator\", \"value\": \"ebom bench\", \"type\": \"String\"}");
    } else {
      for (int i = 0; i < shape_.attributesPerReference; ++i) {
        if (i) Put(", ");
        Put("{\"name\": \"Attr" + std::to_string(i) + "\", \"value\": \"" + name + " value " + std::to_string(i) +
            "\", \"type\": \"" + (i % 2 ? "Double" : "String") + "\"}");
      }
    }
    Put("]");
    if (IsAssembly(k)) {
      Put(", \"instances\": [");
      for (long long c = FirstChild(k); c <= LastChild(k); ++c) {
        if (c != FirstChild(k)) Put(",");
        double kd = static_cast<double>(c);
        Put("\n{\"reference\": \"" + ReferenceName(c) + "\", \"id\": \"I" + std::to_string(ids_[c]) +
            "\", \"name\": \"" + ReferenceName(c) + " #" + std::to_string(c) +
            "\", \"position\": [1, 0, 0, 0, 1, 0, 0, 0, 1, " + Number(0.5 * kd) + ", " + Number(-1.0 * kd) + ", " +
            Number(kd / 3.0) + "]}");
      }
      Put("]");
    }
    Put("}");
  }

  // The instances that carry a constraint, in the order the Exporter's
  // depth-first walk adds them.
  std::vector<long long> ConstraintsInWalkOrder() const {
    std::vector<long long> found;
    std::vector<std::pair<long long, long long>> stack{{0, FirstChild(0)}};
    while (!stack.empty()) {
      // These are references into the stack, so k is copied out before the push below can move it.
      auto& [node, next] = stack.back();
      if (next > LastChild(node)) {
        stack.pop_back();
        continue;
      }
      long long k = next++;
      // Walk order is not number order: with breadth 10 and 10,000 instances, 2000 lies below
      // instance 1 and 1000 below instance 9, so 2000 comes first.
      if (k % 1000 == 0) found.push_back(k);
      if (IsAssembly(k)) stack.push_back({k, FirstChild(k)});
    }
    return found;
  }

  const VEKAssemblyShape& shape_;
  std::vector<long long> ids_;
  std::FILE* out_ = nullptr;
  bool ok_ = true;
};

}  // namespace

// Changes s in place. After success breadth, depth and parts are all at least 1, which the
// divisions and modulo operations above rely on.
bool VEKResolveShape(VEKAssemblyShape& s) {
  if (s.instances < 1 || s.repeatedShare < 0 || s.repeatedShare > 1) return false;
  if (s.breadth <= 0 && s.depth <= 0) return false;
  if (s.breadth <= 0) {
    // Finds the smallest breadth that fits: for 1000 instances in 3 levels, 9 holds 819 and 10
    // holds 1110, so 10 is taken.
    long long b = 1;
    while (CapacityOf(b, s.depth) < s.instances) ++b;
    s.breadth = static_cast<int>(b);
  }
  int levels = LevelsFor(s.instances, s.breadth);
  // With both given, depth is an upper limit: breadth 10 and depth 2 hold 110 instances, so 1000
  // are refused. Otherwise depth becomes the levels really used.
  if (s.depth > 0 && levels > s.depth) return false;
  s.depth = levels;
  if (s.parts <= 0) s.parts = s.instances / 10 > 0 ? s.instances / 10 : 1;
  return true;
}

HRESULT VEKExportAssembly(const VEKAssemblyShape& shape, const std::string& path,
                          std::string* failure) {
  // Resolving a copy leaves the caller's shape as it was, and the copy outlives the Exporter that
  // refers to it.
  VEKAssemblyShape resolved = shape;
  if (!VEKResolveShape(resolved)) {
    if (failure) *failure = "impossible shape";
    return E_FAIL;
  }
  // Turns an exception into a result code; the Held objects in Run release the interfaces as it
  // unwinds.
  try {
    return Exporter(resolved, failure).Run(path);
  } catch (...) {
    if (failure) *failure = "an exception left the export";
    return E_FAIL;
  }
}

bool VEKWriteAssemblyProduct(const VEKAssemblyShape& shape, const std::string& path) {
  VEKAssemblyShape resolved = shape;
  if (!VEKResolveShape(resolved)) return false;
  return ProductWriter(resolved).Write(path);
}
