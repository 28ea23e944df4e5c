#include "ebomkit/ReportPage.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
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
#include "report/ReportAssets.h"

namespace ebomkit {
namespace {

const std::array<double, 12> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

void Index(JsonWriter& json, std::optional<size_t> i) {
  json.Integer(i ? static_cast<long long>(*i) : -1);
}

// [[name, value, type], ...]
void Attributes(JsonWriter& json, const std::vector<ebom::Attribute>& attributes) {
  json.BeginArray();
  for (const ebom::Attribute& a : attributes) {
    json.BeginArray();
    json.String(a.name);
    json.String(a.value);
    json.String(a.type);
    json.EndArray();
  }
  json.EndArray();
}

// Components are written as arrays, since a large product has a great many:
// [identifier, name, reference or -1, [children], position or 0 for the
// identity]. The tree is the graph of the model (a component shared by
// several parents is written once); the page expands the instance paths.
void Components(JsonWriter& json, const ModelSnapshot& s) {
  json.Key("components");
  json.BeginArray();
  for (const ModelComponent& c : s.components) {
    json.BeginArray();
    json.String(c.id);
    json.String(c.name);
    Index(json, c.reference);
    json.BeginArray();
    for (size_t child : c.children) json.Integer(static_cast<long long>(child));
    json.EndArray();
    if (c.position == kIdentity) {
      json.Integer(0);
    } else {
      json.NumberArray(c.position.data(), c.position.size());
    }
    json.EndArray();
  }
  json.EndArray();
}

void References(JsonWriter& json, const ModelSnapshot& s) {
  json.Key("references");
  json.BeginArray();
  for (const ModelReference& r : s.references) {
    json.BeginObject();
    json.Field("id", r.id);
    json.Field("name", r.name);
    json.Field("document", s.DocumentPathOf(r));  // the parts lists' Document column
    // [identifier, level, shape Id, shape type, document or -1]
    json.Key("reps");
    json.BeginArray();
    for (const ModelRep& rep : r.reps) {
      json.BeginArray();
      json.String(rep.identifier);
      json.String(rep.name);
      json.String(rep.shape ? rep.shape->id : std::string());
      json.String(rep.shape ? rep.shape->type : std::string());
      Index(json, rep.shape ? s.FindDocument(rep.shape->id) : std::nullopt);
      json.EndArray();
    }
    json.EndArray();
    json.Key("attributes");
    Attributes(json, r.attributes);
    json.EndObject();
  }
  json.EndArray();
}

void Documents(JsonWriter& json, const ModelSnapshot& s) {
  json.Key("documents");
  json.BeginArray();
  for (const ModelDocument& d : s.documents) {
    json.BeginObject();
    json.Field("id", d.id);
    json.Field("name", d.name);
    json.Field("path", d.path);
    json.Field("type", d.type);
    json.Field("source", d.sourceUuid);
    json.Key("pointsTo");
    json.BeginArray();
    for (size_t target : d.pointsTo) json.Integer(static_cast<long long>(target));
    json.EndArray();
    json.Key("issuedFrom");
    Index(json, d.issuedFrom);
    json.Key("attributes");
    Attributes(json, d.attributes);
    json.EndObject();
  }
  json.EndArray();
}

// Each parts list: {"kind", "columns", "rows"}, a row being
// [ref, parentRef, level, item, quantity, assembly (1 or 0)] and, when the
// parent has no reference of that identifier, its identifier as well. "ref"
// is the reference the row counts and, in the lists counted per parent (null
// in the others), "parentRef" the parent's reference or -1: together they
// link the row with its instances. The page takes the reference's
// identifier, name and document from the references, so that a list of a
// hundred thousand rows does not repeat them.
void PartsLists(JsonWriter& json, const ModelSnapshot& s, const std::string& file) {
  std::unordered_map<std::string, size_t> referenceIndex;
  for (size_t r = 0; r < s.references.size(); ++r) referenceIndex.emplace(s.references[r].id, r);
  ProductTree tree(s, file);
  json.Key("partsLists");
  json.BeginArray();
  const std::pair<BomKind, const char*> kinds[] = {
      {BomKind::kSummary, "summary"}, {BomKind::kParts, "parts"}, {BomKind::kIndented, "indented"}, {BomKind::kTop, "top"}};
  for (const auto& [kind, kindName] : kinds) {
    const bool indented = kind == BomKind::kIndented;
    const bool perParent = indented || kind == BomKind::kTop;
    json.BeginObject();
    json.Field("kind", kindName);
    json.Key("columns");
    json.BeginArray();
    if (indented) {
      for (const char* column : {"Level", "Item", "Parent"}) json.String(column);
    } else {
      json.String("Item");
    }
    for (const char* column : {"Quantity", "Kind", "Reference", "Name", "Document"}) json.String(column);
    json.EndArray();
    json.Key("rows");
    json.BeginArray();
    for (const BomRow& row : BomRows(tree, kind)) {
      json.BeginArray();
      json.Integer(static_cast<long long>(row.referenceIndex));
      auto parent = referenceIndex.find(row.parent);
      if (!perParent) {
        json.Null();
      } else {
        Index(json, parent == referenceIndex.end() ? std::nullopt : std::optional<size_t>(parent->second));
      }
      json.Integer(row.level);
      json.String(row.item);
      json.Integer(JsonCount(row.quantity));
      json.Integer(row.assembly ? 1 : 0);
      if (perParent && parent == referenceIndex.end()) json.String(row.parent);
      json.EndArray();
    }
    json.EndArray();
    json.EndObject();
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
void Findings(JsonWriter& json, const ModelSnapshot& s, const std::string& file) {
  ValidationReport report = EbomValidator::ValidateFile(file, true);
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

// The blob, safe inside a <script> element: a "<" can only stand inside a
// JSON string, where \u003c means the same, so no "</script" or "<!--" of a
// value can end the element or change how it is read.
std::string DataBlob(const ModelSnapshot& s, const std::string& file, const ReportInfo& info) {
  std::ostringstream text;
  JsonWriter json(text, true);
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
  Components(json, s);
  References(json, s);
  Documents(json, s);
  PartsLists(json, s, file);
  Findings(json, s, file);
  json.EndObject();
  std::string raw = text.str();
  std::string safe;
  safe.reserve(raw.size() + raw.size() / 16);
  for (char c : raw) {
    if (c == '<') {
      safe += "\\u003c";
    } else {
      safe += c;
    }
  }
  return safe;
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
  std::string data = DataBlob(snapshot, file, info);
  std::string page = kReportPageHtml;
  // Style and script are the project's own sources, put in as they are; the
  // title is the only text of the file outside the blob.
  // The markers in the order they stand in the template.
  size_t at = Fill(page, 0, "<!--EBOM:TITLE-->", HtmlEscaped("E-BOM report: " + info.fileName));
  at = Fill(page, at, "/*EBOM:STYLE*/", kReportPageCss);
  at = Fill(page, at, "/*EBOM:DATA*/", data);
  Fill(page, at, "/*EBOM:SCRIPT*/", kReportPageJs);
  out << page;
}

void ReportPage::Run(const std::string& file, const std::string& output, const std::string& kind,
                     const std::string& toolVersion, std::ostream& out) {
  RefuseSharedFiles({{output, "the report page (-o)"}}, {{file, "the E-BOM file"}});
  OutputTarget target(output);
  RequireUtf8Name(target.Path(), "report page");
  ModelSnapshot snapshot = ModelSnapshot::Load(file);
  ReportInfo info{BaseName(ShownPath(file)), MadeAt(), toolVersion, kind};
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
              ByteText(static_cast<double>(page.tellp())) + ")");
}

}  // namespace ebomkit
