// What the three conversions share over Open CASCADE: an XDE document that
// closes itself, names in UTF-8, positions to and from transformations,
// quiet and millimetre-based reading and writing, the private directory
// that Open CASCADE's writers write into before the safe save takes the
// bytes, and the reading of a part's geometry from a file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <TDF_Label.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>

#include <ebom/values.hpp>

#include "ebomexchange/Exchange.h"

namespace ebomexchange {

// A new XCAF document, closed with this object.
class XdeDocument {
 public:
  XdeDocument();
  ~XdeDocument();
  XdeDocument(const XdeDocument&) = delete;
  XdeDocument& operator=(const XdeDocument&) = delete;
  const Handle(TDocStd_Document)& Get() const { return doc_; }

 private:
  Handle(TDocStd_Document) doc_;
};

// Silences Open CASCADE's messages on standard output (which may carry the
// written file) and sets the length unit of reading and writing to
// millimetres. Called by each conversion before it reads or writes.
void PrepareOpenCascade();

// The name of a label as UTF-8; empty when it has none.
std::string LabelName(const TDF_Label& label);
void SetLabelName(const TDF_Label& label, const std::string& utf8);

// The twelve values of a transformation (its scale included) and back.
// ToTrsf is false when the values make no transformation (a singular or
// skewed linear part).
ebom::Position FromTrsf(const gp_Trsf& trsf);
bool ToTrsf(const ebom::Position& position, gp_Trsf& trsf);

// A directory of its own under the temporary directory, removed with all it
// holds. Throws ToolError when none can be made.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole content of a file Open CASCADE wrote; throws ToolError.
std::string ReadWritten(const std::string& path);

// Saves path through the module's safe save with what write (one of Open
// CASCADE's writers, which take a file name) writes to the file it is
// given: the save's new file itself, where /proc names it, else a file in a
// scratch directory whose bytes are then saved. write returns false when it
// could not write; then cannotWrite is thrown as the ToolError, and nothing
// is saved. what names the file in messages ("STEP file").
void SaveWrittenFile(const std::string& path, const std::string& what,
                     const std::function<bool(const std::string& file)>& write, const std::string& cannotWrite);

// Whether path is a regular file that can be opened for reading; a named
// pipe or a device is not, so that no reader waits on one.
bool ReadableRegularFile(const std::string& path);

enum class GeometryFormat { kNone, kStep, kIges, kBrep };

// The format a representation file is read as, from its extension after a
// numeric version suffix ("Housing.stp.3" is STEP); kNone for formats Open
// CASCADE does not read.
GeometryFormat FormatOf(const std::string& path);
// The extension in lower case, after a numeric version suffix; empty for none.
std::string ExtensionOf(const std::string& path);

// Reads the shape of a file of that format; false with why when it cannot.
bool ReadGeometry(const std::string& path, GeometryFormat format, TopoDS_Shape& shape, std::string& why);

// The shape of the first of a reference's representation files (paths as
// the E-BOM file writes them) that is found and read, the most detailed
// level first: ORIGINAL_DATA formats (brep, iges), then DETAILED (stp, step,
// igs), in file order within a level; formats Open CASCADE does not read are
// passed over. Null when none gives a shape, with why for each file tried
// (joined by "; ") in problems. Shapes are kept in cache by the path they
// were found at, so that a file named by several references is read once.
// Files larger than maxBytes (0: no limit) are not read. found, when given,
// counts the files that were found.
TopoDS_Shape ReadRepresentation(const std::vector<std::string>& paths, const FileLookup& lookup,
                                std::map<std::string, TopoDS_Shape>& cache, std::string& problems,
                                uintmax_t maxBytes = 0, size_t* found = nullptr);

// Triangulates shape in place at a linear deflection of relative times the
// diagonal of its bounds and the given angular deflection (radians); false
// when the shape has no bounds.
bool MeshShape(const TopoDS_Shape& shape, double relative, double angular);

// Where a representation file is found: the path itself, then the path maps
// in order, then the file's name in each search directory. Empty when none
// of them is a readable regular file.
std::string FindFile(const std::string& path, const FileLookup& lookup);

// Text for messages and attributes: shortest round-trip form of a double.
std::string NumberText(double value);

}  // namespace ebomexchange

namespace ebomexchange {

// Runs work, turning what it throws (ToolError, Open CASCADE's failures, out
// of memory, anything else) into a failed Outcome, so that no exception
// leaves the conversions.
template <class Work>
Outcome Guarded(Work work);

// A text that an E-BOM file can hold: control characters other than tab,
// line feed and carriage return, U+FFFE and U+FFFF become U+FFFD.
std::string XmlSafe(const std::string& utf8);

}  // namespace ebomexchange

#include "XdeGuarded.h"
