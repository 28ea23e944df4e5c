/*
 * Two ways of filling the same VEKPeerTree from an XML file. The expat reader streams the file in
 * blocks through ExpatBuilder, whose callbacks keep the open elements as state; the pugixml reader
 * loads the whole document first and then walks it. Both append to the tree they are given, share
 * PositionSlot for the numbers of a position, and call LinkReferences last, because a RefLink may
 * come before the Reference it names.
 */
#include "VEKPeerReaders.h"

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <unordered_map>

namespace {

// "V1".."V9" -> 0..8, "T1".."T3" -> 9..11, else -1.
int PositionSlot(const char* name) {
  // The tests run left to right, so a short name stops at its terminator and no character past it
  // is read. "V10" fails on its third character.
  if ((name[0] != 'V' && name[0] != 'T') || name[1] < '1' || name[1] > '9' || name[2] != '\0') return -1;
  int digit = name[1] - '1';
  if (name[0] == 'V') return digit;
  // T2 has digit 1 and gives slot 10; T4 to T9 give -1.
  return digit < 3 ? 9 + digit : -1;
}

// Each RefLink's reference found by identifier once everything is read.
void LinkReferences(VEKPeerTree& tree) {
  std::unordered_map<std::string, int> byId;
  byId.reserve(tree.references.size());
  // emplace keeps the first entry, so of several references with the same identifier the earliest
  // is the one linked.
  for (size_t i = 0; i < tree.references.size(); ++i) byId.emplace(tree.references[i].identifier, static_cast<int>(i));
  for (VEKPeerInstance& instance : tree.instances) {
    auto found = byId.find(instance.refLink);
    instance.reference = found == byId.end() ? -1 : found->second;
  }
}

class ExpatBuilder {
 public:
  explicit ExpatBuilder(VEKPeerTree& tree) : tree_(tree) {}

  static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<ExpatBuilder*>(data)->OnStart(name, attributes);
  }
  static void XMLCALL End(void* data, const XML_Char* name) { static_cast<ExpatBuilder*>(data)->OnEnd(name); }
  static void XMLCALL Text(void* data, const XML_Char* text, int length) {
    ExpatBuilder* self = static_cast<ExpatBuilder*>(data);
    // Expat may deliver one text in several pieces, so they are appended here and converted only
    // at the end tag.
    if (self->slot_ >= 0) self->text_.append(text, static_cast<size_t>(length));
  }

 private:
  static const char* Get(const XML_Char** attributes, const char* key) {
    for (int i = 0; attributes[i]; i += 2) {
      if (std::strcmp(attributes[i], key) == 0) return attributes[i + 1];
    }
    // Empty text rather than null, as the results are stored into std::string.
    return "";
  }

  void OnStart(const char* name, const XML_Char** a) {
    if (std::strcmp(name, "Child") == 0) {
      VEKPeerInstance instance;
      instance.identifier = Get(a, "Identifier");
      instance.name = Get(a, "Name");
      instance.parent = open_.empty() ? -1 : open_.back();
      // Taken before the push_back, so it is the index the new instance will get. Indices stay
      // good when the vector grows, where pointers would not.
      open_.push_back(static_cast<int>(tree_.instances.size()));
      tree_.instances.push_back(std::move(instance));
    } else if (std::strcmp(name, "RefLink") == 0) {
      if (!open_.empty()) tree_.instances[static_cast<size_t>(open_.back())].refLink = Get(a, "Id");
    } else if ((slot_ = PositionSlot(name)) >= 0) {
      // Drops the text of the previous number; Text appends from here until OnEnd resets slot_.
      text_.clear();
    } else if (std::strcmp(name, "Reference") == 0) {
      tree_.references.push_back({Get(a, "Identifier"), Get(a, "Name"), {}, {}});
      inReference_ = true;
    } else if (std::strcmp(name, "Attribute") == 0) {
      if (inReference_) tree_.references.back().attributes.push_back({Get(a, "Name"), Get(a, "Type"), Get(a, "Value")});
    } else if (std::strcmp(name, "Shape") == 0) {
      if (inReference_) tree_.references.back().shapes.emplace_back(Get(a, "Id"));
    } else if (std::strcmp(name, "Document") == 0) {
      tree_.documents.push_back({Get(a, "FilePath"), Get(a, "Identifier"), Get(a, "Name"), Get(a, "Type")});
    }
  }

  void OnEnd(const char* name) {
    if (slot_ >= 0) {
      if (!open_.empty()) {
        // The innermost open Child receives the number: "2.5" in V5 sets position[4]. Text that is
        // no number gives 0.
        tree_.instances[static_cast<size_t>(open_.back())].position[static_cast<size_t>(slot_)] =
            std::strtod(text_.c_str(), nullptr);
      }
      slot_ = -1;
    } else if (std::strcmp(name, "Child") == 0) {
      // Expat reports an end tag only for a start tag it has matched, so open_ is not empty here.
      open_.pop_back();
    } else if (std::strcmp(name, "Reference") == 0) {
      inReference_ = false;
    }
  }

  VEKPeerTree& tree_;
  // Indices into tree_.instances of the Child elements not yet closed, innermost last; the last
  // one is the parent of the next Child.
  std::vector<int> open_;
  std::string text_;
  // The position slot whose text is being collected, or -1 outside such an element.
  int slot_ = -1;
  bool inReference_ = false;
};

// Appends each Child before descending into it, so a parent always precedes its children. The
// recursion goes as deep as the Child elements nest.
void PugiInstances(const pugi::xml_node& parent, int parentIndex, VEKPeerTree& tree) {
  for (pugi::xml_node child = parent.child("Child"); child; child = child.next_sibling("Child")) {
    VEKPeerInstance instance;
    instance.identifier = child.attribute("Identifier").value();
    instance.name = child.attribute("Name").value();
    // A missing node or attribute reads as empty text in pugixml, so no presence checks are
    // needed.
    instance.refLink = child.child("RefLink").attribute("Id").value();
    for (pugi::xml_node v = child.child("Position").first_child(); v; v = v.next_sibling()) {
      int slot = PositionSlot(v.name());
      if (slot >= 0) instance.position[static_cast<size_t>(slot)] = std::strtod(v.child_value(), nullptr);
    }
    instance.parent = parentIndex;
    int index = static_cast<int>(tree.instances.size());
    tree.instances.push_back(std::move(instance));
    PugiInstances(child, index, tree);
  }
}

}  // namespace

bool VEKReadTreeWithExpat(const std::string& path, VEKPeerTree& tree) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  XML_Parser parser = XML_ParserCreate(nullptr);
  ExpatBuilder builder(tree);
  XML_SetUserData(parser, &builder);
  XML_SetElementHandler(parser, ExpatBuilder::Start, ExpatBuilder::End);
  XML_SetCharacterDataHandler(parser, ExpatBuilder::Text);
  bool ok = true;
  for (;;) {
    void* buffer = XML_GetBuffer(parser, 1 << 16);
    if (!buffer) {
      ok = false;
      break;
    }
    size_t got = std::fread(buffer, 1, 1 << 16, file);
    // A short read marks the end. When the size is an exact multiple of 65536, one more pass reads
    // 0 bytes and passes the final flag, which lets expat reject a document with unclosed
    // elements.
    bool last = got < (1 << 16);
    if (XML_ParseBuffer(parser, static_cast<int>(got), last) != XML_STATUS_OK) {
      ok = false;
      break;
    }
    if (last) break;
  }
  XML_ParserFree(parser);
  std::fclose(file);
  // After a failure the tree keeps what was read so far, with its RefLinks not looked up.
  if (ok) LinkReferences(tree);
  return ok;
}

bool VEKReadTreeWithPugixml(const std::string& path, VEKPeerTree& tree) {
  pugi::xml_document document;
  if (!document.load_file(path.c_str())) return false;
  pugi::xml_node root = document.child("E-BOM");
  auto structure = [&tree](const pugi::xml_node& exposition) {
    for (pugi::xml_node s = exposition.child("Structure"); s; s = s.next_sibling("Structure")) {
      // The Root itself is no instance: its direct children get parent -1.
      PugiInstances(s.child("Root"), -1, tree);
      for (pugi::xml_node r = s.child("Reference"); r; r = r.next_sibling("Reference")) {
        VEKPeerReference reference{r.attribute("Identifier").value(), r.attribute("Name").value(), {}, {}};
        for (pugi::xml_node a = r.child("Attribute"); a; a = a.next_sibling("Attribute")) {
          reference.attributes.push_back(
              {a.attribute("Name").value(), a.attribute("Type").value(), a.attribute("Value").value()});
        }
        for (pugi::xml_node rep = r.child("Rep"); rep; rep = rep.next_sibling("Rep")) {
          reference.shapes.emplace_back(rep.child("Shape").attribute("Id").value());
        }
        tree.references.push_back(std::move(reference));
      }
    }
  };
  for (pugi::xml_node d = root.child("Document"); d; d = d.next_sibling("Document")) {
    tree.documents.push_back({d.attribute("FilePath").value(), d.attribute("Identifier").value(),
                              d.attribute("Name").value(), d.attribute("Type").value()});
    // The product structure may stand inside a document as well as below the root.
    structure(d.child("Exposition"));
  }
  structure(root.child("Exposition"));
  LinkReferences(tree);
  return true;
}
