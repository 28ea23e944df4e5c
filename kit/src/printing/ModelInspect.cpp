/*
 * Prints one model, read from a file into a snapshot, as indented text or as a single JSON object.
 * Run loads the snapshot, chooses the printer and, when loading fails because the input is a data
 * file, hands the work to DataFileView instead. Both printers only read the snapshot. Objects in
 * it refer to each other by position in its lists: the text printer follows those positions to
 * show identifiers, while the JSON printer writes them as numbers, so the order of each list is
 * part of the output.
 */
#include "ebomkit/ModelInspect.h"
#include "ebomkit/Progress.h"

#include <iostream>
#include <optional>
#include <vector>

#include "checking/ValidateHint.h"
#include "ebomkit/JsonWriter.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ReadingInput.h"
#include "printing/ModelJson.h"
#include "printing/TextOutput.h"
#include "reading/DataFileView.h"

namespace ebomkit {
namespace {

// Writes the twelve numbers in groups of three: a bar goes before indices 3, 6 and 9 and a plain
// space before the others, giving the shape [a b c | d e f | g h i | j k l].
void PositionText(const std::array<double, 12>& p, TextOutput& out) {
  out << '[';
  for (size_t i = 0; i < 12; ++i) {
    if (i > 0) out << ((i % 3 == 0) ? " | " : " ");
    out.Number(p[i]);
  }
  out << ']';
}

// Each field is quoted, so an empty one still shows as "" and a space inside a value cannot be
// taken for the start of the next field.
void LinkText(const ebom::ObjectLink& l, TextOutput& out) {
  out << "Id=";
  out.Quoted(l.id);
  out << " SourceId=";
  out.Quoted(l.sourceId);
  out << " RelativeId=";
  out.Quoted(l.relativeId);
  out << " Type=";
  out.Quoted(l.type);
}

// The value is quoted, which keeps empty values and trailing spaces visible; name and type are
// only escaped to stay on the line. The indent is written as given.
void PrintAttributes(const std::vector<ebom::Attribute>& attributes, std::string_view indent, TextOutput& out) {
  for (const ebom::Attribute& a : attributes) {
    out << indent << "Attribute ";
    out.OneLine(a.name);
    out << " = ";
    out.Quoted(a.value);
    out << " (";
    out.OneLine(a.type);
    out << ")\n";
  }
}

// Writes the position and then the identifier, as in "#3 ID", the same form that heads a
// document's own entry, so a link can be looked up by its number. The index is not checked and
// must lie within s.documents.
void DocumentRef(const ModelSnapshot& s, size_t i, TextOutput& out) {
  out << '#' << i << ' ';
  out.OneLine(s.documents[i].id);
}

// The component tree from the root, depth first. A component reached a second
// time (shared by several parents, or its own ancestor in a damaged file) is
// named but not expanded again, so the output stays as large as the model.
void PrintTree(const ModelSnapshot& s, TextOutput& out) {
  if (!s.root) {
    out << "  (no root)\n";
    return;
  }
  // Indexed by position in s.components, so two components with equal identifiers are still told
  // apart.
  std::vector<bool> shown(s.components.size(), false);
  // An explicit stack instead of recursion, so a deeply nested product does not use up the call
  // stack. The root starts at depth 1 to sit indented under the "Components:" heading.
  std::vector<std::pair<size_t, size_t>> stack{{*s.root, 1}};
  while (!stack.empty()) {
    auto [i, depth] = stack.back();
    stack.pop_back();
    const ModelComponent& c = s.components[i];
    out.Indent(depth);
    out.OneLine(c.id);
    out << ' ';
    out.Quoted(c.name);
    // Tested after the identifier and name are written, so a repeat is still named. A component
    // that lists itself as a child prints once in full, once as "(shown above)", and the walk
    // ends.
    if (shown[i]) {
      out << " (shown above)\n";
      // The continue skips the EndEntry at the bottom of the loop, so this path needs its own.
      out.EndEntry();
      continue;
    }
    shown[i] = true;
    out << " -> ";
    if (c.reference) {
      out.OneLine(s.references[*c.reference].id);
    } else {
      out << "(no reference)";
    }
    out << ' ';
    PositionText(c.position, out);
    out << '\n';
    // Pushed in reverse because the stack returns the last one first: for children 4 and 7, 7 goes
    // in before 4, and 4 with its whole subtree is printed before 7.
    for (auto child = c.children.rbegin(); child != c.children.rend(); ++child) stack.push_back({*child, depth + 1});
    out.EndEntry();
  }
}

void PrintText(const ModelSnapshot& s, std::ostream& stream) {
  // Its destructor flushes, so all the text has reached the stream by the time this function
  // returns.
  TextOutput out(stream);
  out << "Documents: " << s.documents.size() << '\n';
  for (size_t i = 0; i < s.documents.size(); ++i) {
    const ModelDocument& d = s.documents[i];
    out << "  ";
    DocumentRef(s, i, out);
    out << "\n    Name ";
    out.Quoted(d.name);
    out << "  Type ";
    out.Quoted(d.type);
    out << "  SourceUuid ";
    out.Quoted(d.sourceUuid);
    // The parentheses are needed: << binds tighter than ?:.
    out << (d.exposition ? "  holds the Exposition" : "") << "\n    FilePath ";
    out.Quoted(d.path);
    out << '\n';
    for (size_t target : d.pointsTo) {
      out << "    PointsTo ";
      DocumentRef(s, target, out);
      out << '\n';
    }
    // Tests whether a position is present, not its value; position 0 is a valid document.
    if (d.issuedFrom) {
      out << "    IssuedFrom ";
      DocumentRef(s, *d.issuedFrom, out);
      out << '\n';
    }
    PrintAttributes(d.attributes, "    ", out);
    out.EndEntry();
  }
  out << "References: " << s.references.size() << '\n';
  for (size_t i = 0; i < s.references.size(); ++i) {
    const ModelReference& r = s.references[i];
    out << "  #" << i << ' ';
    out.OneLine(r.id);
    out << ' ';
    out.Quoted(r.name);
    out << '\n';
    for (const ModelRep& rep : r.reps) {
      out << "    Rep ";
      out.OneLine(rep.identifier);
      out << ' ';
      out.Quoted(rep.name);
      if (rep.shape) {
        out << " Shape ";
        out.OneLine(rep.shape->id);
        out << " (";
        out.OneLine(rep.shape->type);
        out << ')';
      }
      out << '\n';
    }
    PrintAttributes(r.attributes, "    ", out);
    out.EndEntry();
  }
  out << "Components: " << s.components.size() << '\n';
  // The count above covers the whole list, but the tree shows only what the root reaches, and a
  // shared component takes several lines, so the two need not agree.
  PrintTree(s, out);
  out << "Technological objects: " << s.appObjects.size() << '\n';
  for (size_t i = 0; i < s.appObjects.size(); ++i) {
    const ebom::TechObject& o = s.appObjects[i];
    out << "  #" << i << ' ';
    out.OneLine(o.id);
    out << ' ';
    out.Quoted(o.name);
    out << " application ";
    out.Quoted(o.application);
    out << '\n';
    if (o.owner) {
      out << "    Owner ";
      LinkText(*o.owner, out);
      out << '\n';
    }
    for (const ebom::Data& d : o.data) {
      out << "    Data ";
      out.OneLine(d.application);
      out << " = ";
      out.Quoted(d.data);
      out << '\n';
    }
    PrintAttributes(o.attributes, "    ", out);
    // The three parts of a link are independent of each other; each gets a line only when present.
    for (const ebom::PtdLink& l : o.ptdLinks) {
      out << "    PtdLink ";
      out.Quoted(l.name);
      out << '\n';
      if (l.docLink) {
        out << "      DocLink ";
        LinkText(*l.docLink, out);
        out << '\n';
      }
      if (l.pointedObject) {
        out << "      PointedObject ";
        out.Quoted(*l.pointedObject);
        out << '\n';
      }
      if (l.data) {
        out << "      Data ";
        out.OneLine(l.data->application);
        out << " = ";
        out.Quoted(l.data->data);
        out << '\n';
      }
    }
    out.EndEntry();
  }
}

// Writes the key even without a link, with null as its value, so the key is present in either
// case.
void WriteLink(const char* key, const std::optional<ebom::ObjectLink>& link, JsonWriter& json) {
  json.Key(key);
  if (!link) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Field("id", link->id);
  json.Field("sourceId", link->sourceId);
  json.Field("relativeId", link->relativeId);
  json.Field("type", link->type);
  json.EndObject();
}

// Writes no key, because it serves both as an array element and as the value after a "data" key.
void WriteData(const ebom::Data& d, JsonWriter& json) {
  json.BeginObject();
  json.Field("application", d.application);
  json.Field("data", d.data);
  json.EndObject();
}

// Null stands for no position, since 0 already means the first entry. The caller writes the key
// first.
void WriteIndex(const std::optional<size_t>& i, JsonWriter& json) {
  if (i) {
    json.Integer(static_cast<long long>(*i));
  } else {
    json.Null();
  }
}

// Flat lists; links between objects are positions in the lists.
void PrintJson(const ModelSnapshot& s, std::ostream& out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Key("documents");
  json.BeginArray();
  for (const ModelDocument& d : s.documents) {
    json.BeginObject();
    json.Field("identifier", d.id);
    json.Field("name", d.name);
    json.Field("filePath", d.path);
    json.Field("type", d.type);
    json.Field("sourceUuid", d.sourceUuid);
    json.Key("exposition");
    json.Bool(d.exposition);
    json.Key("pointsTo");
    json.BeginArray();
    for (size_t t : d.pointsTo) json.Integer(static_cast<long long>(t));
    json.EndArray();
    json.Key("issuedFrom");
    WriteIndex(d.issuedFrom, json);
    // Writes its own "attributes" key, so none comes before it here.
    WriteAttributesJson(d.attributes, json);
    json.EndObject();
  }
  json.EndArray();

  json.Key("references");
  json.BeginArray();
  for (const ModelReference& r : s.references) {
    json.BeginObject();
    json.Field("identifier", r.id);
    json.Field("name", r.name);
    json.Key("reps");
    json.BeginArray();
    for (const ModelRep& rep : r.reps) {
      json.BeginObject();
      json.Field("identifier", rep.identifier);
      json.Field("name", rep.name);
      json.Key("shape");
      if (rep.shape) {
        json.BeginObject();
        json.Field("id", rep.shape->id);
        json.Field("type", rep.shape->type);
        json.EndObject();
      } else {
        json.Null();
      }
      json.EndObject();
    }
    json.EndArray();
    WriteAttributesJson(r.attributes, json);
    json.EndObject();
  }
  json.EndArray();

  json.Key("components");
  json.BeginArray();
  // Goes through the list rather than the tree: components the root does not reach are included,
  // and a cycle among children cannot make it loop. Skipping or reordering entries would make
  // "children" and "root" point at the wrong ones.
  for (const ModelComponent& c : s.components) {
    json.BeginObject();
    json.Field("identifier", c.id);
    json.Field("name", c.name);
    json.Key("reference");
    WriteIndex(c.reference, json);
    json.Key("position");
    json.NumberArray(c.position.data(), c.position.size());
    json.Key("children");
    json.BeginArray();
    for (size_t child : c.children) json.Integer(static_cast<long long>(child));
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Key("root");
  WriteIndex(s.root, json);

  json.Key("techObjects");
  json.BeginArray();
  for (const ebom::TechObject& o : s.appObjects) {
    json.BeginObject();
    json.Field("identifier", o.id);
    json.Field("name", o.name);
    json.Field("application", o.application);
    WriteLink("owner", o.owner, json);
    json.Key("data");
    json.BeginArray();
    for (const ebom::Data& d : o.data) WriteData(d, json);
    json.EndArray();
    WriteAttributesJson(o.attributes, json);
    json.Key("ptdLinks");
    json.BeginArray();
    for (const ebom::PtdLink& l : o.ptdLinks) {
      json.BeginObject();
      json.Field("name", l.name);
      json.Key("pointedObject");
      // Passes the address of the string held in the optional, or a null pointer when there is
      // none.
      json.StringOrNull(l.pointedObject ? &*l.pointedObject : nullptr);
      json.Key("data");
      if (l.data) {
        WriteData(*l.data, json);
      } else {
        json.Null();
      }
      WriteLink("docLink", l.docLink, json);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
}

}  // namespace

// A LoadFailure that does not come from a data file is rethrown unchanged to the caller.
void ModelInspect::Run(const std::string& file, bool json, std::ostream& out) {
  ReadingInput input(file);
  // Declared outside the try block so that it outlives it. It is filled on every path that reaches
  // the printing below, because the catch block either throws or returns.
  std::optional<ModelSnapshot> snapshot;
  try {
    snapshot = ModelSnapshot::Load(input);
  } catch (const LoadFailure& e) {
    // A data file has documents and their properties, and no model to load.
    if (!DataFileView::IsDataFile(e.Diagnostic())) throw;
    DataFileContent content = DataFileView::ReadDescriptor(input.Descriptor(), input.Name());
    if (json) {
      // Data file output goes straight to out, without the validation hint, progress or summary of
      // the model path.
      DataFileView::PrintJson(content, out);
    } else {
      DataFileView::PrintText(content, out);
    }
    return;
  }
  // Goes to the error stream to stay out of the text or JSON written to out.
  PrintValidateHint(input.Name(), std::cerr);
  PrintedOutput printed(out);
  {
    PhaseProgress printing(input.Name(), "printing", "printed");
    if (json) {
      PrintJson(*snapshot, printed.Stream());
    } else {
      PrintText(*snapshot, printed.Stream());
    }
  }
  // Comes after the inner block, when the printer has handed over its last text and the progress
  // object is gone; an exception while printing skips it.
  printed.Summary("the model of " + input.Name());
}

}  // namespace ebomkit
