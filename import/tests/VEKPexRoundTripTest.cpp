// Round trip: a product driven through the export component's five host
// interfaces (found in the dictionary by type name, as a host finds it), saved,
// and loaded back; the model must hold what the export was driven with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "VEKComponentModel.h"
#include "VEKExportInterfaces.h"
#include "VEKImportTestSupport.h"

// Builds a product as a plain tree of nodes, drives it through the export interfaces into one
// file, loads that file and compares the model with the same tree. Walk gives both the export
// calls and the expected document links their order. The helpers for stems, levels and "%.15f"
// values work out the expected results on the test side, from the inputs alone. The export calls
// carry state: attributes, representation files and children name no owner and go to what was
// added before them, so their order matters.
extern "C" int CORVANE_KBX2_INTERNAL_VEKORBXML();

using namespace importtest;

namespace {

// An export component seen through its five interfaces.
class Exporter {
 public:
  // Any step that fails leaves the remaining pointers null instead of reporting an error; Ok()
  // turns that into a test failure in SetUp.
  Exporter() {
    const VEKMetaClass* meta = VEKDictionary::FindComponentByTypeName("OrbXMLFactory");
    VEKTieCreator make = meta ? VEKDictionary::FindCreator(meta, IID_VEKICreateInstance) : nullptr;
    if (!make) return;
    create = static_cast<VEKICreateInstance*>(make(nullptr, nullptr));
    if (!create) return;
    Query(IID_VEKIExportProductStructure, ps);
    Query(IID_VEKIExportDocumentLinks, links);
    Query(IID_VEKIExportTechObject, tech);
    Query(IID_VEKITXIPersistent, persist);
  }
  // Gives back the references got from the creator and from QueryInterface, with the creating
  // interface last. Null entries are skipped, so a half-built exporter can be destroyed too.
  ~Exporter() {
    for (VEKBaseUnknown* i : std::vector<VEKBaseUnknown*>{ps, links, tech, persist, create})
      if (i) i->Release();
  }
  // A copy would hold the same raw pointers and release them a second time.
  Exporter(const Exporter&) = delete;
  Exporter& operator=(const Exporter&) = delete;
  bool Ok() const { return create && ps && links && tech && persist; }

  VEKICreateInstance* create = nullptr;
  VEKIExportProductStructure* ps = nullptr;
  VEKIExportDocumentLinks* links = nullptr;
  VEKIExportTechObject* tech = nullptr;
  VEKITXIPersistent* persist = nullptr;

 private:
  template <class T>
  void Query(const VEKIID& iid, T*& out) {
    // QueryInterface hands out an untyped pointer, so the cast is right only if T is the interface
    // that iid names. On failure, out keeps the null from its member initializer.
    void* p = nullptr;
    if (create->QueryInterface(iid, &p) == S_OK) out = static_cast<T*>(p);
  }
};

// The double that the export's "%.15f" text of x denotes.
double AsWritten(double x) {
  // Fixed notation of the largest double has 309 digits before the point; with sign, point and 15
  // decimals that is 326 characters, so 512 cannot truncate. Small values do lose digits:
  // 1.23456789e-9 becomes "0.000000001234568".
  char text[512];
  std::snprintf(text, sizeof text, "%.15f", x);
  return std::strtod(text, nullptr);
}

// Stem and extension of a file path as the export derives them: a numeric
// version after the extension ("part.stp.3") belongs to neither.
std::pair<std::string, std::string> StemAndExtension(const std::string& path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // file name.
  std::string file = path.substr(path.rfind('/') + 1);
  size_t p = file.rfind('.');
  if (p == std::string::npos) return {file, ""};
  std::string tail = file.substr(p + 1);
  // With the last dot at 0, p - 1 would wrap and the search would find that same dot again, hence
  // the test of p first.
  size_t q = p ? file.rfind('.', p - 1) : std::string::npos;
  // "Scheibe.stp.3" has p = 11, tail "3" and q = 7, giving "Scheibe" and "stp". "part.3" has no
  // second dot, so "3" stays its extension.
  if (!tail.empty() && tail.find_first_not_of("0123456789") == std::string::npos && q != std::string::npos)
    return {file.substr(0, q), file.substr(q + 1, p - q - 1)};
  return {file.substr(0, p), tail};
}
std::string Extension(const std::string& path) { return StemAndExtension(path).second; }
std::string Stem(const std::string& path) { return StemAndExtension(path).first; }
// Drops the numeric version: ".../Scheibe.stp.3" gives "Scheibe.stp". A file without an extension
// keeps a trailing dot.
std::string SourceKey(const std::string& path) { return Stem(path) + "." + Extension(path); }
// Matching is exact and case-sensitive. Whatever is in neither list, such as "VEKProduct" or
// "pdf", falls through to the last level.
std::string LevelOf(const std::string& ext) {
  for (const char* light : {"qmx", "slp"})
    if (ext == light) return "LIGHT";
  for (const char* detailed : {"PLXB", "igs", "VEKPart", "VEKShape", "stp", "step"})
    if (ext == detailed) return "DETAILED";
  return "ORIGINAL_DATA";
}

// One instance of the product as the test drives it. Node 0 is the top
// product; its id and name are those of the Root.
struct Node {
  bool assembly = false;
  bool coordinateSystem = false;
  std::string ref, doc, id, name;
  // Nine V values, then three T values. The default is the identity without a shift, which is also
  // what the reader gives a component that has no Position.
  double position[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // For a reference used by several nodes, these belong on the first one in walk order: Export
  // sends the attributes of that node and skips those of later ones.
  std::vector<Attr> attributes;  // given when the reference is first exported
  std::vector<size_t> kids;
};

// Nodes refer to each other by index, not by pointer, because the vector reallocates as it grows.
// Index 0 must be pushed by hand before Add is used, since Add needs an existing parent.
struct Product {
  std::vector<Node> nodes;
  std::vector<std::string> representationFiles;  // on the top product
  std::string issuedDoc, issuedFrom;             // an issued document and its source
  std::vector<Attr> issuedAttributes;

  // Appends n as the last child of parent and returns its index, to be used as the parent of
  // further nodes. Each added node gets exactly one parent, so the result is a tree.
  size_t Add(size_t parent, Node n) {
    nodes.push_back(std::move(n));
    nodes[parent].kids.push_back(nodes.size() - 1);
    return nodes.size() - 1;
  }
};

VEKUnicodeString T(const std::string& s) { return U(s); }

// Depth-first visit of the product without recursion: enter(k) for each
// node, leave(k) after its children.
template <class Enter, class Leave>
void Walk(const Product& p, Enter enter, Leave leave) {
  // Each entry is a node and the position of its next unvisited child. The product must have a
  // node 0, because it is entered without a check.
  std::vector<std::pair<size_t, size_t>> stack{{0, 0}};
  enter(0);
  while (!stack.empty()) {
    auto& [k, next] = stack.back();
    // All children are done. leave runs before the pop because k refers into the stack entry that
    // the pop destroys.
    if (next == p.nodes[k].kids.size()) {
      leave(k);
      stack.pop_back();
      continue;
    }
    // The child index is advanced before the push below, which may reallocate the stack and leave
    // k and next dangling.
    size_t child = p.nodes[k].kids[next++];
    enter(child);
    stack.push_back({child, 0});
  }
}

// Drives the export with the product, as a host would: document links first,
// then the product structure, then technological objects; saves to path.
void Export(Exporter& e, const Product& p, const std::string& path) {
  // The ASSERT macros return from this function alone, which is why it is void; after a failure
  // here the caller still goes on to load the file.
  int found = 0;
  ASSERT_EQ(e.links->BeginLinkExport(), S_OK);
  Walk(
      p,
      [&](size_t k) {
        const Node& n = p.nodes[k];
        // A coordinate system has no file of its own, so it takes no part in the document links.
        if (n.coordinateSystem) return;
        VEKUnicodeString doc = T(n.doc);
        HRESULT r = n.assembly ? e.links->AddAssemblyDocument(doc, &found, nullptr, nullptr, nullptr)
                               : e.links->AddPartDocument(doc, &found, nullptr, nullptr, nullptr);
        EXPECT_EQ(r, S_OK) << n.doc;
      },
      [&](size_t k) {
        // An assembly document stays open while its children are added, which is how they become
        // its links. Parts open nothing and need no end call.
        if (p.nodes[k].assembly) {
          EXPECT_EQ(e.links->EndAssemblyDocument(), S_OK);
        }
      });
  VEKUnicodeString issued = T(p.issuedDoc), source = T(p.issuedFrom);
  ASSERT_EQ(e.links->AddIssuedDocument(issued, &found, &source, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(e.links->EndLinkExport(), S_OK);

  int mode = 0;
  ASSERT_EQ(e.ps->BeginProductStructure(mode), S_OK);
  VEKListValVEKUnicodeString names, values;
  for (const Attr& a : p.issuedAttributes) {
    names.Append(T(a.name));
    values.Append(T(a.value));
  }
  // The call names no document; the comparison expects these attributes on the issued document
  // added in the link phase above.
  ASSERT_EQ(e.ps->AddDocumentAttributes(names, values), S_OK);
  std::set<std::string> exportedRefs;
  Walk(
      p,
      [&](size_t k) {
        const Node& n = p.nodes[k];
        VEKUnicodeString ref = T(n.ref), doc = T(n.doc), id = T(n.id), name = T(n.name);
        int exported = 0;
        if (n.coordinateSystem) {
          EXPECT_EQ(e.ps->AddCoordinateSystem(id, name, n.position), S_OK);
          return;
        }
        // The top product is placed nowhere, so no position is passed and the model must show the
        // default for it.
        const double* position = k == 0 ? nullptr : n.position;
        HRESULT r = n.assembly ? e.ps->AddAssembly(ref, &exported, &doc, position, nullptr, &id, &name)
                               : e.ps->AddPart(ref, &exported, &doc, position, nullptr, &id, &name);
        EXPECT_EQ(r, S_OK) << n.id;
        // insert reports true just for the first instance of a reference, so "Bolt" under a second
        // parent sends no attributes again. The top product is keyed by its id because its
        // reference carries the Root's identifier.
        if (exportedRefs.insert(k == 0 ? n.id : n.ref).second) {
          for (const Attr& a : n.attributes) {
            EXPECT_EQ(e.ps->AddProductAttribute(T(a.name), T(a.value), T(a.type)), S_OK);
          }
        }
        // This has to happen before the walk enters a child, because the files go to the product
        // added last.
        if (k == 0) {
          for (const std::string& file : p.representationFiles) {
            EXPECT_EQ(e.ps->AddRepresentationFile(T(file), nullptr), S_OK);
          }
        }
      },
      [&](size_t k) {
        // The top assembly gets no end call of its own; EndProductStructure below finishes it.
        if (k != 0 && p.nodes[k].assembly) {
          EXPECT_EQ(e.ps->EndAssembly(), S_OK);
        }
      });
  ASSERT_EQ(e.ps->EndProductStructure(), S_OK);
  ASSERT_EQ(e.persist->Save(T(path)), S_OK);
}

std::string Str(const VEKUnicodeString* s) { return U8(*s); }

// The equality lets whole vectors be compared at once, and the stream operator makes a mismatch
// readable in the test output.
struct ExpectedRep {
  std::string identifier, name, shapeId, shapeType;
  bool operator==(const ExpectedRep& o) const {
    return identifier == o.identifier && name == o.name && shapeId == o.shapeId && shapeType == o.shapeType;
  }
};
std::ostream& operator<<(std::ostream& os, const ExpectedRep& r) {
  return os << r.identifier << "|" << r.name << "|" << r.shapeId << "|" << r.shapeType;
}
// "/rt/shapes/Gehäuse.qmx" gives the identifier "Rep_id_/rt/shapes/Gehäuse.qmx", the name "LIGHT",
// the path itself as shape id and "qmx" as shape type.
ExpectedRep RepFor(const std::string& file) { return {"Rep_id_" + file, LevelOf(Extension(file)), file, Extension(file)}; }

std::vector<ExpectedRep> RepsOf(VEKPexReference* r) {
  std::vector<ExpectedRep> out;
  VEKPexRepList* reps = nullptr;
  if (!r->GetReps(&reps)) return out;
  // The list keeps its own cursor, so it is rewound first; an earlier reader may have left it at
  // the end.
  reps->ResetCursor();
  VEKPexRep* rep = nullptr;
  while (reps->Next(&rep)) {
    VEKPexShape* s = rep->GetShape();
    out.push_back({Str(rep->GetIdentifier()), Str(rep->GetName()), s ? Str(s->GetId()) : "", s ? Str(s->GetType()) : ""});
  }
  return out;
}

std::vector<Attr> ReferenceAttributes(VEKPexReference* r) {
  VEKPexAttributeList* list = nullptr;
  // GetAttributes gives false for an owner without attributes; that is mapped to an empty vector
  // so it compares equal to an expectation of none.
  return r->GetAttributes(&list) ? AttributesOf(list) : std::vector<Attr>{};
}

std::string Field(VEKPexDocument* d, bool (VEKPexDocument::*get)(VEKUnicodeString&) const) {
  VEKUnicodeString s;
  (d->*get)(s);
  return U8(s);
}

// Compares the loaded model with the product: the component tree with names,
// identifiers, positions bit for bit and references; the references with
// their attributes and reps; the documents with their fields and links.
void ExpectModelHolds(VEKPexXMLLoader& l, const Product& p) {
  VEKPexComponent* root = l.GetRoot();
  ASSERT_NE(root, nullptr);
  // Pairs each expected node with the component that should stand for it, so both trees are walked
  // in step.
  std::vector<std::pair<size_t, VEKPexComponent*>> stack{{0, root}};
  std::map<std::string, std::vector<Attr>> refAttributes;
  std::map<std::string, std::vector<ExpectedRep>> refReps;
  size_t compared = 0;
  while (!stack.empty()) {
    auto [k, c] = stack.back();
    stack.pop_back();
    ++compared;
    const Node& n = p.nodes[k];
    ASSERT_EQ(IdOf(c), n.id);
    ASSERT_EQ(NameOf(c), n.name) << n.id;
    std::vector<double> pos = PositionOf(c);
    for (int i = 0; i < 12; ++i) {
      // The top position was not written, so it is compared as it stands; the others are first
      // reduced to what 15 decimals can hold.
      double expected = k == 0 ? n.position[i] : AsWritten(n.position[i]);
      // Comparing bytes also tells -0.0 from 0.0, which == would treat as equal: -1e-16 is written
      // as "-0.000000000000000" and must keep its sign.
      ASSERT_EQ(std::memcmp(&pos[i], &expected, sizeof expected), 0) << n.id << " entry " << i;
    }
    VEKPexReference* r = ReferenceOf(c);
    ASSERT_NE(r, nullptr) << n.id;
    std::string refId = k == 0 ? n.id : n.coordinateSystem ? "CoordSysReference" : n.ref;
    ASSERT_EQ(Str(r->GetIdentifier()), refId);
    // Comparing pointers proves that instances of one reference share a single object instead of
    // holding equal copies.
    ASSERT_EQ(l.LookupReference(T(refId)), r);
    if (!n.attributes.empty()) refAttributes[refId] = n.attributes;
    if (!n.coordinateSystem) {
      auto& reps = refReps[refId];
      // Further instances of the same reference add no second rep, so all nodes of one reference
      // must name the same document.
      if (reps.empty()) reps.push_back(RepFor(n.doc));
    }
    std::vector<VEKPexComponent*> kids = Children(c);
    // Must hold before the loop below, which indexes both child lists with one counter.
    ASSERT_EQ(kids.size(), n.kids.size()) << n.id;
    // Pushed in reverse so the first child is popped first and failures show up in document order.
    for (size_t i = kids.size(); i-- > 0;) stack.push_back({n.kids[i], kids[i]});
  }
  EXPECT_EQ(compared, p.nodes.size());
  VEKPexComponentList* comps = nullptr;
  l.GetComponentList(&comps);
  EXPECT_EQ(comps->GetCount(), static_cast<int>(p.nodes.size()));

  // Added after the tree loop because that loop fills in the product's own document only while the
  // list is empty; this also puts that document's rep first, as it was exported.
  for (const std::string& file : p.representationFiles) refReps[p.nodes[0].id].push_back(RepFor(file));
  VEKPexReferenceList* refs = nullptr;
  l.GetReferenceList(&refs);
  bool anyCoordinateSystem =
      std::any_of(p.nodes.begin(), p.nodes.end(), [](const Node& n) { return n.coordinateSystem; });
  // Coordinate systems share one reference that has no entry in refReps, hence the extra one. The
  // hand-made product gives 5 + 1 = 6.
  EXPECT_EQ(refs->GetCount(), static_cast<int>(refReps.size()) + (anyCoordinateSystem ? 1 : 0));
  for (const auto& [id, reps] : refReps) {
    VEKPexReference* r = l.LookupReference(T(id));
    ASSERT_NE(r, nullptr) << id;
    EXPECT_EQ(RepsOf(r), reps) << id;
    // Indexing the map creates an empty entry for a reference without attributes, so those are
    // checked to have none.
    EXPECT_EQ(ReferenceAttributes(r), refAttributes[id]) << id;
    for (const ExpectedRep& rep : reps) EXPECT_NE(l.LookupDocument(T(rep.shapeId)), nullptr) << rep.shapeId;
  }
  EXPECT_EQ(Str(l.LookupReference(T(p.nodes[0].id))->GetName()), p.nodes[0].name);

  // Documents: one per file, with the export's derived fields; assemblies
  // point to the documents of their instances, once each, in walk order.
  std::map<std::string, std::vector<std::string>> pointsTo;
  std::map<std::string, std::string> types;
  Walk(
      p,
      [&](size_t k) {
        const Node& n = p.nodes[k];
        if (n.coordinateSystem) return;
        types[n.doc] = n.assembly ? "Assembly" : "Part";
        if (k == 0) return;
        const Node* parent = nullptr;
        // Finds the parent by comparing node addresses, which holds as long as the product is not
        // changed meanwhile. Scanning the whole product for each node is quadratic, about ten
        // million steps for 3111 nodes.
        for (const Node& q : p.nodes)
          for (size_t kid : q.kids)
            if (&p.nodes[kid] == &n) parent = &q;
        auto& links = pointsTo[parent->doc];
        // A linear search instead of a set keeps the order of first appearance, which the model's
        // list is compared with.
        if (std::find(links.begin(), links.end(), n.doc) == links.end()) links.push_back(n.doc);
      },
      [](size_t) {});
  for (const std::string& file : p.representationFiles) types[file] = "Unknown";
  // The source of the issued document gets no entry here, so it must be the file of some node or
  // the count below would be one short.
  types[p.issuedDoc] = "Unknown";
  VEKPexDocumentList* docs = nullptr;
  l.GetDocumentList(&docs);
  EXPECT_EQ(docs->GetCount(), static_cast<int>(types.size()));
  for (const auto& [path, type] : types) {
    VEKPexDocument* d = l.LookupDocument(T(path));
    ASSERT_NE(d, nullptr) << path;
    EXPECT_EQ(Field(d, &VEKPexDocument::GetType), type) << path;
    EXPECT_EQ(Field(d, &VEKPexDocument::GetFilePath), path);
    EXPECT_EQ(Field(d, &VEKPexDocument::GetName), Stem(path));
    EXPECT_EQ(Field(d, &VEKPexDocument::GetSourceUuid), SourceKey(path)) << path;
    // Of all documents, the top product's alone carries the exposition mark.
    EXPECT_EQ(d->IsExposition(), path == p.nodes[0].doc) << path;
    VEKPexDocumentList* links = nullptr;
    d->GetPointsToList(&links);
    std::vector<std::string> got;
    for (VEKPexDocument* t : Entries<VEKPexDocument>(links)) got.push_back(IdOf(t));
    EXPECT_EQ(got, pointsTo[path]) << path;
  }
  VEKPexDocument* issued = l.LookupDocument(T(p.issuedDoc));
  VEKPexDocument* source = nullptr;
  ASSERT_TRUE(issued->GetIssuedFrom(&source));
  EXPECT_EQ(source, l.LookupDocument(T(p.issuedFrom)));
  VEKPexAttributeList* attrs = nullptr;
  // Expects true, so a product used here needs at least one issued attribute.
  ASSERT_TRUE(issued->GetAttributes(&attrs));
  EXPECT_EQ(AttributesOf(attrs), p.issuedAttributes);
}

class RoundTripTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // gtest constructs the fixture before it calls SetUp, so the lookup in Exporter's constructor
    // has already run; the next line checks its result.
    ASSERT_EQ(CORVANE_KBX2_INTERNAL_VEKORBXML(), 1);
    ASSERT_TRUE(exporter.Ok());
  }
  // Returns the loader even when loading failed, because a function with a result cannot use
  // ASSERT; the tests check the load error themselves.
  LoaderPtr ExportAndLoad(const Product& p) {
    std::string path = dir + "/product.xml";
    Export(exporter, p, path);
    LoaderPtr l = NewLoader();
    EXPECT_TRUE(l->LoadFile(U(path)));
    return l;
  }
  Exporter exporter;
};

Node Make(bool assembly, const std::string& ref, const std::string& doc, const std::string& id,
          const std::string& name, std::vector<double> position = {}, std::vector<Attr> attrs = {}) {
  Node n;
  n.assembly = assembly;
  n.ref = ref;
  n.doc = doc;
  n.id = id;
  n.name = name;
  // A shorter list keeps the defaults for the rest, and an empty one leaves the identity. Values
  // past the twelfth are ignored.
  for (size_t i = 0; i < position.size() && i < 12; ++i) n.position[i] = position[i];
  n.attributes = std::move(attrs);
  return n;
}

// A hand-made product with every kind of content: texts beyond ASCII and
// with markup characters, awkward position values, the same instance
// identifier under two parents, representation files, an issued document
// with attributes, a coordinate system, and technological objects.
TEST_F(RoundTripTest, EveryKindOfContent) {
  Product p;
  p.nodes.push_back(Make(true, "Gehäuse", "/rt/asm/Gehäuse.VEKProduct", "Gehäuse.1", "Gehäuse <top> & \"co\"", {},
                         {{"Werkstoff", "Stahl – „S235“", "String"}, {"Masse", "12.5", "Double"}}));
  // The position mixes values that 15 decimals cut, such as -1/3 written as "-0.333333333333333",
  // with tiny and large ones.
  size_t sub1 = p.Add(0, Make(true, "Unterbau", "/rt/asm/Unterbau.VEKProduct", "Unterbau.1", "Unterbau links",
                              {0.1, -1.0 / 3, 1e-7, 0, 1, 0, 0, 0, 1, 12345.678901234567, -0.5, 1e11},
                              {{"Farbe", "blau", "String"}}));
  size_t sub2 = p.Add(0, Make(true, "Unterbau2", "/rt/asm/Unterbau2.VEKProduct", "Unterbau.2", "Unterbau rechts",
                              {-1, 0, 0, 0, -1, 0, 0, 0, 1, 0.000000000000001, 2.0 / 3, -7.25}));
  p.Add(sub1, Make(false, "Bolt", "/rt/parts/Bolt.VEKPart", "Bolt.1", "Bolt under the left",
                   {0.7071067811865476, 0.7071067811865476, 0, -0.7071067811865476, 0.7071067811865476, 0, 0, 0, 1,
                    1.5, 2.5, 3.5},
                   {{"Norm", "ISO 4017", "String"}, {"Länge", "40", "Integer"}}));
  // Same reference, document and id as the part above but another name and position, so merging
  // the two by identifier would be noticed. It has no attributes because the reference already
  // received them.
  p.Add(sub2, Make(false, "Bolt", "/rt/parts/Bolt.VEKPart", "Bolt.1", "Bolt under the right",
                   {1, 0, 0, 0, 1, 0, 0, 0, 1, -1.5, -2.5, -3.5}));
  p.Add(sub2, Make(false, "Scheibe", "/rt/parts/Scheibe.stp.3", "Scheibe.1", "Scheibe",
                   {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0.1}));
  Node cs = Make(false, "", "", "CS.1", "Achse", {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7});
  cs.coordinateSystem = true;
  p.Add(0, cs);
  // One extension from the light list and one from neither list, so two levels are covered.
  p.representationFiles = {"/rt/shapes/Gehäuse.qmx", "/rt/shapes/Gehäuse.pdf"};
  p.issuedDoc = "/rt/drawings/Bolt.pdf";
  p.issuedFrom = "/rt/parts/Bolt.VEKPart";
  p.issuedAttributes = {{"Revision", "B", "String"}, {"Geprüft", "ja & gut", "String"}};

  // Technological objects go into the same file.
  VEKIExportTechObject* tech = exporter.tech;
  // One call makes a whole technological object, with two links and five attributes, as checked
  // below. It runs before Export, whose Save at the end writes it along with the rest.
  ASSERT_EQ(tech->AddCoordinateSystemConstraint(T("CSC.1"), T("Achse ä"), T("First"), T("d1"), T("Second"), T("d2"),
                                                2.5, 1, -1),
            S_OK);
  VEKUnicodeString src = T("source"), alias = T("alias"), s = T("s"), r = T("r"), ty = T("Part");
  // The calls that follow name no object: owner, attribute and data go to this one, and what comes
  // after AddPtdLink goes to that link.
  ASSERT_EQ(tech->AddAppObject(T("AO.1"), T("Eigenes"), T("MyApp"), &src, &alias), S_OK);
  ASSERT_EQ(tech->AddOwner(T("own"), &s, &r, &ty), S_OK);
  ASSERT_EQ(tech->AddAppObjectAttribute(T("a1"), T("v1"), T("String")), S_OK);
  ASSERT_EQ(tech->AddAppObjectData(T("MyApp"), T("payload")), S_OK);
  ASSERT_EQ(tech->AddPtdLink(T("L1"), nullptr, nullptr), S_OK);
  ASSERT_EQ(tech->AddPtdLinkDocLink(T("/rt/parts/Bolt.VEKPart"), &s, &r, &ty), S_OK);
  ASSERT_EQ(tech->AddPointedObject(T("face 1"), nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(tech->AddPtdLinkAttribute(T("pa"), T("pv"), T("String")), S_OK);
  ASSERT_EQ(tech->AddPtdLinkData(T("MyApp"), T("linkdata")), S_OK);

  LoaderPtr l = ExportAndLoad(p);
  ASSERT_EQ(l->GetLoadError(), 0);
  ExpectModelHolds(*l, p);

  // The two "Bolt.1" instances are two components in their own places.
  std::vector<VEKPexComponent*> top = Children(l->GetRoot());
  VEKPexComponent* left = Children(top[0])[0];
  VEKPexComponent* right = Children(top[1])[0];
  EXPECT_NE(left, right);
  EXPECT_EQ(l->LookupComponent(T("Bolt.1")), left);

  // Reports a missing object but cannot stop the test from inside a lambda with a result, so each
  // caller asserts the pointer again before using it.
  auto appObject = [&](const char* id) {
    VEKPexAppObject* o = l->LookupAppObject(T(id));
    EXPECT_NE(o, nullptr) << id;
    return o;
  };
  auto data = [](VEKPexAppObject* o) {
    VEKPexDataList* list = nullptr;
    o->GetDataList(&list);
    std::vector<std::string> out;
    for (VEKPexData* d : Entries<VEKPexData>(list)) {
      VEKUnicodeString v, a;
      d->GetValues(v, a);
      out.push_back(U8(a) + "=" + U8(v));
    }
    return out;
  };
  auto links = [](VEKPexAppObject* o) {
    VEKPexReferenceList* list = nullptr;
    o->GetPtdLinks(&list);
    return Entries<VEKPexPtdLink>(list);
  };
  auto linkData = [](VEKPexPtdLink* link) {
    VEKPexData* d = nullptr;
    VEKUnicodeString v, a;
    // A link without data leaves both strings empty and yields a bare "=", which matches no
    // expected text.
    if (link->GetData(&d)) d->GetValues(v, a);
    return U8(a) + "=" + U8(v);
  };
  VEKPexAttributeList* attrs = nullptr;

  VEKPexAppObject* csc = appObject("CSC.1");
  ASSERT_NE(csc, nullptr);
  VEKUnicodeString text;
  csc->GetName(text);
  EXPECT_EQ(U8(text), "Achse ä");
  csc->GetApplication(text);
  EXPECT_EQ(U8(text), "VEKTarnexCoorSys");
  EXPECT_EQ(data(csc), (std::vector<std::string>{"VEKTarnexVersion=0.2"}));
  std::vector<VEKPexPtdLink*> cscLinks = links(csc);
  ASSERT_EQ(cscLinks.size(), 2u);
  cscLinks[1]->GetName(text);
  EXPECT_EQ(U8(text), "Second");
  EXPECT_EQ(linkData(cscLinks[0]) + " " + linkData(cscLinks[1]), "VEKTarnexCoorSys=d1 VEKTarnexCoorSys=d2");
  csc->GetAttributes(&attrs);
  // The numbers passed in come back as text: the offset 2.5 with six decimals, the two
  // orientations as signed integers.
  EXPECT_EQ(AttributesOf(attrs), (std::vector<Attr>{{"ConstraintVersion", "1", "Integer"},
                                                    {"TypeOfConstraint", "Vek_Prd_csys", "String"},
                                                    {"offset", "2.500000", "Double"},
                                                    {"orient1", "1", "Integer"},
                                                    {"orient2", "-1", "Integer"}}));

  VEKPexAppObject* ao = appObject("AO.1");
  ASSERT_NE(ao, nullptr);
  EXPECT_EQ(data(ao), (std::vector<std::string>{"VEKTarnexVersion=0.2", "MyApp=payload"}));
  VEKPexObjectLink* owner = nullptr;
  ao->GetOwner(&owner);
  ASSERT_NE(owner, nullptr);
  VEKUnicodeString id, sid, rid, type;
  owner->GetId(id);
  owner->GetSourceId(sid);
  owner->GetRelativeId(rid);
  owner->GetType(type);
  EXPECT_EQ(U8(id) + "|" + U8(sid) + "|" + U8(rid) + "|" + U8(type), "own|s|r|Part");
  // The attribute of a PtdLink is read onto its technological object.
  ao->GetAttributes(&attrs);
  EXPECT_EQ(AttributesOf(attrs), (std::vector<Attr>{{"a1", "v1", "String"}, {"pa", "pv", "String"}}));
  std::vector<VEKPexPtdLink*> aoLinks = links(ao);
  ASSERT_EQ(aoLinks.size(), 1u);
  VEKPexObjectLink* docLink = nullptr;
  ASSERT_TRUE(aoLinks[0]->GetDocLink(&docLink));
  docLink->GetId(id);
  docLink->GetType(type);
  EXPECT_EQ(U8(id) + "|" + U8(type), "/rt/parts/Bolt.VEKPart|Part");
  VEKPexPointedObject* pointed = nullptr;
  ASSERT_TRUE(aoLinks[0]->GetPointedObject(&pointed));
  pointed->GetId(id);
  EXPECT_EQ(U8(id), "face 1");
  EXPECT_EQ(linkData(aoLinks[0]), "MyApp=linkdata");
}

// A generated product of a few thousand instances: ten assemblies of ten
// sub-assemblies of thirty part instances, the part instance identifiers
// repeating under every sub-assembly, random positions of every magnitude.
TEST_F(RoundTripTest, GeneratedProductOfThousandsOfInstances) {
  Product p;
  p.nodes.push_back(Make(true, "Anlage", "/rt/Anlage.VEKProduct", "Anlage.1", "Anlage", {},
                         {{"Generated", "yes", "String"}}));
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // Scales from 1e-9 to 1e9, so small values lose digits in the text while large ones keep digits
  // beyond it; AsWritten accounts for both.
  std::uniform_int_distribution<int> magnitude(-9, 9);
  auto randomPosition = [&] {
    std::vector<double> m(12);
    for (double& v : m) v = unit(rng) * std::pow(10.0, magnitude(rng));
    return m;
  };
  for (int a = 0; a < 10; ++a) {
    std::string an = "A" + std::to_string(a);
    size_t asm1 = p.Add(0, Make(true, an, "/rt/asm/" + an + ".VEKProduct", an + ".1", an, randomPosition()));
    for (int b = 0; b < 10; ++b) {
      std::string bn = an + "_S" + std::to_string(b);
      size_t asm2 = p.Add(asm1, Make(true, bn, "/rt/asm/" + bn + ".VEKProduct", bn + ".1", bn, randomPosition()));
      for (int j = 0; j < 30; ++j) {
        std::string part = "Part" + std::to_string(j);
        std::vector<Attr> attrs;
        // The first sub-assembly holds the first instance of each of the thirty parts, and that is
        // the one whose attributes are exported.
        if (a == 0 && b == 0) attrs = {{"Index", std::to_string(j), "Integer"}, {"Kind", "generated", "String"}};
        p.Add(asm2, Make(false, part, "/rt/parts/" + part + ".VEKPart", part + ".1", part + " in " + bn,
                         randomPosition(), attrs));
      }
    }
  }
  p.issuedDoc = "/rt/drawings/Anlage.pdf";
  p.issuedFrom = "/rt/Anlage.VEKProduct";
  p.issuedAttributes = {{"Revision", "C", "String"}};
  // Guards the generator: 3111 instances share 1 + 10 + 100 + 30 = 141 references, because the
  // thirty parts repeat in all hundred sub-assemblies.
  ASSERT_EQ(p.nodes.size(), 1u + 10 + 100 + 3000);

  LoaderPtr l = ExportAndLoad(p);
  ASSERT_EQ(l->GetLoadError(), 0);
  ExpectModelHolds(*l, p);
}

}  // namespace
