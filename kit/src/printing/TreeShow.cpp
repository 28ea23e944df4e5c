#include "ebomkit/TreeShow.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VEKXmlServer.h"
#include "checking/ValidateHint.h"
#include "ebomkit/JsonWriter.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"
#include "printing/TextEscape.h"
#include "printing/TextOutput.h"
#include "reading/DataFileView.h"
#include "reading/TextConversion.h"

namespace ebomkit {
namespace {

// A text of the client tree in place (null-terminated UTF-16), or null when
// get fails or gives none. The printers read each text where it is, so that
// a large tree costs no copy of its records.
template <class Getter>
const char16_t* UnitsOf(Getter get) {
  unsigned short* units = nullptr;
  if (FAILED(get(units)) || !units) return nullptr;
  return reinterpret_cast<const char16_t*>(units);
}

// A text as UTF-8 in scratch; null for none.
const std::string* Utf8Of(const char16_t* units, std::string& scratch) {
  if (!units) return nullptr;
  scratch.clear();
  AppendUtf8(scratch, units, std::char_traits<char16_t>::length(units));
  return &scratch;
}

const char16_t* PartNumberOf(const VEKXmlComponent& c) {
  return UnitsOf([&](unsigned short*& t) { return c.GetPartNumber(t); });
}

const char16_t* StorageNameOf(const VEKXmlDocument& d) {
  return UnitsOf([&](unsigned short*& t) { return d.GetStorageName(t); });
}

const char16_t* NameOf(const VEKXmlAttribute& a) {
  return UnitsOf([&](unsigned short*& t) { return a.GetName(t); });
}

const char16_t* ValueOf(const VEKXmlAttribute& a) {
  return UnitsOf([&](unsigned short*& t) { return a.GetValue(t); });
}

const char16_t* TypeOf(const VEKXmlAttribute& a) {
  return UnitsOf([&](unsigned short*& t) { return a.GetType(t); });
}

// The component's position (twelve numbers), or null.
const double* PositionOf(const VEKXmlComponent& c) {
  double* position = nullptr;
  return SUCCEEDED(c.GetPosition(position)) ? position : nullptr;
}

// The component's document, or null.
const VEKXmlDocument* DocumentOf(const VEKXmlComponent& c) {
  VEKXmlDocument* document = nullptr;
  return SUCCEEDED(c.GetDocument(document)) ? document : nullptr;
}

// An array the client tree hands out, empty when it fails. Its entries may
// be null (an entry the server had no memory for): the printers skip them.
template <class T>
struct Entries {
  T* const* items = nullptr;
  int count = 0;
};

Entries<VEKXmlComponent> ChildrenOf(const VEKXmlComponent& c) {
  VEKXmlComponent** children = nullptr;
  int count = 0;
  if (FAILED(c.GetChildren(children, count)) || !children) return {};
  return {children, count};
}

Entries<VEKXmlAttribute> AttributesOf(const VEKXmlDocument& d) {
  VEKXmlAttribute** attributes = nullptr;
  int count = 0;
  if (FAILED(d.GetAttributes(attributes, count)) || !attributes) return {};
  return {attributes, count};
}

// "- ID -> REFERENCE: PART @ (x, y, z) [STORAGE]" ("- ID: PART ..." for the
// top product) per component, its
// document's attributes below it; two spaces of indentation per level. The
// identifiers, which the client tree does not carry, come from the loaded
// model of the same file (ids), whose components stand in the same order;
// without it, or where the two trees part, a line begins with the part number. Values are escaped so that
// each stays on its line. After the translation "(x, y, z)" comes the linear
// part when it is not the identity, " rotation (V1 V2 V3 | V4 V5 V6 | V7 V8
// V9)", so that two instances that differ only in their rotation look
// different.
void PrintText(const VEKXmlComponent& root, const ModelSnapshot* ids, std::ostream& stream) {
  static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  constexpr size_t kNone = static_cast<size_t>(-1);
  TextOutput out(stream);
  struct Open {
    const VEKXmlComponent* component;
    size_t depth;
    size_t model;  // position in ids->components, or kNone
  };
  std::vector<Open> stack{{&root, 0, ids && ids->root ? *ids->root : kNone}};
  while (!stack.empty()) {
    auto [component, depth, model] = stack.back();
    stack.pop_back();
    const VEKXmlComponent& c = *component;
    out.Indent(depth);
    out << "- ";
    if (model != kNone) {
      const ModelComponent& m = ids->components[model];
      out.OneLine(m.id);
      // The top product is its own reference: named once.
      if (m.reference && ids->references[*m.reference].id != m.id) {
        out << " -> ";
        out.OneLine(ids->references[*m.reference].id);
      }
      out << ": ";
    }
    if (const char16_t* part = PartNumberOf(c)) {
      out.OneLine(part);
    } else {
      out << "(no part number)";
    }
    if (const double* p = PositionOf(c)) {
      out << " @ (";
      out.Number(p[9]);
      out << ", ";
      out.Number(p[10]);
      out << ", ";
      out.Number(p[11]);
      out << ')';
      if (!std::equal(p, p + 9, kIdentity)) {
        out << " rotation (";
        for (size_t i = 0; i < 9; ++i) {
          if (i > 0) out << ((i % 3 == 0) ? " | " : " ");
          out.Number(p[i]);
        }
        out << ')';
      }
    } else {
      out << " @ (no position)";
    }
    const VEKXmlDocument* document = DocumentOf(c);
    if (!document) {
      out << " [no document]\n";
    } else {
      out << " [";
      if (const char16_t* storage = StorageNameOf(*document)) {
        out.OneLine(storage);
      } else {
        out << "(no storage name)";
      }
      out << "]\n";
      Entries<VEKXmlAttribute> attributes = AttributesOf(*document);
      for (int i = 0; i < attributes.count; ++i) {
        const VEKXmlAttribute* a = attributes.items[i];
        if (!a) continue;
        out.Indent(depth);
        out << "    ";
        if (const char16_t* name = NameOf(*a)) out.OneLine(name);
        out << ": ";
        if (const char16_t* value = ValueOf(*a)) out.OneLine(value);
        if (const char16_t* type = TypeOf(*a)) {
          out << " (";
          out.OneLine(type);
          out << ')';
        }
        out << '\n';
      }
    }
    Entries<VEKXmlComponent> children = ChildrenOf(c);
    const std::vector<size_t>* modelChildren = model != kNone ? &ids->components[model].children : nullptr;
    const bool paired = modelChildren && modelChildren->size() == static_cast<size_t>(children.count);
    for (int i = children.count; i-- > 0;) {
      const size_t childModel = paired ? (*modelChildren)[static_cast<size_t>(i)] : kNone;
      if (children.items[i]) stack.push_back({children.items[i], depth + 1, childModel});
    }
    out.EndEntry();
  }
}

// The fields of one component and the opening of its children's array.
void OpenComponentJson(const VEKXmlComponent& c, JsonWriter& json) {
  auto text = [&](const char* key, const char16_t* value) {
    json.Key(key);
    json.StringOrNull(value);
  };
  json.BeginObject();
  text("partNumber", PartNumberOf(c));
  json.Key("position");
  if (const double* p = PositionOf(c)) {
    json.NumberArray(p, 12);
  } else {
    json.Null();
  }
  json.Key("document");
  if (const VEKXmlDocument* d = DocumentOf(c)) {
    json.BeginObject();
    text("storageName", StorageNameOf(*d));
    json.Key("attributes");
    json.BeginArray();
    Entries<VEKXmlAttribute> attributes = AttributesOf(*d);
    for (int i = 0; i < attributes.count; ++i) {
      const VEKXmlAttribute* a = attributes.items[i];
      if (!a) continue;
      json.BeginObject();
      text("name", NameOf(*a));
      text("value", ValueOf(*a));
      text("type", TypeOf(*a));
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("children");
  json.BeginArray();
}

void PrintJson(const VEKXmlComponent& root, std::ostream& out) {
  JsonWriter json(out);
  struct Frame {
    Entries<VEKXmlComponent> children;
    int next = 0;
  };
  OpenComponentJson(root, json);
  std::vector<Frame> stack{{ChildrenOf(root), 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    while (top.next < top.children.count && !top.children.items[top.next]) ++top.next;
    if (top.next < top.children.count) {
      const VEKXmlComponent& child = *top.children.items[top.next++];
      OpenComponentJson(child, json);
      stack.push_back({ChildrenOf(child), 0});  // top is not used after this
      continue;
    }
    json.EndArray();
    json.EndObject();
    stack.pop_back();
  }
  json.Finish();
}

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
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One box per component, labelled with its part number and the file name of
// its document; an edge from each assembly to its instances.
void PrintDot(const VEKXmlComponent& root, std::ostream& out) {
  out << "digraph ebom {\n  rankdir=LR;\n  node [shape=box, fontname=\"Helvetica\"];\n";
  std::vector<std::pair<const VEKXmlComponent*, long>> stack{{&root, -1}};
  std::string scratch;
  long next = 0;
  while (!stack.empty()) {
    auto [component, parent] = stack.back();
    stack.pop_back();
    long id = next++;
    const std::string* part = Utf8Of(PartNumberOf(*component), scratch);
    std::string label = part ? *part : std::string("(no part number)");
    if (const VEKXmlDocument* document = DocumentOf(*component)) {
      if (const std::string* storage = Utf8Of(StorageNameOf(*document), scratch)) label += "\n" + FileName(*storage);
    }
    out << "  n" << id << " [label=" << DotQuoted(label) << "];\n";
    if (parent >= 0) out << "  n" << parent << " -> n" << id << ";\n";
    Entries<VEKXmlComponent> children = ChildrenOf(*component);
    for (int i = children.count; i-- > 0;) {
      if (children.items[i]) stack.push_back({children.items[i], id});
    }
  }
  out << "}\n";
}

// Holds one reference to the shared server for the time of the command.
struct ServerReference {
  VEKXmlServer* server = VEKXmlServer::GetCurrentServer();
  ~ServerReference() {
    if (server) server->Release();
  }
};

// Makes the input readable twice through its descriptor: a pipe's bytes are
// first kept in memory, in a memory file put in the pipe's place.
void MakeRereadable(const ReadingInput& input) {
  if (::lseek(input.Descriptor(), 0, SEEK_CUR) >= 0) return;
  const std::string bytes = ReadToEnd(input.Descriptor(), input.Name());
  const int memory = ::memfd_create("ebom-show", MFD_CLOEXEC);
  bool kept = memory >= 0;
  for (size_t done = 0; kept && done < bytes.size();) {
    const ssize_t wrote = ::write(memory, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    kept = wrote > 0;
    if (kept) done += static_cast<size_t>(wrote);
  }
  kept = kept && ::lseek(memory, 0, SEEK_SET) == 0 && ::dup2(memory, input.Descriptor()) >= 0;
  if (memory >= 0) ::close(memory);
  if (!kept) throw ToolError(input.Name() + ": cannot keep the input to read it: " + std::strerror(errno));
}

// A second reading of the same input into a snapshot, for the identifiers that the
// client tree does not carry, made on a thread of its own while the server
// reads: through a descriptor of its own, so that the two readings do not
// share a file offset.
std::future<ModelSnapshot> ReadIdentifiers(const ReadingInput& input) {
  MakeRereadable(input);
  const std::string again = "/proc/self/fd/" + std::to_string(input.Descriptor());
  return std::async(std::launch::async, [again] {
    return ModelSnapshot::Read(again, false);
  });
}

}  // namespace

void TreeShow::Run(const std::string& file, const std::string& format, std::ostream& out) {
  ReadingInput input(file);
  // The text tree names identifiers from a second reading into a snapshot.
  std::optional<std::future<ModelSnapshot>> ids;
  if (format == "text") ids = ReadIdentifiers(input);
  ServerReference holder;
  if (!holder.server) throw ToolError("cannot create the XML server");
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
      return;
    }
    ThrowLoadFailure(input.Name(), holder.server->GetLoadDiagnostic(), "0.2");
  }
  RequireEbomRoot(input.Name(), holder.server->GetLoadDiagnostic());
  PrintValidateHint(input.Name(), std::cerr);
  VEKXmlComponent* root = nullptr;
  if (FAILED(holder.server->GetRootComponent(root)) || !root) {
    throw ToolError(file + ": no product structure to show (the file has no \"Root\" element)");
  }
  std::optional<ModelSnapshot> snapshot;
  if (format == "text") {
    PhaseProgress waiting(input.Name(), "reading the identifiers", "read the identifiers");
    snapshot = ids->get();
  }
  PrintedOutput printed(out);
  {
    PhaseProgress printing(input.Name(), "printing", "printed");
    if (format == "json") {
      PrintJson(*root, printed.Stream());
    } else if (format == "dot") {
      PrintDot(*root, printed.Stream());
    } else {
      PrintText(*root, &*snapshot, printed.Stream());
    }
  }
  printed.Summary(std::string(format == "dot" ? "the graph" : "the client tree") + " of " + input.Name());
}

}  // namespace ebomkit
