/*
 * Builds bills of materials from a product tree, compares and sums them, and writes rows or
 * changes as text, CSV or JSON. A tree first becomes a flat list of BomRow; the writers,
 * CompareBomRows and SumBoms work on such lists alone and need neither tree nor snapshot. The
 * entry points near the end load the files, build the rows and choose the writer. The file field
 * ties single and batch runs together: batch runs set it on their entries, SumBoms clears it, and
 * the writers add a file column once they see an entry where it is not empty.
 */
#include "ebomkit/BillOfMaterials.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ReadingInput.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "checking/ValidateHint.h"
#include "ebomkit/JsonWriter.h"
#include "ebomkit/FileBatch.h"
#include "ebomkit/LevelPath.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ToolError.h"
#include "printing/ModelJson.h"
#include "printing/TextTable.h"

namespace ebomkit {
namespace {

// Whether a component is a BOM item: it has a reference and is no coordinate
// system.
bool IsItem(const ProductTree& tree, size_t c) {
  return tree.Snapshot().components[c].reference && !tree.IsCoordinateSystem(c);
}

// Makes the row of one reference; item, parent and level are left to the caller, who knows the
// row's place in the list. Without details only the quantity, the kind and referenceIndex are
// filled, which saves copying texts and attributes.
BomRow RowOf(const ProductTree& tree, size_t reference, Count quantity, bool details) {
  const ModelSnapshot& s = tree.Snapshot();
  const ModelReference& r = s.references[reference];
  BomRow row;
  row.quantity = quantity;
  row.assembly = tree.IsAssembly(reference);
  row.referenceIndex = reference;
  if (!details) return row;
  row.reference = r.id;
  row.name = r.name;
  row.document = s.DocumentPathOf(r);
  row.attributes = r.attributes;
  return row;
}

// The identifier given as parent to rows listed under the product itself; empty when there is no
// root or the root has no reference.
std::string TopReference(const ModelSnapshot& s) {
  if (!s.root || !s.components[*s.root].reference) return std::string();
  return s.references[*s.components[*s.root].reference].id;
}

// Adds up per reference over all components, so a reference used under several parents gets one
// row: components of A with 2 and 3 occurrences give one row of 5. Rows follow the snapshot's
// order of references, not the order of use.
std::vector<BomRow> SummaryRows(const ProductTree& tree, bool partsOnly, bool details) {
  const ModelSnapshot& s = tree.Snapshot();
  std::vector<Count> perReference(s.references.size(), 0);
  for (size_t c = 0; c < s.components.size(); ++c) {
    if (s.root && c == *s.root) continue;  // the product itself is not one of its parts
    if (!IsItem(tree, c)) continue;
    Count& q = perReference[*s.components[c].reference];
    // The sum sticks at the maximum rather than wrapping round to a small number.
    q = SaturatingAdd(q, tree.Occurrences(c));
  }
  std::vector<BomRow> rows;
  std::string top = TopReference(s);
  for (size_t r = 0; r < s.references.size(); ++r) {
    // Zero means that no counted component uses the reference. Skipping before the push keeps the
    // item numbers free of gaps, also when only parts are listed.
    if (perReference[r] == 0 || (partsOnly && tree.IsAssembly(r))) continue;
    rows.push_back(RowOf(tree, r, perReference[r], details));
    // Taken after the push, so that numbering starts at 1.
    rows.back().item = std::to_string(rows.size());
    rows.back().parent = top;
  }
  return rows;
}

// The item instances directly below component c, grouped by reference in the
// order of first use: (reference, its first component, quantity).
struct Group {
  size_t reference;
  // Stands for the whole group: IndentedRows takes the rows below from this component alone.
  size_t first;
  Count quantity;
};

// Children of references A, B, A give (A, the first A, 2) and (B, its B, 1). The order comes from
// the vector; the map only finds a group again, so its own order does not matter.
std::vector<Group> GroupChildren(const ProductTree& tree, size_t c) {
  const ModelSnapshot& s = tree.Snapshot();
  std::vector<Group> groups;
  std::unordered_map<size_t, size_t> at;  // reference -> position in groups
  for (size_t child : s.components[c].children) {
    if (!IsItem(tree, child)) continue;
    size_t r = *s.components[child].reference;
    // emplace leaves an existing entry alone, so groups.size() counts only for a new reference,
    // where it is the position the push below fills.
    auto [found, added] = at.emplace(r, groups.size());
    if (added) {
      groups.push_back({r, child, 1});
    } else {
      groups[found->second].quantity = SaturatingAdd(groups[found->second].quantity, 1);
    }
  }
  return groups;
}

// Stops at the direct children of the product, so the quantities are those of one product and no
// level is set.
std::vector<BomRow> TopRows(const ProductTree& tree, bool details) {
  const ModelSnapshot& s = tree.Snapshot();
  std::vector<BomRow> rows;
  if (!s.root) return rows;
  std::string top = TopReference(s);
  for (const Group& g : GroupChildren(tree, *s.root)) {
    rows.push_back(RowOf(tree, g.reference, g.quantity, details));
    rows.back().item = std::to_string(rows.size());
    rows.back().parent = top;
  }
  return rows;
}

// Depth first from the top product, without recursion, each row before the
// rows below it. The item number is grown and cut back as the walk goes down
// and up, so that a product nested a million levels deep costs no more than
// a wide one of as many rows.
std::vector<BomRow> IndentedRows(const ProductTree& tree, bool details) {
  const ModelSnapshot& s = tree.Snapshot();
  std::vector<BomRow> rows;
  if (!s.root) return rows;
  const std::string top = TopReference(s);
  // The rows below one parent row (the top product for the first frame),
  // and the parent's reference identifier.
  struct Frame {
    std::vector<Group> groups;
    size_t next;
    // Points into the snapshot or at top, both of which outlive the stack.
    const std::string* parent;
  };
  std::vector<Frame> stack;
  stack.push_back({GroupChildren(tree, *s.root), 0, &top});
  LevelPath item('.');  // one level per frame below the first
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.groups.size()) {
      stack.pop_back();
      // Takes off the level pushed for this frame's parent row. The first frame has none; the path
      // is then empty and Pop does nothing.
      item.Pop();
      continue;
    }
    // A copy, since the push at the end may move the frames in memory and leave f dangling.
    const Group g = f.groups[f.next++];
    // f.next has already moved on, so the first group is number 1: the second group below item 3
    // gets "3.2".
    item.Push(std::to_string(f.next));
    // The quantity is the one below a single parent, not multiplied up: two of A holding three of
    // B each give B the quantity 3, not 6.
    rows.push_back(RowOf(tree, g.reference, g.quantity, details));
    BomRow& row = rows.back();
    row.item = item.Text();
    // The stack holds one frame for the product's own children, so those rows are level 1. It has
    // to be read before the child frame is pushed.
    row.level = static_cast<int>(stack.size());
    row.parent = *f.parent;
    // f is not used after this.
    stack.push_back({GroupChildren(tree, g.first), 0, &s.references[g.reference].id});
  }
  return rows;
}

// The first value of an attribute name on a row.
const ebom::Attribute* FindAttribute(const BomRow& row, const std::string& name) {
  for (const ebom::Attribute& a : row.attributes) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

const char* KindName(bool assembly) { return assembly ? "assembly" : "part"; }

}  // namespace

// Names match exactly, case included; anything else gives nullopt, and what to do about it is left
// to the caller.
std::optional<BomKind> BomKindFromName(const std::string& name) {
  if (name == "summary") return BomKind::kSummary;
  if (name == "parts") return BomKind::kParts;
  if (name == "indented") return BomKind::kIndented;
  if (name == "top") return BomKind::kTop;
  return std::nullopt;
}

std::vector<BomRow> BomRows(const ProductTree& tree, BomKind kind, bool details) {
  switch (kind) {
    case BomKind::kSummary:
      return SummaryRows(tree, false, details);
    case BomKind::kParts:
      return SummaryRows(tree, true, details);
    case BomKind::kIndented:
      return IndentedRows(tree, details);
    case BomKind::kTop:
      return TopRows(tree, details);
  }
  // Reached only by a value outside the enumerators handled above.
  return {};
}

namespace {

// A plain decimal number in full: an optional sign, digits, an optional
// fraction and exponent ("-40", "+1.5", "2e-3"). A spreadsheet reads it as
// that number and runs nothing.
bool IsPlainNumber(const std::string& text) {
  size_t i = 0;
  // Moves i past a run of digits and tells whether there was at least one, so that a bare sign,
  // "1." and "2e" are all refused.
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  // Anything left over refuses the text: "-2+3" stops at the second sign, with i at 2 of 4.
  return i == text.size();
}

// Whether a spreadsheet would take the text as a formula: it begins with
// one of the characters that start one (tab and CR too, which some strip
// before looking) and is not a plain number.
bool RunsAsFormula(const std::string& text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      // Keeps "-40" a number in the sheet, while "-2+3" counts as a formula. A text that begins
      // with =, @, tab or CR is never a plain number, so it always counts.
      return !IsPlainNumber(text);
    default:
      return false;
  }
}

}  // namespace

// Quotes the text only when it must. For a formula an apostrophe goes inside the quotation marks,
// before the text, so that it is taken as text: =A1 becomes "'=A1". A quotation mark within is
// doubled: 5" pipe becomes "5"" pipe".
std::string CsvField(const std::string& text) {
  const bool formula = RunsAsFormula(text);
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = formula ? "\"'" : "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

namespace {

// The attribute names of the rows, in order of first appearance: one column each.
std::vector<std::string> AttributeColumns(const std::vector<BomRow>& rows) {
  std::vector<std::string> names;
  std::unordered_set<std::string> known;
  for (const BomRow& row : rows) {
    for (const ebom::Attribute& a : row.attributes) {
      // insert tells whether the name is new, so a name repeated on one row or across rows still
      // gives a single column.
      if (known.insert(a.name).second) names.push_back(a.name);
    }
  }
  return names;
}

// std::to_string brings its own minus sign, so only the plus has to be added; zero stays bare.
std::string SignedDelta(long long delta) { return (delta > 0 ? "+" : "") + std::to_string(delta); }

// Whether the entries are of several files, so that each names its own.
template <class Entry>
bool OfSeveralFiles(const std::vector<Entry>& entries) {
  // One entry with a file is enough. An empty list gives false, so a header written for it has no
  // file column.
  return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return !e.file.empty(); });
}

}  // namespace

// Header, alignment flags and cells are built side by side; a fixed column added to one has to be
// added to the others at the same place.
void WriteBomText(const std::vector<BomRow>& rows, BomKind kind, std::ostream& out) {
  const std::vector<std::string> names = AttributeColumns(rows);
  const bool indented = kind == BomKind::kIndented;
  const bool files = OfSeveralFiles(rows);
  std::vector<std::string> header;
  std::vector<bool> right;
  if (files) header = {"File"};
  if (indented) header.insert(header.end(), {"Level", "Item", "Parent"});
  if (!indented) header.push_back("Item");
  right.assign(header.size(), false);
  // The Level column, which moves from place 0 to place 1 when File stands before it.
  if (indented) right[files ? 1 : 0] = true;
  for (const char* h : {"Quantity", "Kind", "Reference", "Name", "Document"}) {
    header.push_back(h);
    right.push_back(header.back() == "Quantity");
  }
  header.insert(header.end(), names.begin(), names.end());
  TextTable table(header, right);
  for (const BomRow& row : rows) {
    std::vector<std::string> cells;
    if (files) cells = {row.file};
    if (indented) cells.insert(cells.end(), {std::to_string(row.level), row.item, row.parent});
    if (!indented) cells.push_back(row.item);
    cells.insert(cells.end(), {std::to_string(row.quantity), KindName(row.assembly), row.reference, row.name,
                               row.document});
    for (const std::string& n : names) {
      const ebom::Attribute* a = FindAttribute(row, n);
      // A row without the attribute still needs its cell, or the values after it would slide under
      // the wrong names.
      cells.push_back(a ? a->value : std::string());
    }
    table.Add(std::move(cells));
  }
  table.Write(out);
}

// Has the columns of the text table, but its header is spelled out by hand and must be kept in
// step with the fields below. Attribute names come from the rows and so pass through CsvField just
// like the values.
void WriteBomCsv(const std::vector<BomRow>& rows, BomKind kind, std::ostream& out) {
  const std::vector<std::string> names = AttributeColumns(rows);
  bool indented = kind == BomKind::kIndented;
  const bool files = OfSeveralFiles(rows);
  out << (files ? "File," : "") << (indented ? "Level,Item,Parent," : "Item,") << "Quantity,Kind,Reference,Name,Document";
  for (const std::string& n : names) out << "," << CsvField(n);
  out << "\r\n";
  for (const BomRow& row : rows) {
    if (files) out << CsvField(row.file) << ",";
    if (indented) out << row.level << ",";
    out << CsvField(row.item) << ",";
    if (indented) out << CsvField(row.parent) << ",";
    out << row.quantity << "," << KindName(row.assembly) << "," << CsvField(row.reference) << ","
        << CsvField(row.name) << "," << CsvField(row.document);
    for (const std::string& n : names) {
      const ebom::Attribute* a = FindAttribute(row, n);
      out << "," << (a ? CsvField(a->value) : std::string());
    }
    out << "\r\n";
  }
}

// Needs no common attribute columns: each object is written from its row's own attribute list. No
// rows give an empty array.
void WriteBomJson(const std::vector<BomRow>& rows, BomKind kind, std::ostream& out) {
  JsonWriter json(out);
  json.BeginArray();
  const bool files = OfSeveralFiles(rows);
  for (const BomRow& row : rows) {
    json.BeginObject();
    if (files) json.Field("file", row.file);
    if (kind == BomKind::kIndented) {
      json.Key("level");
      json.Integer(row.level);
    }
    json.Field("item", row.item);
    if (kind == BomKind::kIndented) json.Field("parent", row.parent);
    json.Key("quantity");
    json.Integer(JsonCount(row.quantity));
    json.Field("kind", KindName(row.assembly));
    json.Field("reference", row.reference);
    json.Field("name", row.name);
    json.Key("document");
    // An empty path is written as null rather than as an empty string.
    json.StringOrNull(row.document.empty() ? nullptr : &row.document);
    WriteAttributesJson(row.attributes, json);
    json.EndObject();
  }
  json.EndArray();
  json.Finish();
}

// Totals per reference are compared, so an item that moves to another parent with its total
// unchanged is no change here.
std::vector<BomChange> CompareBoms(const ProductTree& oldTree, const ProductTree& newTree) {
  return CompareBomRows(BomRows(oldTree, BomKind::kSummary), BomRows(newTree, BomKind::kSummary));
}

std::vector<BomChange> CompareBomRows(const std::vector<BomRow>& oldRows, const std::vector<BomRow>& newRows) {
  std::unordered_map<std::string, const BomRow*> inNew;
  // The map points into newRows, and emplace keeps the first row of a repeated identifier.
  for (const BomRow& row : newRows) inNew.emplace(row.reference, &row);
  std::unordered_set<std::string> inOld;
  std::vector<BomChange> changes;
  // Records one pair. A null side means the reference is missing there and counts as quantity 0;
  // name and kind come from the new row where there is one.
  auto add = [&](const BomRow* oldRow, const BomRow* newRow) {
    const BomRow& named = newRow ? *newRow : *oldRow;
    BomChange c;
    c.reference = named.reference;
    c.name = named.name;
    c.assembly = named.assembly;
    c.oldQuantity = oldRow ? oldRow->quantity : 0;
    c.newQuantity = newRow ? newRow->quantity : 0;
    // Equal quantities are no change, even when the name or the kind differs.
    if (c.oldQuantity == c.newQuantity) return;
    constexpr Count kMax = static_cast<Count>(std::numeric_limits<long long>::max());
    if (c.newQuantity > c.oldQuantity) {
      // The smaller is taken from the larger, so the difference is not negative, and it is capped
      // before the cast so that it fits long long. Going from 5 to 3 takes the other branch: 5 - 3
      // = 2, then -2.
      c.delta = static_cast<long long>(std::min(c.newQuantity - c.oldQuantity, kMax));
    } else {
      c.delta = -static_cast<long long>(std::min(c.oldQuantity - c.newQuantity, kMax));
    }
    changes.push_back(std::move(c));
  };
  for (const BomRow& row : oldRows) {
    inOld.insert(row.reference);
    auto found = inNew.find(row.reference);
    add(&row, found == inNew.end() ? nullptr : found->second);
  }
  // What only the new list has comes last, in that list's order.
  for (const BomRow& row : newRows) {
    if (!inOld.count(row.reference)) add(nullptr, &row);
  }
  return changes;
}

// The header is written even without changes, unlike the text form, which then prints nothing.
void WriteBomChangesCsv(const std::vector<BomChange>& changes, std::ostream& out) {
  const bool files = OfSeveralFiles(changes);
  out << (files ? "File," : "") << "Reference,Name,Kind,Old,New,Delta\r\n";
  for (const BomChange& c : changes) {
    if (files) out << CsvField(c.file) << ",";
    out << CsvField(c.reference) << "," << CsvField(c.name) << "," << KindName(c.assembly) << "," << c.oldQuantity
        << "," << c.newQuantity << "," << SignedDelta(c.delta) << "\r\n";
  }
}

void WriteBomChangesText(const std::vector<BomChange>& changes, std::ostream& out) {
  if (changes.empty()) return;  // as diff's text: nothing when nothing changed
  const bool files = OfSeveralFiles(changes);
  std::vector<std::string> header = {"Reference", "Name", "Kind", "Old", "New", "Delta"};
  std::vector<bool> right = {false, false, false, true, true, true};
  // File goes to the front of the header, the flags and, below, each row's cells alike.
  if (files) {
    header.insert(header.begin(), "File");
    right.insert(right.begin(), false);
  }
  TextTable table(header, right);
  for (const BomChange& c : changes) {
    std::vector<std::string> cells = {c.reference, c.name, KindName(c.assembly), std::to_string(c.oldQuantity),
                                      std::to_string(c.newQuantity), SignedDelta(c.delta)};
    if (files) cells.insert(cells.begin(), c.file);
    table.Add(std::move(cells));
  }
  table.Write(out);
}

void WriteBomChangesJson(const std::vector<BomChange>& changes, std::ostream& out) {
  JsonWriter json(out);
  json.BeginArray();
  const bool files = OfSeveralFiles(changes);
  for (const BomChange& c : changes) {
    json.BeginObject();
    if (files) json.Field("file", c.file);
    json.Field("reference", c.reference);
    json.Field("name", c.name);
    json.Field("kind", KindName(c.assembly));
    json.Key("old");
    json.Integer(JsonCount(c.oldQuantity));
    json.Key("new");
    json.Integer(JsonCount(c.newQuantity));
    json.Key("delta");
    json.Integer(c.delta);
    json.EndObject();
  }
  json.EndArray();
  json.Finish();
}

namespace {

// The rows in format ("json", "csv", else the text table).
void WriteBom(const std::vector<BomRow>& rows, BomKind kind, const std::string& format, std::ostream& out) {
  if (format == "json") {
    WriteBomJson(rows, kind, out);
  } else if (format == "csv") {
    WriteBomCsv(rows, kind, out);
  } else {
    WriteBomText(rows, kind, out);
  }
}

}  // namespace

void BillOfMaterials::Run(const std::string& file, BomKind kind, const std::string& format, std::ostream& out) {
  ModelSnapshot snapshot = ModelSnapshot::Load(file);
  // Has to follow the load directly, as the hint reads the tally of the last load. Standing before
  // the root check, it can also appear for a file that is then refused.
  PrintValidateHint(file, std::cerr);
  if (!snapshot.root) throw ToolError(file + ": no product structure (the file has no \"Root\" element)");
  PrintedOutput printed(out);
  std::vector<BomRow> rows;
  {
    // Each phase object lives in its own block, so listing has ended before printing begins. The
    // rows hold copies and outlive the tree.
    PhaseProgress listing(ShownPath(file), "listing", "listed");
    ProductTree tree(snapshot, file);
    rows = BomRows(tree, kind);
  }
  {
    PhaseProgress printing(ShownPath(file), "printing", "printed");
    WriteBom(rows, kind, format, printed.Stream());
  }
  printed.Summary("the bill of materials of " + ShownPath(file) + " (" + std::to_string(rows.size()) +
                  (rows.size() == 1 ? " row)" : " rows)"));
}

// Merges the lists by reference in order of first appearance. Name, kind and attributes come from
// the first row seen; the file is cleared, since a total belongs to no single file, and the items
// are numbered anew from 1.
std::vector<BomRow> SumBoms(const std::vector<std::vector<BomRow>>& lists) {
  std::vector<BomRow> out;
  std::unordered_map<std::string, size_t> at;
  for (const std::vector<BomRow>& rows : lists) {
    for (const BomRow& row : rows) {
      auto [found, added] = at.emplace(row.reference, out.size());
      if (added) {
        out.push_back(row);
        out.back().file.clear();
        out.back().item = std::to_string(out.size());
      } else {
        Count& q = out[found->second].quantity;
        // Tests before adding, as the sum itself could wrap: were the maximum 100, adding 40 to 70
        // finds 70 > 100 - 40 and gives 100.
        q = q > std::numeric_limits<Count>::max() - row.quantity ? std::numeric_limits<Count>::max() : q + row.quantity;
      }
    }
  }
  return out;
}

namespace {

// The summary rows of a file, or none for a file that is not there.
std::vector<BomRow> RowsOf(const std::string& file, BomKind kind) {
  // With no rows for the side that is not there, CompareBomRows reports the other side as wholly
  // added or removed.
  if (file.empty()) return {};
  ModelSnapshot snapshot = ModelSnapshot::Load(file, false);
  if (!snapshot.root) throw ToolError(file + ": no product structure (the file has no \"Root\" element)");
  ProductTree tree(snapshot, file);
  return BomRows(tree, kind);
}


}  // namespace

int BillOfMaterials::RunMany(const std::vector<std::string>& files, BomKind kind, const std::string& format,
                             bool total, unsigned jobs, std::ostream& out, std::ostream& err) {
  // Refused before any file is read. Indented rows carry quantities per parent, so adding them up
  // by reference would give no total.
  if (total && kind != BomKind::kSummary && kind != BomKind::kParts) {
    throw ToolError("bom: --total adds up summary or parts lists, not --kind indented or top", kExitUsage);
  }
  // One slot per file, sized before the jobs start: job i writes only lists[i], so jobs running at
  // once share no element. A file that fails to load leaves its slot empty.
  std::vector<std::vector<BomRow>> lists(files.size());
  size_t read = 0;
  FilesProgress progress("bom", files.size());
  int status = FileBatch::Run(
      files.size(), jobs,
      [&](size_t i) {
        lists[i] = RowsOf(files[i], kind);
        for (BomRow& row : lists[i]) row.file = files[i];
        return BatchResult{};
      },
      [&](size_t i, const BatchResult& r) {
        // Changes read, err and progress without a lock, so it relies on these calls being made
        // one at a time.
        if (r.status == 0) ++read;
        err << r.err;
        progress.Done(i + 1);
      });
  std::vector<BomRow> rows;
  if (total) {
    rows = SumBoms(lists);
  } else {
    // Joined by index, so the output follows the order of files whichever job finished first.
    for (std::vector<BomRow>& list : lists) rows.insert(rows.end(), list.begin(), list.end());
  }
  WriteBom(rows, kind, format, out);
  ShowSummary(std::to_string(read) + " of " + std::to_string(files.size()) + " files listed, " +
              std::to_string(rows.size()) + (total ? " references in their total" : " rows"));
  return status == 0 ? kExitOk : kExitFailed;
}

// Compares the summary lists of each pair and writes all changes as one list. names needs an entry
// for each pair, as names[i] labels the changes of pair i.
int BillOfMaterials::CompareMany(const std::vector<std::pair<std::string, std::string>>& pairs,
                                 const std::vector<std::string>& names, const std::string& format, unsigned jobs,
                                 std::ostream& out, std::ostream& err) {
  std::vector<std::vector<BomChange>> found(pairs.size());
  FilesProgress progress("diff", pairs.size());
  int trouble = FileBatch::Run(
      pairs.size(), jobs,
      [&](size_t i) {
        found[i] = CompareBomRows(RowsOf(pairs[i].first, BomKind::kSummary), RowsOf(pairs[i].second, BomKind::kSummary));
        for (BomChange& c : found[i]) c.file = names[i];
        return BatchResult{};
      },
      [&](size_t i, const BatchResult& r) {
        err << r.err;
        progress.Done(i + 1);
      });
  std::vector<BomChange> changes;
  size_t changed = 0;
  for (std::vector<BomChange>& list : found) {
    if (!list.empty()) ++changed;
    changes.insert(changes.end(), list.begin(), list.end());
  }
  if (format == "json") {
    WriteBomChangesJson(changes, out);
  } else if (format == "csv") {
    WriteBomChangesCsv(changes, out);
  } else {
    WriteBomChangesText(changes, out);
  }
  ShowSummary(std::to_string(pairs.size()) + " pairs compared, " + std::to_string(changed) + " with changed totals");
  // Trouble wins over differences: kExitUsage is returned even when other pairs showed changes.
  // Without trouble, kExitFailed means that differences were found.
  if (trouble != 0) return kExitUsage;
  return changes.empty() ? kExitOk : kExitFailed;
}

}  // namespace ebomkit
