// `ebom bom`: the bills of materials of a file, and the difference of the parts
// lists of two files (`ebom diff --bom`). The rows are plain data, computed
// apart from their printing, so that the tool and the Python module list the
// same.
//
// Coordinate systems are no BOM items: they all point to the one shared
// reference "CoordSysReference" and carry no reference of their own.
// Instances without a reference are left out as well.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ebomkit/KitApi.h"
#include "ebomkit/ModelSnapshot.h"
#include "ebomkit/ProductTree.h"

namespace ebomkit {

enum class BomKind {
  kSummary,   // one row per reference below the top product, quantity in the whole product
  kParts,     // the summary's parts only (what to buy)
  kIndented,  // the multi-level BOM: one row per reference under each parent
  kTop,       // the first level: the top product's own instances, per reference
};

// "summary", "parts", "indented", "top"; none for any other text.
EBOMKIT_API std::optional<BomKind> BomKindFromName(const std::string& name);

struct BomRow {
  // The input the row is of, in a list of several files; empty for one.
  std::string file;
  // Stable for a given file: 1, 2, 3 ... in row order; in the indented BOM the
  // parent's item and the position under it, 1.2.3 (shortened past
  // LevelPath::kWholeLevels levels).
  std::string item;
  // Indented BOM: the depth below the top product (1 for its own instances)
  // and the reference identifier of the parent. Other kinds: 1 and the top
  // product's reference.
  int level = 1;
  std::string parent;
  // Summary and parts: the number of instances in the whole product (rolled
  // up through sub-assemblies). Indented and top: per one parent.
  Count quantity = 0;
  bool assembly = false;
  std::string reference;  // identifier
  size_t referenceIndex = 0;  // position in the snapshot's references
  std::string name;
  std::string document;  // file of the reference's document; empty when none
  std::vector<ebom::Attribute> attributes;
};

// The rows of one kind, in a stable order: the summary and the parts list in
// the order the file first names each reference, the top level and every
// level of the indented BOM in the order of first use under that parent.
// The instances below one parent row of the indented BOM are those of the
// parent reference's first instance under it (all its instances carry the
// same ones in the files the module writes). Without details a row leaves
// reference, name, document and attributes empty, for a caller that takes
// them from the snapshot's references by referenceIndex.
EBOMKIT_API std::vector<BomRow> BomRows(const ProductTree& tree, BomKind kind, bool details = true);

// With rows of several files (BomRow::file set), each writer puts the file
// first: a "File" column, a "file" member.
// CSV (RFC 4180, CRLF line ends): Item, Quantity, Kind, Reference, Name,
// Document and one column per attribute name in order of first appearance;
// the indented BOM begins with Level, Item, Parent. JSON: an array of
// objects with the same fields ("level" and "parent" in the indented BOM).
EBOMKIT_API void WriteBomCsv(const std::vector<BomRow>& rows, BomKind kind, std::ostream& out);
EBOMKIT_API void WriteBomJson(const std::vector<BomRow>& rows, BomKind kind, std::ostream& out);
// The CSV's columns as an aligned table for a terminal, numbers right-aligned.
EBOMKIT_API void WriteBomText(const std::vector<BomRow>& rows, BomKind kind, std::ostream& out);

// A reference whose total quantity differs between two files.
struct BomChange {
  std::string file;  // the pair of inputs it is of, in a list of several; empty for one
  std::string reference;
  std::string name;  // in the new file where it is used there
  bool assembly = false;
  Count oldQuantity = 0;
  Count newQuantity = 0;
  long long delta = 0;  // new - old: positive to order, negative to return
};

// The changed totals of the two summaries: the old file's references in its
// order, then those only the new file uses.
EBOMKIT_API std::vector<BomChange> CompareBoms(const ProductTree& oldTree, const ProductTree& newTree);
// The same for two summaries' rows (either may be empty: a product that is
// not there).
EBOMKIT_API std::vector<BomChange> CompareBomRows(const std::vector<BomRow>& oldRows,
                                                  const std::vector<BomRow>& newRows);

// One list of many products' lists (of kind summary or parts): each
// reference once, by identifier, in the order of first appearance, with the
// quantities added and the rest of its first row; items numbered anew.
EBOMKIT_API std::vector<BomRow> SumBoms(const std::vector<std::vector<BomRow>>& lists);

// CSV: Reference, Name, Kind, Old, New, Delta (signed, "+2", "-1"). JSON:
// an array of {"reference", "name", "kind", "old", "new", "delta"}.
EBOMKIT_API void WriteBomChangesCsv(const std::vector<BomChange>& changes, std::ostream& out);
EBOMKIT_API void WriteBomChangesJson(const std::vector<BomChange>& changes, std::ostream& out);
// The CSV's columns as an aligned table for a terminal; nothing at all when
// nothing changed.
EBOMKIT_API void WriteBomChangesText(const std::vector<BomChange>& changes, std::ostream& out);

// A CSV text field, quoted when it holds a comma, a quote or a line end.
// A text that a spreadsheet would run as a formula (it begins with =, +, -,
// @, tab or CR and is no plain number such as -40) is quoted with a single
// quote before it, '=1+2, so that the spreadsheet shows it as text. Numbers
// the tool writes (quantities, levels, deltas) do not pass through here.
EBOMKIT_API std::string CsvField(const std::string& text);

class EBOMKIT_API BillOfMaterials {
 public:
  // format is "text" (an aligned table), "csv" or "json". Throws ToolError when the file cannot be loaded.
  static void Run(const std::string& file, BomKind kind, const std::string& format, std::ostream& out);

  // The lists of several files, read on `jobs` threads (0: one per core):
  // one table of all rows with the file first, in the order of the files;
  // with total, their sum (SumBoms; summary and parts only). A file that
  // cannot be read is reported on err and left out. Returns the exit status
  // (kExitFailed when a file was left out).
  static int RunMany(const std::vector<std::string>& files, BomKind kind, const std::string& format, bool total,
                     unsigned jobs, std::ostream& out, std::ostream& err);

  // The changed totals of pairs of files (old and new; an empty name stands
  // for a file that is not there: all its references counted 0), read on
  // `jobs` threads: one table with the pair's name (names[k]) first. A pair
  // that cannot be read is reported on err. Returns 0 when nothing changed,
  // 1 when something did, 2 when a pair could not be compared.
  static int CompareMany(const std::vector<std::pair<std::string, std::string>>& pairs,
                         const std::vector<std::string>& names, const std::string& format, unsigned jobs,
                         std::ostream& out, std::ostream& err);
};

}  // namespace ebomkit
