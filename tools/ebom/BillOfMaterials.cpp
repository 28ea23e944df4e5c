#include "BillOfMaterials.h"

#include <limits>
#include <vector>

#include "JsonWriter.h"
#include "ModelJson.h"
#include "ModelSnapshot.h"
#include "ToolError.h"

namespace ebomtool {
namespace {

using Count = unsigned long long;
constexpr Count kCountMax = std::numeric_limits<Count>::max();

Count SaturatingAdd(Count a, Count b) { return a > kCountMax - b ? kCountMax : a + b; }

// Number of instances of each component in the expanded tree below the root:
// the number of paths from the root to it. Components are shared by every
// parent that names their identifier, so the tree is a graph; a cycle (a
// component below itself) has no finite count and is refused.
std::vector<Count> InstanceCounts(const ModelSnapshot& s, const std::string& file) {
  std::vector<Count> counts(s.components.size(), 0);
  if (!s.root) return counts;
  // Depth-first post order from the root, without recursion.
  enum Mark : char { kNew, kOpen, kDone };
  std::vector<Mark> mark(s.components.size(), kNew);
  std::vector<size_t> postOrder;
  std::vector<std::pair<size_t, size_t>> stack{{*s.root, 0}};
  mark[*s.root] = kOpen;
  while (!stack.empty()) {
    auto& [i, next] = stack.back();
    const std::vector<size_t>& children = s.components[i].children;
    if (next < children.size()) {
      size_t child = children[next++];
      if (mark[child] == kOpen) {
        throw ToolError(file + ": the component \"" + s.components[child].identifier + "\" lies below itself");
      }
      if (mark[child] == kNew) {
        mark[child] = kOpen;
        stack.push_back({child, 0});
      }
      continue;
    }
    mark[i] = kDone;
    postOrder.push_back(i);
    stack.pop_back();
  }
  // Reverse post order visits every parent before its children.
  counts[*s.root] = 1;
  for (auto i = postOrder.rbegin(); i != postOrder.rend(); ++i) {
    for (size_t child : s.components[*i].children) counts[child] = SaturatingAdd(counts[child], counts[*i]);
  }
  return counts;
}

using Row = BillOfMaterials::Row;

std::vector<Row> Rows(const ModelSnapshot& s, const std::string& file) {
  std::vector<Count> counts = InstanceCounts(s, file);
  std::vector<Count> perReference(s.references.size(), 0);
  for (size_t i = 0; i < s.components.size(); ++i) {
    if (s.root && i == *s.root) continue;  // the product itself is not one of its parts
    if (s.components[i].reference) {
      Count& q = perReference[*s.components[i].reference];
      q = SaturatingAdd(q, counts[i]);
    }
  }
  std::vector<Row> rows;
  for (size_t r = 0; r < s.references.size(); ++r) {
    if (perReference[r] == 0) continue;
    rows.push_back({perReference[r], &s.references[r], s.DocumentPathOf(s.references[r])});
  }
  return rows;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // A quote inside a quoted field is written twice: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The first value of an attribute name on a reference.
const ModelAttribute* FindAttribute(const ModelReference& r, const std::string& name) {
  for (const ModelAttribute& a : r.attributes) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// Quantity, Reference, Name, Document, then one column per attribute name in
// the order of first appearance.
void PrintCsv(const std::vector<Row>& rows, std::ostream& out) {
  std::vector<std::string> names;
  for (const Row& row : rows) {
    for (const ModelAttribute& a : row.reference->attributes) {
      bool known = false;
      for (const std::string& n : names) known = known || n == a.name;
      if (!known) names.push_back(a.name);
    }
  }
  out << "Quantity,Reference,Name,Document";
  for (const std::string& n : names) out << "," << CsvField(n);
  out << "\r\n";
  for (const Row& row : rows) {
    out << row.quantity << "," << CsvField(row.reference->identifier) << "," << CsvField(row.reference->name) << ","
        << CsvField(row.document);
    for (const std::string& n : names) {
      const ModelAttribute* a = FindAttribute(*row.reference, n);
      out << "," << (a ? CsvField(a->value) : std::string());
    }
    out << "\r\n";
  }
}

void PrintJson(const std::vector<Row>& rows, std::ostream& out) {
  JsonWriter json(out);
  json.BeginArray();
  for (const Row& row : rows) {
    json.BeginObject();
    json.Key("quantity");
    json.Integer(static_cast<long long>(row.quantity > static_cast<Count>(std::numeric_limits<long long>::max())
                                            ? std::numeric_limits<long long>::max()
                                            : row.quantity));
    json.Field("reference", row.reference->identifier);
    json.Field("name", row.reference->name);
    json.Key("document");
    if (row.document.empty()) {
      json.Null();
    } else {
      json.String(row.document);
    }
    WriteAttributesJson(row.reference->attributes, json);
    json.EndObject();
  }
  json.EndArray();
  json.Finish();
}

}  // namespace

std::vector<BillOfMaterials::Row> BillOfMaterials::SummaryRows(const ModelSnapshot& snapshot, const std::string& file) {
  return Rows(snapshot, file);
}

void BillOfMaterials::Run(const std::string& file, const std::string& format, std::ostream& out) {
  ModelSnapshot snapshot = ModelSnapshot::Load(file);
  if (!snapshot.root) throw ToolError(file + ": no product structure (the file has no \"Root\" element)");
  std::vector<Row> rows = Rows(snapshot, file);
  if (format == "json") {
    PrintJson(rows, out);
  } else {
    PrintCsv(rows, out);
  }
}

}  // namespace ebomtool
