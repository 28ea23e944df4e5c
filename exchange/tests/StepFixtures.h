// STEP files for the tests, made with Open CASCADE itself: small XDE
// documents of boxes and cylinders written by its STEP writer.
#pragma once

#include <string>

namespace ebomfixtures {

// Two levels: the top assembly "Gearbox <A&B> \"Ü\"" holds the part "Box"
// twice ("Box A" at the origin, "Box B" at x = 50, the box red), and the
// sub-assembly "Sub" turned 90 degrees about z and moved to (0, 40, 5), which
// holds the part "Cylinder" (radius 5, height 20) once, in place, and the
// part "Twin", two boxes in one shape, turned 30 degrees about (1, 1, 0).
// The cylinder's instance has no name in the file: Open CASCADE's writer
// leaves out the name of an instance whose placement is the identity.
bool WriteSampleAssembly(const std::string& path);

// The top assembly "Bench" (description "test bench", a version of spaces)
// holds the part "Bolt" (id "B-100", description "M8 bolt, 'zinc' Ü",
// version "C" described "released", its definition "as machined") and the
// part "Nut" with no texts beyond what Open CASCADE writes itself, and the
// sub-assembly "Kit" (version "B") holding "Nut" where "Bench" holds it too.
bool WriteDescribedAssembly(const std::string& path);

// The top assembly holds an empty assembly "Hollow" beside a box.
bool WriteEmptyAssembly(const std::string& path);

// A lone box, no assembly.
bool WriteLonePart(const std::string& path);

// Two boxes "Left" and "Right" and no assembly around them.
bool WriteLooseParts(const std::string& path);

// An assembly of count boxes below one assembly, in rows (for benchmarks).
bool WriteWideAssembly(const std::string& path, int count);

// An assembly of count distinct parts, boxes, cylinders and spheres of
// sizes from 5 to 21 mm in turn, each placed once in a grid (for measures).
bool WriteManyParts(const std::string& path, int count);

}  // namespace ebomfixtures
