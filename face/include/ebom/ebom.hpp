// ebom.hpp: the E-BOM module for C++ programs that are not a CAD host.
//
// A product is a tree of plain values: UTF-8 std::string texts, std::vector
// children, positions as std::array<double, 12> (<ebom/values.hpp>, which
// this header includes). Load reads an E-BOM file
// into it through the module's loader; Export writes it through the export
// component's five host interfaces, as the ebom tool's `export` does;
// WriteDataFile writes a Version "0.1" data file through the data file
// generator. Failures come back as values that say what went wrong and
// where; nothing here throws.
//
//   ebom::LoadResult loaded = ebom::Load("gearbox.xml");
//   if (!loaded.ok()) {
//     std::cerr << loaded.error.message << "\n";  // reason, line and column inside
//     return 1;
//   }
//   for (const ebom::Instance& child : loaded.product.root->children) std::cout << child.name << "\n";
//   ebom::Error e = ebom::Export(loaded.product, "copy.xml");
//
// What survives a round trip (Export, then Load, gives the same values): the
// instance tree, the references, the documents' identifiers, names, paths,
// types, links and the attributes of their "IssuedFrom" links, and the
// technological objects. Loads and exports may run on several threads at
// once; while one runs, the process's numeric locale is "C" (docs/library.md).
#pragma once

#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <ebom/values.hpp>

#if defined(_WIN32)
#define EBOM_CXX_API __declspec(dllexport)
#else
#define EBOM_CXX_API __attribute__((visibility("default")))
#endif

namespace ebom {

EBOM_CXX_API bool operator==(const Attribute& a, const Attribute& b);
EBOM_CXX_API bool operator==(const Instance& a, const Instance& b);
EBOM_CXX_API bool operator==(const Reference& a, const Reference& b);
EBOM_CXX_API bool operator==(const Document& a, const Document& b);
EBOM_CXX_API bool operator==(const ObjectLink& a, const ObjectLink& b);
EBOM_CXX_API bool operator==(const Data& a, const Data& b);
EBOM_CXX_API bool operator==(const PtdLink& a, const PtdLink& b);
EBOM_CXX_API bool operator==(const TechObject& a, const TechObject& b);
EBOM_CXX_API bool operator==(const Product& a, const Product& b);
inline bool operator!=(const Attribute& a, const Attribute& b) { return !(a == b); }
inline bool operator!=(const Instance& a, const Instance& b) { return !(a == b); }
inline bool operator!=(const Reference& a, const Reference& b) { return !(a == b); }
inline bool operator!=(const Document& a, const Document& b) { return !(a == b); }
inline bool operator!=(const ObjectLink& a, const ObjectLink& b) { return !(a == b); }
inline bool operator!=(const Data& a, const Data& b) { return !(a == b); }
inline bool operator!=(const PtdLink& a, const PtdLink& b) { return !(a == b); }
inline bool operator!=(const TechObject& a, const TechObject& b) { return !(a == b); }
inline bool operator!=(const Product& a, const Product& b) { return !(a == b); }

// What went wrong. The numbers are stable.
enum class Errc {
  cannot_open = 1,          // missing file, directory, no permission
  not_well_formed = 2,      // the XML parser's error, or bytes that are no XML text
  not_ebom = 3,             // another root element, or JSON
  unsupported_version = 4,  // an E-BOM file of another Version
  not_a_tree = 5,           // an instance that contains itself, or a tree beyond the limits
  export_refused = 6,       // the product cannot be exported as given; the message names the item
  cannot_write = 7,         // the output file cannot be written
  data_file_refused = 8,    // a property or path the data file generator refuses
  out_of_memory = 9,
  failed = 10,              // anything else
};
EBOM_CXX_API const std::error_category& Category() noexcept;
EBOM_CXX_API std::error_code make_error_code(Errc e) noexcept;

struct Error {
  std::error_code code;  // empty when nothing failed
  std::string reason;    // a few words: "not well-formed XML", "cannot open", ...
  std::string message;   // the whole text: the file or the item at fault, and why
  unsigned long long line = 0;    // where in the file, 1-based; 0 when not known
  unsigned long long column = 0;
  explicit operator bool() const noexcept { return static_cast<bool>(code); }
};

struct LoadResult {
  Product product;  // empty when the load failed
  Error error;
  bool ok() const noexcept { return !error; }
};

// Reads the E-BOM file (Version "0.2") at path ("-": standard input, as for
// the tool; a pipe or a file: URI of a local file are read too). A file
// whose instances contain themselves, or whose tree unfolds beyond 256
// levels or two million instances, is refused (not_a_tree): the value tree
// could not hold it.
EBOM_CXX_API LoadResult Load(const std::string& path) noexcept;

struct ExportOptions {
  std::string techFile;     // non-empty: the technological objects go to this file of their own
  bool appendTech = false;  // add them to the existing techFile instead of replacing it
};

// Writes product to path ("-": standard output) through the export
// component: the document tree (documents that point to others, with what
// they point to), the product structure, the issued documents, the
// technological objects, then the save.
// Documents of references and representation files are made by the product
// structure; a Document entry gives them their "IssuedFrom" link. The
// component makes every sourceUuid from the path; for a document of the tree
// the qualifiers after a ";" (two characters at least) are handed over too.
// The file names the top instance's reference by the top instance's id, so
// that a top reference of another name loads back under that id. Nothing is
// written when the export is refused.
EBOM_CXX_API Error Export(const Product& product, const std::string& path, const ExportOptions& options = {}) noexcept;

// One "Document" entry of a data file and its properties ("OriginalVolume",
// "OriginalArea", "QMXFilePath", "Gx", "Gy", "Gz", "TranslationTime",
// "OriginalType", "COGx", "COGy", "COGz"), in order.
struct DataFileDocument {
  std::string filePath;
  std::vector<std::pair<std::string, std::string>> properties;
};

// Writes a data file with these entries; with append, adds them to the
// existing data file at path.
EBOM_CXX_API Error WriteDataFile(const std::string& path, const std::vector<DataFileDocument>& documents,
                                 bool append = false) noexcept;

}  // namespace ebom

namespace std {
template <>
struct is_error_code_enum<ebom::Errc> : true_type {};
}  // namespace std
