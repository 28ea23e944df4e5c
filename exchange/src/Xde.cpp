/*
 * Wraps what the conversions need from Open CASCADE and the file system: documents, label names,
 * transformations, geometry reading, meshing and saving. A part's geometry takes one path: its
 * representation paths are filtered and sorted by level, each is looked up on disk, and the file
 * is read by its format unless the cache already has its shape. Failures there come back as text,
 * so that the next file can be tried, while failures to make a document or directory or to save
 * are thrown as ToolError. PrepareOpenCascade sets process-wide state that reading and writing
 * rely on, so it comes first.
 */
#include "Xde.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <Bnd_Box.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <IGESControl_Controller.hxx>
#include <Standard_Failure.hxx>
#include <TCollection_AsciiString.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TDataStd_Name.hxx>
#include <XCAFApp_Application.hxx>

#include "VEKReplaceFile.h"
#include "ebomkit/OutputFiles.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"

namespace ebomexchange {

using ebomkit::ToolError;

XdeDocument::XdeDocument() {
  Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
  app->NewDocument("MDTV-XCAF", doc_);
  if (doc_.IsNull()) throw ToolError("Open CASCADE cannot make an XDE document");
}

XdeDocument::~XdeDocument() {
  if (doc_.IsNull()) return;
  try {
    XCAFApp_Application::GetApplication()->Close(doc_);
  } catch (const Standard_Failure&) {
    // Closing only releases the document; nothing is left to report.
  }
}

void PrepareOpenCascade() {
  static bool prepared = false;
  if (prepared) return;
  // The printers write to standard output, where "-" sends a written file.
  const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
  messenger->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
  // The Init calls register the parameters of the two formats, so they come before the units are
  // set.
  STEPControl_Controller::Init();
  IGESControl_Controller::Init();
  Interface_Static::SetCVal("xstep.cascade.unit", "MM");
  Interface_Static::SetCVal("write.step.unit", "MM");
  prepared = true;
}

std::string LabelName(const TDF_Label& label) {
  Handle(TDataStd_Name) name;
  if (label.IsNull() || !label.FindAttribute(TDataStd_Name::GetID(), name)) return {};
  // Without a replacement character the conversion gives UTF-8.
  return TCollection_AsciiString(name->Get()).ToCString();
}

void SetLabelName(const TDF_Label& label, const std::string& utf8) {
  TDataStd_Name::Set(label, TCollection_ExtendedString(utf8.c_str(), Standard_True));
}

// Entries 0 to 8 hold the linear part column by column (the images of the
// axes), 9 to 11 the translation.
ebom::Position FromTrsf(const gp_Trsf& trsf) {
  ebom::Position p{};
  for (int r = 0; r < 3; ++r) {
    // Value counts rows and columns from 1 and includes the scale. A quarter turn about z makes
    // the first column 0, 1, 0, stored in entries 0 to 2.
    for (int c = 0; c < 3; ++c) p[3 * c + r] = trsf.Value(r + 1, c + 1);
    p[9 + r] = trsf.Value(r + 1, 4);
  }
  return p;
}

bool ToTrsf(const ebom::Position& p, gp_Trsf& trsf) {
  for (double v : p) {
    if (!std::isfinite(v)) return false;
  }
  // The columns must be orthogonal and of one length (a rotation, mirrored
  // or scaled as a whole): anything else is no transformation of a solid.
  double det = p[0] * (p[4] * p[8] - p[7] * p[5]) - p[3] * (p[1] * p[8] - p[7] * p[2]) +
               p[6] * (p[1] * p[5] - p[4] * p[2]);
  // For a rotation scaled by s the determinant is s cubed, so this is s squared, the squared
  // length each column must have. Scale 2 gives 8 and then 4; a mirror gives -1 and then 1, and so
  // passes.
  double s2 = std::pow(std::fabs(det), 2.0 / 3.0);
  // Negated so that a NaN, which compares false, is refused along with a singular linear part.
  if (!(s2 > 1e-300)) return false;
  for (int a = 0; a < 3; ++a) {
    for (int b = a; b < 3; ++b) {
      double dot = p[3 * a] * p[3 * b] + p[3 * a + 1] * p[3 * b + 1] + p[3 * a + 2] * p[3 * b + 2];
      // The tolerance grows with the scale. Columns (1, 0, 0), (0.5, 1, 0) and (0, 0, 1) give s2 =
      // 1, but the first two have a product of 0.5, so the skew is refused.
      if (std::fabs(dot - (a == b ? s2 : 0.0)) > 1e-6 * s2) return false;
    }
  }
  try {
    // SetValues takes the matrix row by row while a position is stored by columns, hence the steps
    // of three.
    trsf.SetValues(p[0], p[3], p[6], p[9], p[1], p[4], p[7], p[10], p[2], p[5], p[8], p[11]);
  } catch (const Standard_Failure&) {
    return false;
  }
  return true;
}

ScratchDirectory::ScratchDirectory() {
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  std::string pattern = (temp / "ebom-exchange-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    throw ToolError("cannot make a temporary directory under " + temp.string() + ": " + std::strerror(errno));
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ec;
  // The error_code form reports a file system error instead of throwing it out of the destructor;
  // a directory that cannot be removed stays.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadWritten(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Inserting an empty buffer sets the failure bit, so an empty file is refused like an unreadable
  // one.
  if (!in || !bytes) throw ToolError("cannot read back what Open CASCADE wrote to " + path);
  return bytes.str();
}

void SaveWrittenFile(const std::string& path, const std::string& what,
                     const std::function<bool(const std::string& file)>& write, const std::string& cannotWrite) {
  static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
  if (!procFds) {
    ScratchDirectory scratch;
    std::string file = scratch.File("written");
    if (!write(file)) throw ToolError(cannotWrite);
    ebomkit::SaveWholeFile(path, what, ReadWritten(file));
    return;
  }
  ebomkit::RequireUtf8Name(path, what);
  // Tells a failure of the writer from one of the save. It stays true when the save fails before
  // the callback runs, and the save's own reason is then reported.
  bool wrote = true;
  // The new file under the descriptor's name: the bytes are written once,
  // where they are saved, rather than once more from a copy.
  HRESULT saved = VEKReplaceFileBytes(path, [&](int descriptor) -> HRESULT {
    wrote = write("/proc/self/fd/" + std::to_string(descriptor));
    return wrote ? S_OK : E_FAIL;
  });
  if (!wrote) throw ToolError(cannotWrite);
  if (FAILED(saved)) {
    throw ToolError(ebomkit::ShownPath(path) + ": cannot write: " + ebomkit::SaveFailureReason(path, saved));
  }
}

bool ReadableRegularFile(const std::string& path) {
  // O_NONBLOCK lets the open of a named pipe return at once instead of waiting for a writer; the
  // type is then checked on the opened descriptor.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Slashed(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// "C:/x" and "c:/x" name the same file.
bool StartsWith(const std::string& path, const std::string& prefix) {
  if (prefix.size() > path.size()) return false;
  // Only the drive letter ignores case: "C:/x" is a prefix of "c:/x/a" but not of "c:/X/a".
  bool drive = prefix.size() >= 2 && prefix[1] == ':' && std::isalpha(static_cast<unsigned char>(prefix[0]));
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = path[i];
    char b = prefix[i];
    if (drive && i == 0) {
      a = static_cast<char>(std::tolower(static_cast<unsigned char>(a)));
      b = static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
    }
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::string ExtensionOf(const std::string& path) {
  std::string name = Slashed(path);
  name = name.substr(name.find_last_of('/') + 1);
  // "Housing.stp.3": the number is the version of the file, not its format.
  size_t dot = name.find_last_of('.');
  // One numeric suffix is dropped: "a.stp.3" gives "stp", "a.3" gives no extension and "a.stp.3.2"
  // gives "3".
  if (dot != std::string::npos && dot + 1 < name.size() &&
      name.find_first_not_of("0123456789", dot + 1) == std::string::npos) {
    name.erase(dot);
    dot = name.find_last_of('.');
  }
  return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

GeometryFormat FormatOf(const std::string& path) {
  std::string ext = ExtensionOf(path);
  if (ext == "stp" || ext == "step") return GeometryFormat::kStep;
  if (ext == "igs" || ext == "iges") return GeometryFormat::kIges;
  if (ext == "brep" || ext == "brp") return GeometryFormat::kBrep;
  return GeometryFormat::kNone;
}

bool ReadGeometry(const std::string& path, GeometryFormat format, TopoDS_Shape& shape, std::string& why) {
  try {
    if (format == GeometryFormat::kBrep) {
      BRep_Builder builder;
      if (!BRepTools::Read(shape, path.c_str(), builder)) {
        why = "not a BREP file Open CASCADE reads";
        return false;
      }
    } else if (format == GeometryFormat::kStep || format == GeometryFormat::kIges) {
      std::unique_ptr<XSControl_Reader> reader;
      if (format == GeometryFormat::kStep) {
        reader = std::make_unique<STEPControl_Reader>();
      } else {
        reader = std::make_unique<IGESControl_Reader>();
      }
      if (reader->ReadFile(path.c_str()) != IFSelect_RetDone) {
        why = format == GeometryFormat::kStep ? "not a STEP file Open CASCADE reads" : "not an IGES file Open CASCADE reads";
        return false;
      }
      reader->TransferRoots();
      // Several transferred shapes come back as one compound; none gives a null shape, which is
      // reported below.
      shape = reader->OneShape();
    } else {
      why = "not a format Open CASCADE reads";
      return false;
    }
  } catch (const Standard_Failure& e) {
    why = std::string("Open CASCADE failed: ") + e.GetMessageString();
    return false;
  }
  if (shape.IsNull()) {
    why = "holds no shape";
    return false;
  }
  return true;
}

namespace {

// The export's levels: "stp", "step" and "igs" are DETAILED; the other
// formats read here (brep, iges) ORIGINAL_DATA, the most detailed.
int LevelRank(const std::string& path) {
  std::string ext = ExtensionOf(path);
  return ext == "stp" || ext == "step" || ext == "igs" ? 1 : 0;
}

}  // namespace

TopoDS_Shape ReadRepresentation(const std::vector<std::string>& paths, const FileLookup& lookup,
                                std::map<std::string, TopoDS_Shape>& cache, std::string& problems,
                                uintmax_t maxBytes, size_t* foundCount) {
  std::vector<std::string> candidates;
  for (const std::string& path : paths) {
    if (FormatOf(path) != GeometryFormat::kNone) candidates.push_back(path);
  }
  // Stable, to keep file order within a level: a.stp, b.brep, c.igs are tried as b.brep, a.stp,
  // c.igs.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const std::string& a, const std::string& b) { return LevelRank(a) < LevelRank(b); });
  auto problem = [&problems](const std::string& text) { problems += (problems.empty() ? "" : "; ") + text; };
  for (const std::string& path : candidates) {
    std::string found = FindFile(path, lookup);
    if (found.empty()) {
      problem(path + ": not found");
      continue;
    }
    // Counted before the cache and size checks, so a cached or too large file counts too.
    if (foundCount) ++*foundCount;
    auto cached = cache.find(found);
    // A hit skips the size limit. Only successful reads are cached, so a bad file is tried and
    // reported again for each reference that reaches it.
    if (cached != cache.end()) return cached->second;
    struct stat info {};
    if (maxBytes > 0 && ::stat(found.c_str(), &info) == 0 && static_cast<uintmax_t>(info.st_size) > maxBytes) {
      problem(found + ": larger than " + std::to_string(maxBytes >> 20) + " MiB");
      continue;
    }
    TopoDS_Shape shape;
    std::string why;
    if (ReadGeometry(found, FormatOf(path), shape, why)) {
      cache.emplace(found, shape);
      return shape;
    }
    problem(found + ": " + why);
  }
  return {};
}

bool MeshShape(const TopoDS_Shape& shape, double relative, double angular) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box);
  if (box.IsVoid()) return false;
  const double size = std::sqrt(box.SquareExtent());
  // Constructing the object does the meshing and stores the triangles in the shape's faces, which
  // copies of the shape share. The deflection is absolute: a diagonal of 100 at 0.002 gives 0.2,
  // and the floor keeps it above zero for a tiny shape.
  BRepMesh_IncrementalMesh mesh(shape, std::max(size * relative, 1e-6), false, angular, true);
  return true;
}

std::string FindFile(const std::string& path, const FileLookup& lookup) {
  if (ReadableRegularFile(path)) return path;
  std::string slashed = Slashed(path);
  for (const auto& map : lookup.pathMaps) {
    std::string from = Slashed(map.first);
    if (!StartsWith(slashed, from)) continue;
    // "C:/Products" maps "C:/Products/a.stp", not "C:/ProductsOld/a.stp".
    if (!from.empty() && from.back() != '/' && slashed.size() > from.size() && slashed[from.size()] != '/') continue;
    // The map's right side is joined as it stands: with "C:/Products" mapped to "/data",
    // "C:\Products\a.stp" becomes "/data/a.stp". When the left side ends in a slash the right side
    // needs one too.
    std::string mapped = map.second + slashed.substr(from.size());
    if (ReadableRegularFile(mapped)) return mapped;
  }
  std::string name = slashed.substr(slashed.find_last_of('/') + 1);
  if (name.empty() || name == "." || name == "..") return {};
  for (const std::string& dir : lookup.searchDirectories) {
    std::string candidate = dir + "/" + name;
    if (ReadableRegularFile(candidate)) return candidate;
  }
  return {};
}

std::string NumberText(double value) {
  char text[40];
  // 17 digits bring back any finite double, but fewer often do: 0.1 stops at 15 as "0.1", while
  // 0.1 + 0.2 needs all 17. A NaN equals nothing and simply runs to the end.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

bool ParsePathMap(const std::string& text, std::pair<std::string, std::string>& map) {
  // Splits at the first equals sign, so the right side may hold more of them or be empty; map is
  // left alone on failure.
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  map = {text.substr(0, eq), text.substr(eq + 1)};
  return true;
}

}  // namespace ebomexchange

namespace ebomexchange {

std::string XmlSafe(const std::string& utf8) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += kReplacement;
    } else if (c == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(utf8[i + 2]) == 0xBE || static_cast<unsigned char>(utf8[i + 2]) == 0xBF)) {
      // EF BF BE and EF BF BF are U+FFFE and U+FFFF in UTF-8. One replacement is written for the
      // three bytes, and the loop's own step completes the skip.
      out += kReplacement;
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace ebomexchange

