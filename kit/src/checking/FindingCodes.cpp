/*
 * Keeps one fixed table of finding codes and turns its rows into text. A row joins the printed
 * code, its severity, a message with numbered places for arguments, and a longer summary. Lookup
 * goes by position: an enumerator's value is the index of its row, so table and enum must keep the
 * same order. FormatMessage fills a row's message for one finding, while FindingCodesMarkdown
 * lists the rows with their summaries.
 */
#include "ebomkit/FindingCodes.h"

namespace ebomkit {

// The Markdown table and the text and JSON reports all print these words, so a change here reaches
// whatever reads them. The result is a string literal and is not to be freed.
const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kInfo: return "info";
  }
  // Reached only for a value that is none of the three enumerators, such as one cast from a
  // number; it is shown as an error.
  return "error";
}

// Returns the one shared table, built on the first call and kept until the program ends, so
// references to its rows can be held. The language runs this initialisation once even when several
// threads arrive together.
const std::vector<FindingCodeInfo>& FindingCodeTable() {
  using S = Severity;
  using C = FindingCode;
  // Row k must belong to the enumerator of value k, since InfoOf indexes by that value and does
  // not compare the row's first field. A row inserted here but not at the same place in the enum
  // would give the later codes a neighbour's severity and message. The placeholder numbers in a
  // message fix the order in which callers pass arguments.
  static const std::vector<FindingCodeInfo> table = {
      {C::kFileUnreadable, "FILE_UNREADABLE", S::kError, "cannot open: {1}",
       "The file cannot be opened, or it is not a regular file (a directory, a pipe, a device)."},
      {C::kXmlMalformed, "XML_MALFORMED", S::kError, "not well-formed XML: {1}",
       "The text is not well-formed XML, or not valid UTF-8 or UTF-16; line and column are those of the first fault, and nothing after it is checked."},
      {C::kDoctypeRefused, "DOCTYPE_REFUSED", S::kError,
       "a DOCTYPE is present; E-BOM files carry none and the module's parsers refuse it",
       "The file declares a DOCTYPE, which every reading entry of the module refuses."},
      {C::kNotEbom, "NOT_EBOM", S::kError, "the root element is \"{1}\", not \"E-BOM\"",
       "The root element is not \"E-BOM\"; nothing else is checked."},
      {C::kVersionUnsupported, "VERSION_UNSUPPORTED", S::kError,
       "E-BOM Version {1} is not supported; the module reads \"0.2\" (and \"0.1\" data files)",
       "The root's Version is missing or other than \"0.2\" and \"0.1\"; the reader would read nothing of the file."},
      {C::kDataFile, "DATA_FILE", S::kInfo, "an E-BOM data file of Version \"0.1\"; checked as a data file",
       "The root's Version is \"0.1\": the file is a data file, checked for its root, its Document elements and their property names."},
      {C::kDataFileContent, "DATA_FILE_CONTENT", S::kError, "{1} is not part of an E-BOM data file",
       "A data file holds an element other than \"Document\" below the root, anything inside a \"Document\", text, or an attribute other than FilePath and the eleven property names."},
      {C::kDataFileNoPath, "DATA_FILE_NO_PATH", S::kError, "Document has no FilePath",
       "A \"Document\" of a data file has no FilePath."},
      {C::kNamespaceUnknown, "NAMESPACE_UNKNOWN", S::kError,
       "the root is in the namespace \"{1}\", which is no E-BOM namespace; the schema was not applied",
       "The root names a namespace other than those of the export file and of the technological-object file (or none), so the schema cannot be applied."},
      {C::kSchema, "SCHEMA", S::kError, "breaks the E-BOM schema: {1}",
       "The file breaks the shipped schema docs/E-BOM.xsd: an unknown element or attribute, a missing required attribute, a wrong order or count, a position value that is no xs:decimal."},
      {C::kReflinkUnresolved, "REFLINK_UNRESOLVED", S::kError, "RefLink Id \"{1}\" names no Reference and no Root",
       "A \"RefLink\" Id names no \"Reference\" and no \"Root\" Identifier; the reader would invent an empty reference."},
      {C::kChildWithoutReflink, "CHILD_WITHOUT_REFLINK", S::kError, "Child \"{1}\" holds no RefLink",
       "A \"Child\" holds no \"RefLink\", so the instance points to no reference."},
      {C::kPositionValueInvalid, "POSITION_VALUE_INVALID", S::kError,
       "{1} value \"{2}\" of Child \"{3}\" is not a finite decimal number; the reader would not take it",
       "A position value is not a finite decimal number (such as 1.000000000000000); the reader would keep another value in its place."},
      {C::kPositionValueMissing, "POSITION_VALUE_MISSING", S::kWarning,
       "Position of Child \"{1}\" has no {2}; the reader takes {3} for it, the identity's entry",
       "A \"Position\" lacks one of its twelve values V1 to V9, T1 to T3, which the schema reports too; the reader fills the values by name and keeps the identity's entry for the one missing."},
      {C::kRotationNotOrthonormal, "ROTATION_NOT_ORTHONORMAL", S::kWarning,
       "the rotation of Child \"{1}\" is not orthonormal: {2}",
       "The 3×3 part of a position is not a rotation within 1e-6: a column is not of unit length or two columns are not orthogonal."},
      {C::kRotationMirrored, "ROTATION_MIRRORED", S::kWarning,
       "the rotation of Child \"{1}\" is mirrored (determinant {2})",
       "The determinant of the 3×3 part of a position is negative."},
      {C::kDocumentLinkUnresolved, "DOCUMENT_LINK_UNRESOLVED", S::kError,
       "DocLink Id \"{1}\" in {2} names no Document Identifier",
       "A \"DocLink\" under \"PointsTo\" or \"IssuedFrom\" names no \"Document\" Identifier."},
      {C::kDuplicateDocument, "DUPLICATE_DOCUMENT", S::kWarning,
       "a second Document with Identifier \"{1}\" (the first is at line {2}); the reader merges them into the first",
       "Two \"Document\" elements carry one Identifier."},
      {C::kDuplicateReference, "DUPLICATE_REFERENCE", S::kWarning,
       "a second Reference with Identifier \"{1}\" (the first is at line {2}); the reader merges them",
       "Two \"Reference\" elements carry one Identifier."},
      {C::kDuplicateChild, "DUPLICATE_CHILD", S::kWarning,
       "a second Child with Identifier \"{1}\" under {2} (the first is at line {3})",
       "Two \"Child\" elements under one parent carry one Identifier."},
      {C::kDuplicateAttribute, "DUPLICATE_ATTRIBUTE", S::kWarning,
       "a second Attribute named \"{1}\" on {2} (the first is at line {3}); the reader keeps the first",
       "One Name occurs twice among the \"Attribute\" elements of one owner (a Root, Reference, IssuedFrom or AppObject)."},
      {C::kShapeWithoutDocument, "SHAPE_WITHOUT_DOCUMENT", S::kWarning, "Shape Id \"{1}\" names no Document FilePath",
       "A \"Shape\" Id names no \"Document\" FilePath, so the representation's file has no document."},
      {C::kStructureWithoutRoot, "STRUCTURE_WITHOUT_ROOT", S::kError, "the Structure has no Root",
       "The \"Structure\" of an \"Exposition\" has no \"Root\": the file holds no product."},
      {C::kLayout, "LAYOUT", S::kInfo, "the text differs from the layout the module writes: expected {1}, found {2}",
       "The text differs from the module's fixed layout (it was not written by this module, or it was edited); reported once per file, where it first differs."},
      {C::kFindingsTruncated, "FINDINGS_TRUNCATED", S::kInfo, "{1} more findings are counted but not listed",
       "The file has more findings than a report lists (1000); the counts per severity still include them all."},
      {C::kCheckAborted, "CHECK_ABORTED", S::kError, "the check stopped: {1}",
       "The check could not go on (no memory left, no XML parser); what it found before is listed."},
      {C::kDepthLimit, "DEPTH_LIMIT", S::kError, "elements nest deeper than {1} levels; the check stops here",
       "Elements nest deeper than 4096 levels, far beyond any product; the check stops there and lists what it found before."},
      {C::kInputRefused, "INPUT_REFUSED", S::kError, "the module's readers refuse this file: {1}",
       "Every reading entry of the module refuses the file before its XML is read through, such as an element with more than 1000 attributes or a JSON text."},
  };
  return table;
}

// There is no range check: a value past the last row would read outside the vector. The first row,
// kFileUnreadable, needs value 0, and kXmlMalformed value 1.
const FindingCodeInfo& InfoOf(FindingCode code) { return FindingCodeTable()[static_cast<size_t>(code)]; }

std::string FormatMessage(FindingCode code, const std::vector<std::string>& args) {
  const char* t = InfoOf(code).message;
  std::string out;
  for (; *t; ++t) {
    // The tests stop at the first that fails, so nothing is read beyond the terminating NUL even
    // after a final brace. Only a single digit from 1 to 9 counts; {0} or {12} would be copied
    // literally.
    if (t[0] == '{' && t[1] >= '1' && t[1] <= '9' && t[2] == '}') {
      size_t n = static_cast<size_t>(t[1] - '1');
      // A placeholder without an argument vanishes from the message; surplus arguments are
      // ignored.
      if (n < args.size()) out += args[n];
      // This lands on the closing brace, and the loop's own ++t steps past it: three characters in
      // all.
      t += 2;
      continue;
    }
    out.push_back(*t);
  }
  return out;
}

// Uses the summary rather than the message, whose placeholders have no arguments here. Rows come
// out in table order.
std::string FindingCodesMarkdown() {
  std::string out = "| code | severity | reported when |\n|---|---|---|\n";
  for (const FindingCodeInfo& c : FindingCodeTable()) {
    out += "| `";
    out += c.code;
    out += "` | ";
    out += SeverityName(c.severity);
    out += " | ";
    // Copied without escaping, so a summary must hold no vertical bar or line feed, which would
    // break up its table row.
    out += c.summary;
    out += " |\n";
  }
  return out;
}

}  // namespace ebomkit
