/*
 * Finds where a reference occurs in an expanded product tree and prints the result as text or
 * JSON. Run loads the snapshot, builds the tree over it and passes both stages through one
 * WhereUsedPlaces value: FindWhereUsed fills it and one of the two writers prints it. The search
 * works twice over the same data, once per instance for the paths and once per component for the
 * parent counts. An unknown reference ends in a ToolError that offers similar identifiers.
 */
#include "ebomkit/WhereUsed.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ReadingInput.h"

#include <unordered_map>

#include "ebomkit/JsonWriter.h"
#include "ebomkit/NearestWords.h"
#include "ebomkit/LevelPath.h"
#include "ebomkit/ToolError.h"
#include "printing/TextEscape.h"

namespace ebomkit {

std::optional<WhereUsedPlaces> FindWhereUsed(const ProductTree& tree, const std::string& reference) {
  const ModelSnapshot& s = tree.Snapshot();
  std::optional<size_t> target;
  for (size_t r = 0; r < s.references.size() && !target; ++r) {
    if (s.references[r].id == reference) target = r;
  }
  // An empty optional means the reference is unknown; a known one that is used nowhere gives a
  // result with empty lists and a total of 0.
  if (!target) return std::nullopt;
  WhereUsedPlaces places;
  places.reference = reference;
  places.name = s.references[*target].name;
  if (!s.root) return places;

  // The paths: the expanded tree depth first, the path grown and cut back
  // as the walk goes down and up.
  LevelPath path('/');
  // The root is pushed but not compared with the target, so it gets no path of its own. This
  // agrees with the parent counts below, which look only at children.
  path.Push(s.components[*s.root].id);
  std::vector<std::pair<size_t, size_t>> stack{{*s.root, 0}};  // component, next child
  while (!stack.empty()) {
    // Both names refer into the stack's top entry, so they must not be used after the push_back
    // below, which may move the entries. That is why next is advanced before it.
    auto& [c, next] = stack.back();
    const std::vector<size_t>& children = s.components[c].children;
    if (next == children.size()) {
      stack.pop_back();
      path.Pop();
      continue;
    }
    size_t child = children[next++];
    path.Push(s.components[child].id);
    if (s.components[child].reference == target) places.paths.push_back(path.Text());
    stack.push_back({child, 0});
  }

  // The parents: each component in the tree with instances of the reference
  // directly below it, gathered per parent reference.
  std::unordered_map<std::string, size_t> at;
  // Each component is visited once and its count scaled by its occurrences: with 2 matching
  // children and 3 occurrences it adds 6.
  for (size_t c = 0; c < s.components.size(); ++c) {
    if (tree.Occurrences(c) == 0) continue;
    Count direct = 0;
    for (size_t child : s.components[c].children) direct += s.components[child].reference == target ? 1 : 0;
    if (direct == 0) continue;
    std::string parent = tree.ReferenceIdOf(c);
    // Components sharing a parent reference fall into one entry. The map holds an index, not a
    // pointer, because places.parents may reallocate as it grows.
    auto [found, added] = at.emplace(parent, places.parents.size());
    if (added) {
      const std::optional<size_t>& r = s.components[c].reference;
      places.parents.push_back({parent, r ? s.references[*r].name : std::string(), direct, 0});
    }
    WhereUsedParent& p = places.parents[found->second];
    Count here = SaturatingMultiply(direct, tree.Occurrences(c));
    p.instances = SaturatingAdd(p.instances, here);
    places.total = SaturatingAdd(places.total, here);
  }
  return places;
}

// Paths appear in depth-first order, parents in the order their first matching component has in
// the snapshot.
void WriteWhereUsedText(const WhereUsedPlaces& places, std::ostream& out) {
  out << "Reference " << OneLine(places.reference) << " " << QuotedText(places.name) << "\n";
  out << "Instances (" << places.paths.size() << "):\n";
  for (const std::string& path : places.paths) out << "  " << OneLine(path) << "\n";
  out << "Parents (" << places.parents.size() << "):\n";
  for (const WhereUsedParent& p : places.parents) {
    out << "  " << OneLine(p.reference) << " " << QuotedText(p.name) << ": " << p.quantity << " in each, "
        << p.instances << " in all\n";
  }
  out << "Total: " << places.total << "\n";
}

void WriteWhereUsedJson(const WhereUsedPlaces& places, std::ostream& out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Field("reference", places.reference);
  json.Field("name", places.name);
  json.Key("total");
  json.Integer(JsonCount(places.total));
  json.Key("paths");
  json.BeginArray();
  for (const std::string& path : places.paths) json.String(path);
  json.EndArray();
  json.Key("parents");
  json.BeginArray();
  for (const WhereUsedParent& p : places.parents) {
    json.BeginObject();
    json.Field("reference", p.reference);
    json.Field("name", p.name);
    json.Key("quantity");
    json.Integer(JsonCount(p.quantity));
    json.Key("instances");
    json.Integer(JsonCount(p.instances));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
}

void WhereUsed::Run(const std::string& file, const std::string& reference, const std::string& format,
                    std::ostream& out) {
  ModelSnapshot snapshot = ModelSnapshot::Read(file);
  ProductTree tree(snapshot, file);
  // Must precede the search, whose path walk takes a step for each instance: ten levels of two
  // shared children each already give 1024 at the bottom.
  tree.CheckExpansion(file);
  std::optional<WhereUsedPlaces> places = FindWhereUsed(tree, reference);
  if (!places) {
    std::vector<std::string> identifiers;
    identifiers.reserve(snapshot.references.size());
    for (const ModelReference& r : snapshot.references) identifiers.push_back(r.id);
    const std::vector<std::string> nearest = NearestWords(reference, identifiers, 3);
    std::string hint;
    // Testing i == 0 first keeps a single suggestion free of " or "; three read "; did you mean A,
    // B or C?".
    for (size_t i = 0; i < nearest.size(); ++i) {
      hint += (i == 0 ? "; did you mean " : i + 1 == nearest.size() ? " or " : ", ") + nearest[i];
    }
    throw ToolError(file + ": no reference \"" + reference + "\"" + hint + (hint.empty() ? "" : "?"));
  }
  PrintedOutput printed(out);
  // Any format other than "json" gives text.
  if (format == "json") {
    WriteWhereUsedJson(*places, printed.Stream());
  } else {
    WriteWhereUsedText(*places, printed.Stream());
  }
  printed.Summary("where " + reference + " is used in " + ShownPath(file));
}

}  // namespace ebomkit
