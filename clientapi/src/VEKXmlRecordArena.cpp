#include "VEKXmlRecordArena.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "VEKXmlRecordArrays.h"

namespace {

static_assert(sizeof(char16_t) == sizeof(unsigned short), "record texts are UTF-16 units");

// Every record and field laid in the arena is aligned to this.
constexpr size_t kAlignment = std::max({alignof(VEKXmlComponent), alignof(VEKXmlDocument),
                                        alignof(VEKXmlAttribute), alignof(double)});
// A block holds the records of about 20,000 instances. Blocks are mapped
// from the system on their own, not taken from the allocator's heap (see
// VEKBlockSource); past a small tree's, they are in huge pages. A larger
// request (a long text) gets a block of its own.
constexpr size_t kBlockBytes = 4 * 1024 * 1024;
static_assert(kBlockBytes >= VEKBlockSource::kHugeBlock && kBlockBytes % kVEKHugePage == 0,
              "the later blocks are whole huge pages");
constexpr int kPositionValues = 12;
// The shared texts: at most this many, each at most this long (attribute
// names and types of a product's schema, not its values).
constexpr size_t kSharedTexts = 1024;
constexpr size_t kSharedLength = 64;

size_t Aligned(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

void* VEKXmlRecordArena::Allocate(size_t bytes) {
  bytes = Aligned(bytes);
  if (bytes > left) {
    const size_t size = std::max(bytes, kBlockBytes);
    char* block = blocks.Take(size);
    if (!block) return nullptr;
    if (size > kBlockBytes) return block;  // its own block: the current one goes on
    next = block;
    left = size;
  }
  void* at = next;
  next += bytes;
  left -= bytes;
  return at;
}

unsigned short* VEKXmlRecordArena::Text(const std::u16string& text) {
  if (text.empty()) return nullptr;
  auto* copy = static_cast<unsigned short*>(Allocate((text.size() + 1) * sizeof(unsigned short)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(unsigned short));
  copy[text.size()] = 0;
  return copy;
}

unsigned short* VEKXmlRecordArena::SharedText(const std::u16string& text) {
  if (text.empty() || text.size() > kSharedLength) return Text(text);
  auto found = shared.find(text);
  if (found != shared.end()) return found->second;
  unsigned short* copy = Text(text);
  if (copy && shared.size() < kSharedTexts) {
    try {
      shared.emplace(text, copy);
    } catch (const std::bad_alloc&) {
      // Not shared: the copy serves this record alone.
    }
  }
  return copy;
}

VEKXmlComponent* VEKXmlRecordArena::NewComponent() {
  void* at = Allocate(sizeof(VEKXmlComponent));
  return at ? new (at) VEKXmlComponent(VEKXmlComponent::NoPosition{}) : nullptr;
}

template <class T>
bool VEKXmlRecordArena::Reserve(T**& array, int count, int& capacity, int entries) {
  if (entries <= capacity) return true;
  const int grown = (entries + vekxml::kGrowthStep - 1) / vekxml::kGrowthStep * vekxml::kGrowthStep;
  void* at = Allocate(static_cast<size_t>(grown) * sizeof(T*));
  if (!at) return false;
  if (count > 0) std::memcpy(at, static_cast<void*>(array), static_cast<size_t>(count) * sizeof(T*));
  array = static_cast<T**>(at);  // the old entries stay in the arena, unused
  capacity = grown;
  return true;
}

bool VEKXmlRecordArena::ReserveChildren(VEKXmlComponent& parent, int count) {
  return Reserve(parent.children, parent.childCount, parent.childCapacity, count);
}

VEKXmlComponent* VEKXmlRecordArena::AddChild(VEKXmlComponent& parent) {
  if (!Reserve(parent.children, parent.childCount, parent.childCapacity, parent.childCount + 1)) {
    return nullptr;
  }
  VEKXmlComponent* added = NewComponent();
  parent.children[parent.childCount++] = added;
  return added;
}

void VEKXmlRecordArena::Fill(VEKXmlComponent& component, const std::u16string& partNumber,
                             const double* position, VEKXmlDocument* document) {
  component.partNumber = Text(partNumber);
  component.position = static_cast<double*>(Allocate(kPositionValues * sizeof(double)));
  if (component.position) std::memcpy(component.position, position, kPositionValues * sizeof(double));
  component.document = document;
}

VEKXmlDocument* VEKXmlRecordArena::NewDocument(const std::u16string& storageName) {
  void* at = Allocate(sizeof(VEKXmlDocument));
  if (!at) return nullptr;
  auto* document = new (at) VEKXmlDocument();
  document->storageName = Text(storageName);
  return document;
}

HRESULT VEKXmlRecordArena::AddAttribute(VEKXmlDocument& document, const std::u16string& name,
                                        const std::u16string& value, const std::u16string& type) {
  if (!Reserve(document.attributes, document.attributeCount, document.attributeCapacity,
               document.attributeCount + 1)) {
    return E_FAIL;
  }
  VEKXmlAttribute* added = nullptr;
  if (void* at = Allocate(sizeof(VEKXmlAttribute))) {
    added = new (at) VEKXmlAttribute();
    added->name = SharedText(name);
    added->value = Text(value);
    added->type = SharedText(type);
  }
  document.attributes[document.attributeCount++] = added;
  return S_OK;
}
