// The parts' shapes in the report page: a source of one triangle mesh per
// part reference, read from the reference's representation files by whoever
// can read them (the STEP bridge in exchange/). The toolkit itself reads no
// geometry; without a source the page draws boxes where it knows them.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ebomkit {

struct PartMesh {
  // x y z of each vertex, in millimetres in the reference's own frame.
  std::vector<float> vertices;
  // Three vertex numbers (from 0) per triangle.
  std::vector<uint32_t> triangles;
  // The shape's bounds: min x y z, then max x y z.
  std::array<double, 6> box{};
};

class MeshSource {
 public:
  virtual ~MeshSource() = default;
  // The mesh of the part reference named name whose Reps name files (the
  // paths as the E-BOM file writes them, in file order). False when none of
  // them gives a shape; true with the box filled and, where the shape has
  // faces and fits the page, the triangles. Never throws.
  virtual bool MeshOf(const std::string& name, const std::vector<std::string>& files, PartMesh& mesh) noexcept = 0;
  // What was drawn, for the command's summary line ("drew 3 of 4 parts with
  // their shapes"); empty for nothing to say.
  virtual std::string Summary() const noexcept { return {}; }
};

}  // namespace ebomkit
