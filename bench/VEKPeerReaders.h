// What a user would write instead of the module's reader: the instance tree
// of an E-BOM file built by a plain expat SAX program and by a pugixml one,
// the benchmark's peers of the reading roads. Both build the same plain
// tree: the documents, the references with their attributes and reps, and
// every instance of the product structure with its identifier, name,
// position and the reference its RefLink names (found by identifier).
#pragma once

#include <array>
#include <string>
#include <vector>

struct VEKPeerAttribute {
  std::string name, type, value;
};

struct VEKPeerReference {
  std::string identifier, name;
  std::vector<VEKPeerAttribute> attributes;
  std::vector<std::string> shapes;  // each Rep's Shape Id
};

struct VEKPeerDocument {
  std::string filePath, identifier, name, type;
};

struct VEKPeerInstance {
  std::string identifier, name, refLink;
  std::array<double, 12> position{};
  int parent = -1;     // -1 below the Root
  int reference = -1;  // index into references, -1 when the RefLink names none
};

struct VEKPeerTree {
  std::vector<VEKPeerDocument> documents;
  std::vector<VEKPeerReference> references;
  std::vector<VEKPeerInstance> instances;  // in document order
};

// False when the file cannot be read or is not well-formed. The expat
// program sets no external entity handler, so nothing outside the file is
// read; pugixml reads no DTD.
bool VEKReadTreeWithExpat(const std::string& path, VEKPeerTree& tree);
bool VEKReadTreeWithPugixml(const std::string& path, VEKPeerTree& tree);
