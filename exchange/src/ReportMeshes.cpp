/*
 * Turns a part's representation files into triangles and a box for drawing, and keeps count of how
 * that went. MeshOf reads the shape, triangulates it, copies its faces within a triangle budget
 * and then takes the bounds. The shapes read, the triangles spent, the counts and the findings
 * stay in the object between calls, so the order of calls decides which parts still fit. Summary
 * reports the counts so far.
 */
#include "ebomexchange/ReportMeshes.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <map>
#include <new>
#include <utility>

#include <BRepBndLib.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include "Xde.h"

namespace ebomexchange {
namespace {

// The triangles of shape's faces, each face's nodes placed by its location
// and its triangles turned as the face is; false (and nothing kept) past
// limit triangles.
bool Triangles(const TopoDS_Shape& shape, size_t limit, ebomkit::PartMesh& mesh) {
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    TopLoc_Location location;
    Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(face, location);
    if (t.IsNull() || t->NbNodes() <= 0) continue;
    // Three indices make a triangle, and the face is weighed before it is copied: with a limit of
    // 100 and 90 held, a face of 10 passes and one of 11 drops the whole mesh.
    if (mesh.triangles.size() / 3 + static_cast<size_t>(t->NbTriangles()) > limit) {
      mesh.vertices.clear();
      mesh.triangles.clear();
      return false;
    }
    const gp_Trsf trsf = location.Transformation();
    // Taken before this face's nodes are added. Face nodes count from 1, mesh vertices from 0
    // across faces: with 24 floats held, base is 8 and node 1 becomes vertex 8.
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size() / 3);
    for (int i = 1; i <= t->NbNodes(); ++i) {
      gp_Pnt p = t->Node(i).Transformed(trsf);
      mesh.vertices.insert(mesh.vertices.end(),
                           {static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z())});
    }
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int i = 1; i <= t->NbTriangles(); ++i) {
      int a = 0, b = 0, c = 0;
      t->Triangle(i).Get(a, b, c);
      // An index outside the face would point into another face's vertices or wrap below zero.
      if (std::min({a, b, c}) < 1 || std::max({a, b, c}) > t->NbNodes()) continue;
      // Swapping two corners turns the winding round: 1, 2, 3 becomes 1, 3, 2.
      if (reversed) std::swap(b, c);
      mesh.triangles.insert(mesh.triangles.end(), {base + static_cast<uint32_t>(a - 1), base + static_cast<uint32_t>(b - 1),
                                                   base + static_cast<uint32_t>(c - 1)});
    }
  }
  return true;
}

// The bounds of the drawn vertices, or of the shape itself when none are.
bool Bounds(const TopoDS_Shape& shape, ebomkit::PartMesh& mesh) {
  if (!mesh.vertices.empty()) {
    for (int k = 0; k < 3; ++k) {
      mesh.box[k] = std::numeric_limits<double>::infinity();
      mesh.box[k + 3] = -std::numeric_limits<double>::infinity();
    }
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
      // The lows are in 0 to 2 and the highs in 3 to 5. Float 4 is the second vertex's Y, so it
      // moves box[1] and box[4].
      mesh.box[i % 3] = std::min(mesh.box[i % 3], static_cast<double>(mesh.vertices[i]));
      mesh.box[i % 3 + 3] = std::max(mesh.box[i % 3 + 3], static_cast<double>(mesh.vertices[i]));
    }
    return true;
  }
  Bnd_Box box;
  // With false the box comes from the geometry, not from the triangulation.
  BRepBndLib::Add(shape, box, false);
  if (box.IsVoid()) return false;
  // Get widens the box by its gap, so the gap is cleared first.
  box.SetGap(0.0);
  box.Get(mesh.box[0], mesh.box[1], mesh.box[2], mesh.box[3], mesh.box[4], mesh.box[5]);
  return true;
}

}  // namespace

struct PartMeshes::Shapes {
  std::map<std::string, TopoDS_Shape> read;
  bool prepared = false;
};

PartMeshes::PartMeshes(FileLookup lookup, MeshLimits limits)
    : shapes_(std::make_unique<Shapes>()), lookup_(std::move(lookup)), limits_(limits) {}

// Defined here because deleting Shapes needs its complete type.
PartMeshes::~PartMeshes() = default;

// True means that the box is filled; the triangles may still be empty. The mesh must come in
// empty, since triangles are appended to it and its whole size is charged to the total.
bool PartMeshes::MeshOf(const std::string& name, const std::vector<std::string>& files,
                        ebomkit::PartMesh& mesh) noexcept {
  std::string why;
  try {
    if (!shapes_->prepared) {
      PrepareOpenCascade();
      // Set only after the preparation returns, so one that throws is tried again on the next
      // call.
      shapes_->prepared = true;
    }
    std::string problems;
    size_t found = 0;
    TopoDS_Shape shape = ReadRepresentation(files, lookup_, shapes_->read, problems, limits_.maxFileBytes, &found);
    if (shape.IsNull()) {
      if (problems.empty()) return false;  // no file in a format Open CASCADE reads
      ++parts_;
      // Files written on another machine are often not here: counted, not warned of.
      if (found == 0) {
        ++missing_;
        return false;
      }
      findings_.push_back({Severity::kWarning, "REPRESENTATION_UNREAD",
                           "the part \"" + name + "\" is drawn without its shape (" + problems + ")"});
      return false;
    }
    ++parts_;
    MeshShape(shape, limits_.relativeDeflection, limits_.angularDeflection);
    // The min keeps the unsigned subtraction from wrapping. With a total of 1000 and 900 spent,
    // 100 are left, even if one part may have 500.
    const size_t budget = limits_.maxTotalTriangles - std::min(triangles_, limits_.maxTotalTriangles);
    if (!Triangles(shape, std::min(limits_.maxPartTriangles, budget), mesh)) {
      findings_.push_back({Severity::kWarning, "MESH_TOO_LARGE",
                           "the part \"" + name + "\" is drawn as its box: its shape needs more than " +
                               std::to_string(std::min(limits_.maxPartTriangles, budget)) +
                               " triangles" + (budget < limits_.maxPartTriangles ? " (the page's total)" : "")});
    }
    triangles_ += mesh.triangles.size() / 3;
    if (!mesh.triangles.empty()) ++meshed_;
    // After a refusal the vertices are empty, so the box comes from the shape itself.
    return Bounds(shape, mesh);
  } catch (const Standard_Failure& e) {
    why = std::string("Open CASCADE failed: ") + e.GetMessageString();
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
    why = "an unknown failure";
  }
  // The exception may have come halfway through the copying.
  mesh = ebomkit::PartMesh();
  try {
    // Building this text can itself throw when memory is short; the finding is then lost, as
    // nothing may leave a noexcept method.
    findings_.push_back({Severity::kWarning, "REPRESENTATION_UNREAD",
                         "the part \"" + name + "\" is drawn without its shape (" + why + ")"});
  } catch (...) {
  }
  return false;
}

std::string PartMeshes::Summary() const noexcept {
  try {
    return "drew " + std::to_string(meshed_) + " of " + std::to_string(parts_) + " part" + (parts_ == 1 ? "" : "s") +
           " with their shapes" + (missing_ ? ", " + std::to_string(missing_) + " not found" : "");
  } catch (...) {
    return {};
  }
}

}  // namespace ebomexchange
