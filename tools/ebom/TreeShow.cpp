/*
 * Reads a product structure through the shared XML server and prints it as text, JSON or a
 * Graphviz graph. Run loads the input, hands data files to DataFileView and otherwise passes the
 * root component to one of three printers. These get their values from View, which copies a
 * component's texts and numbers but borrows its child pointers, so the server reference is held
 * until printing ends. The printers walk the tree with a stack of their own instead of recursion,
 * so deep nesting does not use up the call stack.
 */
#include "TreeShow.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "DataFileView.h"
#include "Progress.h"
#include "ReadingInput.h"
#include "JsonWriter.h"
#include "TextConversion.h"
#include "ToolError.h"
#include "TextEscape.h"
#include "TreeIndent.h"
#include "ValidateHint.h"
#include "VEKXmlServer.h"

namespace ebomtool {
namespace {

// An empty optional means that the getter failed or gave null; an empty text from the file remains
// an empty text.
struct AttributeView {
  std::optional<std::string> name;
  std::optional<std::string> value;
  std::optional<std::string> type;
};

// What the tool prints of one record of the client tree.
struct ComponentView {
  std::optional<std::string> partNumber;
  // Twelve numbers when present: nine of the linear part, then three of the translation.
  std::optional<std::vector<double>> position;
  std::optional<std::string> storageName;
  // Kept apart from storageName, so that "no document" differs from a document without a storage
  // name.
  bool hasDocument = false;
  std::vector<AttributeView> attributes;  // the document's
  std::vector<const VEKXmlComponent*> children;
};

ComponentView View(const VEKXmlComponent& c) {
  ComponentView view;
  // One pointer serves several getters in turn; Utf8FromUnits copies the text before the next call
  // overwrites it.
  unsigned short* text = nullptr;
  if (SUCCEEDED(c.GetPartNumber(text))) view.partNumber = Utf8FromUnits(text);
  double* position = nullptr;
  if (SUCCEEDED(c.GetPosition(position)) && position) view.position.emplace(position, position + 12);
  VEKXmlDocument* document = nullptr;
  if (SUCCEEDED(c.GetDocument(document)) && document) {
    view.hasDocument = true;
    if (SUCCEEDED(document->GetStorageName(text))) view.storageName = Utf8FromUnits(text);
    VEKXmlAttribute** attributes = nullptr;
    int count = 0;
    if (SUCCEEDED(document->GetAttributes(attributes, count))) {
      for (int i = 0; i < count; ++i) {
        if (!attributes[i]) continue;  // an entry the server had no memory for
        AttributeView a;
        if (SUCCEEDED(attributes[i]->GetName(text))) a.name = Utf8FromUnits(text);
        if (SUCCEEDED(attributes[i]->GetValue(text))) a.value = Utf8FromUnits(text);
        if (SUCCEEDED(attributes[i]->GetType(text))) a.type = Utf8FromUnits(text);
        view.attributes.push_back(std::move(a));
      }
    }
  }
  VEKXmlComponent** children = nullptr;
  int count = 0;
  if (SUCCEEDED(c.GetChildren(children, count))) {
    for (int i = 0; i < count; ++i) {
      if (children[i]) view.children.push_back(children[i]);
    }
  }
  return view;
}

// The translation, "(x, y, z)", and after it the linear part when it is not
// the identity, " rotation (V1 V2 V3 | V4 V5 V6 | V7 V8 V9)", so that two
// instances that differ only in their rotation look different.
std::string Placement(const ComponentView& v) {
  if (!v.position) return "(no position)";
  const std::vector<double>& p = *v.position;
  std::string text = "(" + NumberText(p[9]) + ", " + NumberText(p[10]) + ", " + NumberText(p[11]) + ")";
  static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The comparison is exact, so a matrix that is off by a rounding error is printed in full.
  if (std::equal(p.begin(), p.begin() + 9, kIdentity)) return text;
  text += " rotation (";
  for (size_t i = 0; i < 9; ++i) {
    // The bar goes before the values at 3 and 6, where the second and third vectors start.
    if (i > 0) text += (i % 3 == 0) ? " | " : " ";
    text += NumberText(p[i]);
  }
  return text + ")";
}

// "- PART @ (x, y, z) [STORAGE]" per component, its document's attributes
// below it; two spaces of indentation per level. Values are escaped so that
// each stays on its line.
void PrintText(const VEKXmlComponent& root, std::ostream& out) {
  std::vector<std::pair<const VEKXmlComponent*, size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    // Copied out rather than bound by reference, because pop_back destroys the pair.
    auto [component, depth] = stack.back();
    stack.pop_back();
    ComponentView v = View(*component);
    std::string indent = TreeIndent(depth);
    out << indent << "- " << (v.partNumber ? OneLine(*v.partNumber) : "(no part number)") << " @ " << Placement(v)
        << " [" << (v.hasDocument ? (v.storageName ? OneLine(*v.storageName) : "(no storage name)") : "no document")
        << "]\n";
    for (const AttributeView& a : v.attributes) {
      out << indent << "    " << OneLine(a.name.value_or("")) << ": " << OneLine(a.value.value_or(""));
      if (a.type) out << " (" << OneLine(*a.type) << ")";
      out << "\n";
    }
    // Pushed in reverse so that the first child is popped next: with children A and B, A and its
    // subtree are printed before B.
    for (auto child = v.children.rbegin(); child != v.children.rend(); ++child) stack.push_back({*child, depth + 1});
  }
}

// Writes into an object that the caller opens and closes. Missing values are written as null, so
// the keys of a component do not depend on what it has.
void WriteComponentFields(const ComponentView& v, JsonWriter& json) {
  json.Key("partNumber");
  json.StringOrNull(v.partNumber ? &*v.partNumber : nullptr);
  json.Key("position");
  if (v.position) {
    json.NumberArray(v.position->data(), v.position->size());
  } else {
    json.Null();
  }
  json.Key("document");
  if (v.hasDocument) {
    json.BeginObject();
    json.Key("storageName");
    json.StringOrNull(v.storageName ? &*v.storageName : nullptr);
    json.Key("attributes");
    json.BeginArray();
    for (const AttributeView& a : v.attributes) {
      json.BeginObject();
      json.Key("name");
      json.StringOrNull(a.name ? &*a.name : nullptr);
      json.Key("value");
      json.StringOrNull(a.value ? &*a.value : nullptr);
      json.Key("type");
      json.StringOrNull(a.type ? &*a.type : nullptr);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  } else {
    json.Null();
  }
}

void PrintJson(const VEKXmlComponent& root, std::ostream& out) {
  JsonWriter json(out);
  // A frame stays on the stack until its children are written, because the array and object close
  // after them; next is the child to open.
  struct Frame {
    ComponentView view;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  auto open = [&](const VEKXmlComponent& c) {
    stack.push_back({View(c), 0});
    json.BeginObject();
    WriteComponentFields(stack.back().view, json);
    json.Key("children");
    json.BeginArray();
  };
  open(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.view.children.size()) {
      // open pushes onto the stack, which may move the frames, so top must not be used after this
      // call. The child is picked and next raised before the push happens.
      open(*top.view.children[top.next++]);
      continue;
    }
    json.EndArray();
    json.EndObject();
    stack.pop_back();
  }
  json.Finish();
}

// A line feed becomes a backslash and n, which Graphviz draws as a line break. Backslashes in the
// text are doubled, so a part number holding one is not read as an escape.
std::string DotQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string FileName(const std::string& path) {
  // Both separators count, so C:\parts\a.model gives a.model; a path without either is returned
  // whole.
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One box per component, labelled with its part number and the file name of
// its document; an edge from each assembly to its instances.
void PrintDot(const VEKXmlComponent& root, std::ostream& out) {
  out << "digraph ebom {\n  rankdir=LR;\n  node [shape=box, fontname=\"Helvetica\"];\n";
  std::vector<std::pair<const VEKXmlComponent*, long>> stack{{&root, -1}};
  long next = 0;
  while (!stack.empty()) {
    auto [component, parent] = stack.back();
    stack.pop_back();
    // Visits are numbered, not components, so one that appears twice gets two boxes. For a root
    // with children A and B, where A has a child C, the boxes are n0 root, n1 A, n2 C, n3 B.
    long id = next++;
    ComponentView v = View(*component);
    std::string label = v.partNumber.value_or("(no part number)");
    // Joined by a real line feed, since DotQuoted would double a backslash written here.
    if (v.storageName) label += "\n" + FileName(*v.storageName);
    out << "  n" << id << " [label=" << DotQuoted(label) << "];\n";
    if (parent >= 0) out << "  n" << parent << " -> n" << id << ";\n";
    for (auto child = v.children.rbegin(); child != v.children.rend(); ++child) stack.push_back({*child, id});
  }
  out << "}\n";
}

// Holds one reference to the shared server for the time of the command.
struct ServerReference {
  // Released by the destructor, on a throw as well. A copy of the holder would release the same
  // reference twice.
  VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
  ~ServerReference() {
    if (server) server->Release();
  }
};

}  // namespace

void TreeShow::Run(const std::string& file, const std::string& format, std::ostream& out) {
  ReadingInput input(file);
  ServerReference holder;
  if (!holder.server) throw ToolError("cannot create the XML server");
  // Must stay alive through the load, which gets a pointer into it.
  std::u16string name = VEKUtf8ToUtf16(input.Name());
  ReadProgress progress(input.Descriptor(), input.Name());
  HRESULT loaded =
      holder.server->LoadXmlDescriptor(input.Descriptor(), reinterpret_cast<const unsigned short*>(name.c_str()));
  progress.Stop();
  if (FAILED(loaded)) {
    // A data file has documents and their properties but no product structure.
    if (DataFileView::IsDataFile(holder.server->GetLoadDiagnostic())) {
      if (format == "dot") {
        throw ToolError(input.Name() +
                        ": a data file (Version 0.1) has no product structure to draw; use --format text or json");
      }
      DataFileContent content = DataFileView::ReadDescriptor(input.Descriptor(), input.Name());
      if (format == "json") {
        DataFileView::PrintJson(content, out);
      } else {
        DataFileView::PrintText(content, out);
      }
      // A data file ends the command normally; the load failure that led here is not reported.
      return;
    }
    ThrowLoadFailure(input.Name(), holder.server->GetLoadDiagnostic(), "0.2");
  }
  RequireEbomRoot(input.Name(), holder.server->GetLoadDiagnostic());
  // Goes to standard error, so that the hint does not mix with the requested format in out.
  PrintValidateHint(input.Name(), std::cerr);
  VEKXmlComponent* root = nullptr;
  // A load can succeed without giving a root, and the printers take a reference, so null has to be
  // stopped here.
  if (FAILED(holder.server->GetRootComponent(root)) || !root) {
    throw ToolError(file + ": no product structure to show (the file has no \"Root\" element)");
  }
  if (format == "json") {
    PrintJson(*root, out);
  } else if (format == "dot") {
    PrintDot(*root, out);
  } else {
    // Text is the fallback for a format that is neither json nor dot.
    PrintText(*root, out);
  }
}

}  // namespace ebomtool
