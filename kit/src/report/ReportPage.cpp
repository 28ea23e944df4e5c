#include "ebomkit/ReportPage.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "checking/StructureLines.h"
#include "ebomkit/BillOfMaterials.h"
#include "ebomkit/EbomValidator.h"
#include "ebomkit/JsonWriter.h"
#include "ebomkit/LevelPath.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ProductTree.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"
#include "ebomkit/ValidateCommand.h"
#include "report/PageBlocks.h"
#include "report/ReportAssets.h"

namespace ebomkit {
namespace {

void Index(JsonWriter& json, std::optional<size_t> i) {
  json.Integer(i ? static_cast<long long>(*i) : -1);
}

int32_t IndexOrNone(std::optional<size_t> i) { return i ? static_cast<int32_t>(*i) : -1; }

// Attributes of references and documents in one table of three texts each;
// owners keep where theirs start (one more entry than owners, for the end).
struct AttributeTable {
  std::vector<uint32_t> name, value, type, start{0};
  void Add(PageBlocks& b, const std::vector<ebom::Attribute>& attributes) {
    for (const ebom::Attribute& a : attributes) {
      name.push_back(b.Text(a.name));
      value.push_back(b.Text(a.value));
      type.push_back(b.Text(a.type));
    }
    start.push_back(static_cast<uint32_t>(name.size()));
  }
};

// Components: identifier and name, reference or -1, the children (the
// graph of the model: a component shared by several parents is written
// once; the page expands the instance paths) and the position, as the
// rotation's number in a table of distinct rotations (0: none) and the
// translation.
void Components(PageBlocks& b, const ModelSnapshot& s) {
  const size_t n = s.components.size();
  std::vector<uint32_t> id(n), name(n), start{0}, children, rotation(n);
  std::vector<int32_t> reference(n);
  std::vector<double> translation(3 * n), rotations{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::map<std::array<double, 9>, uint32_t> rotationNumbers{{{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0}};
  start.reserve(n + 1);
  for (size_t c = 0; c < n; ++c) {
    const ModelComponent& m = s.components[c];
    id[c] = b.Text(m.id);
    name[c] = b.Text(m.name);
    reference[c] = IndexOrNone(m.reference);
    for (size_t child : m.children) children.push_back(static_cast<uint32_t>(child));
    start.push_back(static_cast<uint32_t>(children.size()));
    std::array<double, 9> r;
    std::copy(m.position.begin(), m.position.begin() + 9, r.begin());
    auto [at, added] = rotationNumbers.emplace(r, static_cast<uint32_t>(rotationNumbers.size()));
    if (added) rotations.insert(rotations.end(), r.begin(), r.end());
    rotation[c] = at->second;
    std::copy(m.position.begin() + 9, m.position.end(), translation.begin() + 3 * c);
  }
  b.AddU32("component.id", id);
  b.AddU32("component.name", name);
  b.AddI32("component.reference", reference);
  b.AddU32("component.childStart", start);
  b.AddU32("component.children", children);
  b.AddU32("component.rotation", rotation);
  b.AddF64("component.translation", translation);
  b.AddF64("rotations", rotations);
}

// References: identifier, name, the parts lists' Document column, the
// attributes, and the reps (identifier, level, shape Id and type, and the
// document the shape names or -1).
void References(PageBlocks& b, const ModelSnapshot& s, AttributeTable& attributes) {
  std::vector<uint32_t> id, name, document, repStart{0}, repId, repName, shapeId, shapeType;
  std::vector<int32_t> repDocument;
  for (const ModelReference& r : s.references) {
    id.push_back(b.Text(r.id));
    name.push_back(b.Text(r.name));
    document.push_back(b.Text(s.DocumentPathOf(r)));
    attributes.Add(b, r.attributes);
    for (const ModelRep& rep : r.reps) {
      repId.push_back(b.Text(rep.identifier));
      repName.push_back(b.Text(rep.name));
      shapeId.push_back(b.Text(rep.shape ? rep.shape->id : std::string()));
      shapeType.push_back(b.Text(rep.shape ? rep.shape->type : std::string()));
      repDocument.push_back(IndexOrNone(rep.shape ? s.FindDocument(rep.shape->id) : std::nullopt));
    }
    repStart.push_back(static_cast<uint32_t>(repId.size()));
  }
  b.AddU32("reference.id", id);
  b.AddU32("reference.name", name);
  b.AddU32("reference.document", document);
  b.AddU32("reference.repStart", repStart);
  b.AddU32("rep.id", repId);
  b.AddU32("rep.name", repName);
  b.AddU32("rep.shapeId", shapeId);
  b.AddU32("rep.shapeType", shapeType);
  b.AddI32("rep.document", repDocument);
}

void Documents(PageBlocks& b, const ModelSnapshot& s, AttributeTable& attributes) {
  std::vector<uint32_t> id, name, path, type, source, pointsStart{0}, points;
  std::vector<int32_t> issuedFrom;
  for (const ModelDocument& d : s.documents) {
    id.push_back(b.Text(d.id));
    name.push_back(b.Text(d.name));
    path.push_back(b.Text(d.path));
    type.push_back(b.Text(d.type));
    source.push_back(b.Text(d.sourceUuid));
    for (size_t target : d.pointsTo) points.push_back(static_cast<uint32_t>(target));
    pointsStart.push_back(static_cast<uint32_t>(points.size()));
    issuedFrom.push_back(IndexOrNone(d.issuedFrom));
    attributes.Add(b, d.attributes);
  }
  b.AddU32("document.id", id);
  b.AddU32("document.name", name);
  b.AddU32("document.path", path);
  b.AddU32("document.type", type);
  b.AddU32("document.source", source);
  b.AddU32("document.pointsStart", pointsStart);
  b.AddU32("document.points", points);
  b.AddI32("document.issuedFrom", issuedFrom);
}

// Each parts list: {"kind", "columns"} in the header and its rows in blocks
// "list.KIND.*": ref (the reference the row counts), level, item, quantity
// (a text: a count may pass what a double holds exactly), assembly (1 or 0)
// and, in the lists counted per parent, parentRef (the parent's reference
// or -1) and parent (its identifier). ref and parentRef link a row with its
// instances. The page takes the reference's identifier, name, document and
// attributes from the references, so that a list of a hundred thousand rows
// does not repeat them.
constexpr std::pair<BomKind, const char*> kListKinds[] = {
    {BomKind::kSummary, "summary"}, {BomKind::kParts, "parts"}, {BomKind::kIndented, "indented"}, {BomKind::kTop, "top"}};

// The rows of every parts list, in the order of kListKinds: each made on a
// thread of its own while the page's other data is made, or when asked for
// where no thread can be started.
std::vector<std::future<std::vector<BomRow>>> StartPartsLists(const ProductTree& tree) {
  std::vector<std::future<std::vector<BomRow>>> rows;
  for (const auto& kind : kListKinds) {
    auto make = [&tree, kind = kind.first] { return BomRows(tree, kind, false); };
    try {
      rows.push_back(std::async(std::launch::async, make));
    } catch (const std::system_error&) {
      rows.push_back(std::async(std::launch::deferred, make));
    }
  }
  return rows;
}

void PartsLists(JsonWriter& json, PageBlocks& b, const ModelSnapshot& s,
                std::vector<std::future<std::vector<BomRow>>>& lists) {
  std::unordered_map<std::string, size_t> referenceIndex;
  for (size_t r = 0; r < s.references.size(); ++r) referenceIndex.emplace(s.references[r].id, r);
  json.Key("partsLists");
  json.BeginArray();
  for (size_t k = 0; k < std::size(kListKinds); ++k) {
    const auto& [kind, kindName] = kListKinds[k];
    const bool indented = kind == BomKind::kIndented;
    const bool perParent = indented || kind == BomKind::kTop;
    json.BeginObject();
    json.Field("kind", kindName);
    json.Key("perParent");
    json.Bool(perParent);
    json.Key("columns");
    json.BeginArray();
    if (indented) {
      for (const char* column : {"Level", "Item", "Parent"}) json.String(column);
    } else {
      json.String("Item");
    }
    for (const char* column : {"Quantity", "Kind", "Reference", "Name", "Document"}) json.String(column);
    json.EndArray();
    std::vector<int32_t> ref, parentRef, level;
    std::vector<uint32_t> item, quantity, parent;
    std::vector<uint8_t> assembly;
    for (const BomRow& row : lists[k].get()) {
      ref.push_back(static_cast<int32_t>(row.referenceIndex));
      level.push_back(row.level);
      item.push_back(b.Text(row.item));
      quantity.push_back(b.Text(std::to_string(row.quantity)));
      assembly.push_back(row.assembly ? 1 : 0);
      if (perParent) {
        auto found = referenceIndex.find(row.parent);
        parentRef.push_back(found == referenceIndex.end() ? -1 : static_cast<int32_t>(found->second));
        parent.push_back(b.Text(row.parent));
      }
    }
    json.Key("rows");
    json.Integer(static_cast<long long>(ref.size()));
    json.EndObject();
    const std::string prefix = std::string("list.") + kindName + ".";
    b.AddI32(prefix + "ref", ref);
    b.AddI32(prefix + "level", level);
    b.AddU32(prefix + "item", item);
    b.AddU32(prefix + "quantity", quantity);
    b.AddU8(prefix + "assembly", assembly);
    if (perParent) {
      b.AddI32(prefix + "parentRef", parentRef);
      b.AddU32(prefix + "parent", parent);
    }
  }
  json.EndArray();
}

// The component at an instance path as the validator writes one (the
// Identifiers from the Root, joined by "/"), found level by level among the
// children; an Identifier may hold a "/" itself, so each level takes the
// shortest name that a child has. None for a path that names no component,
// or one shortened past LevelPath::kWholeLevels.
class ComponentPaths {
 public:
  explicit ComponentPaths(const ModelSnapshot& s) : s_(s) {}

  std::optional<size_t> Find(std::string_view path) {
    if (!s_.root) return std::nullopt;
    std::optional<size_t> at;  // none yet: the root is the only candidate
    while (!path.empty()) {
      size_t end = path.find('/');
      std::optional<size_t> next = Child(at, path.substr(0, end));
      while (!next && end != std::string_view::npos) {
        end = path.find('/', end + 1);
        next = Child(at, path.substr(0, end));
      }
      if (!next) return std::nullopt;
      at = next;
      path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
    }
    return at;
  }

 private:
  // The first child of parent (the root for none) named id.
  std::optional<size_t> Child(std::optional<size_t> parent, std::string_view id) {
    if (!parent) return s_.components[*s_.root].id == id ? s_.root : std::nullopt;
    auto [entry, made] = children_.try_emplace(*parent);
    if (made) {
      for (size_t c : s_.components[*parent].children) entry->second.emplace(s_.components[c].id, c);
    }
    auto found = entry->second.find(id);
    return found == entry->second.end() ? std::nullopt : std::optional<size_t>(found->second);
  }

  const ModelSnapshot& s_;
  std::unordered_map<size_t, std::unordered_map<std::string_view, size_t>> children_;  // made on first need
};

// Whether the last level of an instance path is the instance named id.
bool EndsInLevel(std::string_view path, std::string_view id) {
  return path.size() >= id.size() && path.substr(path.size() - id.size()) == id &&
         (path.size() == id.size() || path[path.size() - id.size() - 1] == '/');
}

// The validator's findings, each with the component it lies in (by its
// instance path) or the reference in whose element of the file it lies, so
// that the page can link it to the instances it concerns.
void Findings(JsonWriter& json, const ModelSnapshot& s, const std::string& file,
              const std::function<ValidationReport()>& made) {
  const ValidationReport report = made ? made() : EbomValidator::ValidateFile(file, true);
  StructureLines lines = report.findings.empty() ? StructureLines() : StructureLines::Read(file);
  ComponentPaths components(s);
  json.Key("findingCounts");
  ValidateCommand::WriteCountsJson(report, json);
  json.Key("findings");
  json.BeginArray();
  for (const Finding& f : report.findings) {
    json.BeginObject();
    ValidateCommand::WriteFindingFieldsJson(f, json);
    const StructureElement* owner = lines.Owner(f.line);
    if (!f.instancePath.empty()) {
      std::optional<size_t> component = components.Find(f.instancePath);
      // A path shortened past LevelPath::kWholeLevels names no component
      // whole: the Root or Child element that owns the line stands for it
      // (the loader makes one component per such element, in the order of
      // the file) when it is the instance the path ends in. A line may hold
      // the end of one instance and the start of the next, so the line
      // alone never decides.
      if (!component && owner && owner->instance && owner->ordinal < s.components.size() &&
          s.components[owner->ordinal].id == owner->identifier && EndsInLevel(f.instancePath, owner->identifier))
        component = owner->ordinal;
      if (component) {
        json.Key("component");
        json.Integer(static_cast<long long>(*component));
      }
    } else if (owner && !owner->instance) {
      json.Field("reference", owner->identifier);  // a line within a Reference element
    }
    json.EndObject();
  }
  json.EndArray();
}

// The parts' shapes, where a source gives them: "reference.box", six
// doubles per reference (min x y z, max x y z in its own frame, NaN where
// unknown), and one mesh per part reference however often it is placed:
// reference r's vertices are x y z floats of "mesh.vertices" from
// 3 * mesh.vertexStart[r] to 3 * mesh.vertexStart[r + 1], its triangles
// three of its own vertex numbers each in "mesh.triangles" from
// 3 * mesh.triangleStart[r] to 3 * mesh.triangleStart[r + 1]. Assemblies get
// neither: what is placed below them is their shape.
void Shapes(PageBlocks& b, const ModelSnapshot& s, MeshSource* source) {
  if (!source) return;
  const size_t count = s.references.size();
  std::vector<bool> assembly(count);
  for (const ModelComponent& c : s.components) {
    if (c.reference && !c.children.empty()) assembly[*c.reference] = true;
  }
  std::vector<double> box(6 * count, std::numeric_limits<double>::quiet_NaN());
  std::vector<uint32_t> vertexStart{0}, triangleStart{0}, triangles;
  std::vector<float> vertices;
  bool any = false;
  for (size_t r = 0; r < count; ++r) {
    std::vector<std::string> files;
    for (const ModelRep& rep : s.references[r].reps) {
      std::optional<size_t> d = rep.shape ? s.FindDocument(rep.shape->id) : std::nullopt;
      if (d && !s.documents[*d].path.empty()) files.push_back(s.documents[*d].path);
    }
    PartMesh mesh;
    if (!assembly[r] && !files.empty() && source->MeshOf(s.references[r].name, files, mesh)) {
      any = true;
      std::copy(mesh.box.begin(), mesh.box.end(), box.begin() + 6 * r);
      const size_t points = mesh.vertices.size() / 3;
      const bool whole = mesh.triangles.size() % 3 == 0 && points <= std::numeric_limits<uint32_t>::max() &&
                         std::all_of(mesh.triangles.begin(), mesh.triangles.end(),
                                     [points](uint32_t v) { return v < points; });
      if (whole) {
        vertices.insert(vertices.end(), mesh.vertices.begin(), mesh.vertices.begin() + 3 * points);
        triangles.insert(triangles.end(), mesh.triangles.begin(), mesh.triangles.end());
      }
    }
    vertexStart.push_back(static_cast<uint32_t>(vertices.size() / 3));
    triangleStart.push_back(static_cast<uint32_t>(triangles.size() / 3));
  }
  if (!any) return;
  b.AddF64("reference.box", box);
  b.AddU32("mesh.vertexStart", vertexStart);
  b.AddU32("mesh.triangleStart", triangleStart);
  b.AddF32("mesh.vertices", vertices);
  b.AddU32("mesh.triangles", triangles);
}

// The page's data: a small JSON header (the facts, the parts lists' kinds
// and columns, the findings and the table of blocks) and the blocks
// themselves, deflated, as base64. The header is safe inside a <script>
// element: a "<" can only stand inside a JSON string, where \u003c means the
// same, so no "</script" or "<!--" of a value can end the element or change
// how it is read; base64 holds no "<" at all.
//
// Blocks the page does not know it leaves alone, so that the data can grow
// (the shapes' blocks above are there only where a source gave shapes).
struct PageData {
  std::string header;
  std::string blocks;
};

PageData MakePageData(const ModelSnapshot& s, const std::string& file, const ReportInfo& info) {
  std::ostringstream text;
  JsonWriter json(text, true);
  PageBlocks blocks;
  json.BeginObject();
  json.Field("file", info.fileName);
  json.Field("made", info.madeAt);
  json.Field("tool", info.toolVersion);
  json.Field("kind", info.kind);
  // How the page writes an instance path, as the tool's commands do.
  json.Key("paths");
  json.BeginObject();
  json.Key("whole");
  json.Integer(static_cast<long long>(LevelPath::kWholeLevels));
  json.Key("head");
  json.Integer(static_cast<long long>(LevelPath::kHeadLevels));
  json.Key("tail");
  json.Integer(static_cast<long long>(LevelPath::kTailLevels));
  json.EndObject();
  json.Key("root");
  Index(json, s.root);
  json.Key("counts");
  json.BeginObject();
  json.Key("components");
  json.Integer(static_cast<long long>(s.components.size()));
  json.Key("references");
  json.Integer(static_cast<long long>(s.references.size()));
  json.Key("documents");
  json.Integer(static_cast<long long>(s.documents.size()));
  json.EndObject();
  // The parts lists take longest: they are made beside the rest.
  const ProductTree tree(s, file);
  std::vector<std::future<std::vector<BomRow>>> lists = StartPartsLists(tree);
  Components(blocks, s);
  AttributeTable attributes;
  References(blocks, s, attributes);
  Documents(blocks, s, attributes);
  // Owner k, the references and then the documents, has the attributes from
  // start[k] to start[k + 1].
  blocks.AddU32("attribute.start", attributes.start);
  blocks.AddU32("attribute.name", attributes.name);
  blocks.AddU32("attribute.value", attributes.value);
  blocks.AddU32("attribute.type", attributes.type);
  Shapes(blocks, s, info.meshes);
  PartsLists(json, blocks, s, lists);
  // The texts are deflated while the check ends.
  blocks.Close();
  Findings(json, s, file, info.findings);
  PageData data;
  data.blocks = blocks.Finish(json);
  json.EndObject();
  std::string raw = text.str();
  data.header.reserve(raw.size() + raw.size() / 16);
  for (char c : raw) {
    if (c == '<') {
      data.header += "\\u003c";
    } else {
      data.header += c;
    }
  }
  return data;
}

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Replaces the first marker at or after from and returns where the content
// put in ends, so that the next marker is looked for after it and never in
// what a file brought. A missing marker is a fault of the build, not of the
// input.
size_t Fill(std::string& page, size_t from, const std::string& marker, const std::string& content) {
  size_t at = page.find(marker, from);
  if (at == std::string::npos) throw ToolError("the report template lacks " + marker);
  page.replace(at, marker.size(), content);
  return at + content.size();
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ReportPage::MadeAt() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    long long value = std::strtoll(epoch, &end, 10);
    if (end != epoch && *end == '\0' && value >= 0) now = static_cast<std::time_t>(value);
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

void ReportPage::Write(const ModelSnapshot& snapshot, const std::string& file, const ReportInfo& info,
                       std::ostream& out) {
  // The data first: a refusal (a component below itself) leaves out nothing.
  PageData data = MakePageData(snapshot, file, info);
  std::string page = kReportPageHtml;
  // Style and script are the project's own sources, put in as they are; the
  // title is the only text of the file outside the data.
  // The markers in the order they stand in the template.
  size_t at = Fill(page, 0, "<!--EBOM:TITLE-->", HtmlEscaped("E-BOM report: " + info.fileName));
  at = Fill(page, at, "/*EBOM:STYLE*/", kReportPageCss);
  at = Fill(page, at, "/*EBOM:DATA*/", data.header);
  at = Fill(page, at, "/*EBOM:BLOCKS*/", data.blocks);
  Fill(page, at, "/*EBOM:SCRIPT*/", kReportPageJs);
  out << page;
}

void ReportPage::Run(const std::string& file, const std::string& output, const std::string& kind,
                     const std::string& toolVersion, std::ostream& out, MeshSource* meshes) {
  RefuseSharedFiles({{output, "the report page (-o)"}}, {{file, "the E-BOM file"}});
  OutputTarget target(output);
  RequireUtf8Name(target.Path(), "report page");
  // The check reads the file on a thread of its own while the load and the
  // page's data are made: of the two it takes longer.
  std::future<ValidationReport> checked;
  if (file != "-") checked = std::async(std::launch::async, [&file] { return EbomValidator::ValidateFile(file, true); });
  ModelSnapshot snapshot = ModelSnapshot::Read(file);
  ReportInfo info{BaseName(ShownPath(file)), MadeAt(), toolVersion, kind, {}, meshes};
  if (checked.valid()) info.findings = [&checked] { return checked.get(); };
  std::ostringstream page;
  {
    // The check of the file shows in its place while it runs.
    PhaseProgress writing(target.Name(), "writing the page", "wrote the page");
    Write(snapshot, file, info, page);
    SaveWholeFile(target.Path(), "report page", page.str());
    target.Deliver(out);
  }
  ShowSummary("wrote " + target.Name() + ": the report page of " + ShownPath(file) + " (" +
              std::to_string(snapshot.components.size()) + " components, " +
              ByteText(static_cast<double>(page.tellp())) +
              (meshes && !meshes->Summary().empty() ? "; " + meshes->Summary() : std::string()) + ")");
}

}  // namespace ebomkit
