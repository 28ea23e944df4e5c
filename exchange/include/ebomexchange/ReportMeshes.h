// The parts' shapes for `ebom report`: each part's representation file,
// found and read as to-step finds and reads it, triangulated coarsely and
// handed to the page as one mesh per reference. Bounded: files past a size,
// parts past a number of triangles and a page past its total are drawn as
// their boxes (or not at all when not read), each with a warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ebomexchange/Exchange.h"
#include "ebomkit/ReportMeshes.h"

namespace ebomexchange {

struct MeshLimits {
  double relativeDeflection = 0.005;  // of the part's diagonal: the chord's greatest distance from the surface
  double angularDeflection = 0.5;     // radians between the normals along a chord
  uintmax_t maxFileBytes = uintmax_t{256} << 20;
  size_t maxPartTriangles = 200000;
  size_t maxTotalTriangles = 2000000;
};

class PartMeshes : public ebomkit::MeshSource {
 public:
  explicit PartMeshes(FileLookup lookup, MeshLimits limits = MeshLimits());
  ~PartMeshes() override;
  PartMeshes(const PartMeshes&) = delete;
  PartMeshes& operator=(const PartMeshes&) = delete;

  bool MeshOf(const std::string& name, const std::vector<std::string>& files,
              ebomkit::PartMesh& mesh) noexcept override;

  // REPRESENTATION_UNREAD (a part whose files are found but unreadable or
  // too large: no shape), MESH_TOO_LARGE (a part or the page past its
  // triangles: its box). Parts whose files are not found at all are only
  // counted (in Summary): files written on another machine often are not.
  const std::vector<Finding>& Findings() const { return findings_; }
  // "drew N of M parts with their shapes[, K not found]".
  std::string Summary() const noexcept override;

 private:
  struct Shapes;
  std::unique_ptr<Shapes> shapes_;
  FileLookup lookup_;
  MeshLimits limits_;
  std::vector<Finding> findings_;
  size_t parts_ = 0, meshed_ = 0, missing_ = 0, triangles_ = 0;
};

}  // namespace ebomexchange
