// The probe table under the module's flat indexes: entries are found across
// growth and collisions, text keys at every length around the short-key
// bound, and the same in huge-page memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VEKHugePages.h"
#include "VEKProbeTable.h"

namespace {

// A table from texts to numbers as the registry index keeps one: short keys
// in the slot, long ones in a text beside it.
constexpr size_t kShort = 10;
struct TextSlot {
  uint32_t hash;
  uint32_t number;  // 0: empty
  VEKSlotText<char16_t, kShort> key;
  bool Empty() const { return number == 0; }
  size_t Hash() const { return hash; }
};

// Hashes texts with VEKTextHash, or all to one value so that every key lies
// in one probe run.
template <class Allocator>
class TextTable {
 public:
  explicit TextTable(bool collide) : collide(collide) {}
  // The number of key, added as number when absent; false when it was there.
  bool Insert(const std::u16string& key, uint32_t number) {
    table.MakeRoom();
    keys.reserve(keys.size() + key.size());
    bool added = false;
    TextSlot& s = table.FindOrAdd(HashOf(key), Holding(key), added);
    if (!added) return false;
    s.hash = static_cast<uint32_t>(HashOf(key));
    s.number = number;
    s.key.Keep(key.data(), key.size(), keys);
    return true;
  }
  // The number of key, 0 when absent.
  uint32_t Find(const std::u16string& key) const {
    const TextSlot* s = table.Find(HashOf(key), Holding(key));
    return s ? s->number : 0;
  }
  VEKProbeTable<TextSlot, Allocator> table{16};

 private:
  size_t HashOf(const std::u16string& key) const { return collide ? 12345 : VEKTextHash()(key); }
  auto Holding(const std::u16string& key) const {
    return [this, &key](const TextSlot& s) {
      return s.hash == static_cast<uint32_t>(HashOf(key)) && s.key.Holds(key.data(), key.size(), keys);
    };
  }
  bool collide;
  std::u16string keys;
};

// Keys of every length from 0 to past the short bound, each also as its
// variants that differ in the first or the last unit only.
std::vector<std::u16string> KeysAroundTheShortBound() {
  std::vector<std::u16string> keys;
  for (size_t length = 0; length <= kShort + 3; ++length) {
    std::u16string key(length, u'k');
    keys.push_back(key);
    if (length == 0) continue;
    key.back() = u'z';
    keys.push_back(key);
    key.front() = u'\u00E9';
    keys.push_back(key);
  }
  return keys;
}

template <class Allocator>
void CheckTextKeys(bool collide, size_t extra) {
  SCOPED_TRACE(collide ? "one hash for all" : "text hash");
  TextTable<Allocator> t(collide);
  std::vector<std::u16string> keys = KeysAroundTheShortBound();
  for (size_t i = 0; i < extra; ++i) keys.push_back(u"/parts/p" + std::u16string(1, u'a' + i % 26) + std::u16string(i / 26, u'x'));
  EXPECT_EQ(t.Find(u""), 0u);
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(t.Insert(keys[i], static_cast<uint32_t>(i + 1))) << i;
  // A key added again keeps the number it was first added with.
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_FALSE(t.Insert(keys[i], 999)) << i;
  EXPECT_EQ(t.table.Size(), keys.size());
  EXPECT_LE(t.table.Size() * 2, t.table.SlotCount());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(t.Find(keys[i]), i + 1) << i;
  // Prefixes and extensions of the keys are other keys.
  EXPECT_EQ(t.Find(std::u16string(kShort + 4, u'k')), 0u);
  EXPECT_EQ(t.Find(u"/parts/p"), 0u);
  EXPECT_EQ(t.Find(u"/parts/pa!"), 0u);
  t.table.Clear();
  EXPECT_EQ(t.table.Size(), 0u);
  EXPECT_EQ(t.Find(keys[1]), 0u);
}

TEST(ProbeTable, TextKeysOfEveryLengthAcrossGrowthAndCollisions) {
  CheckTextKeys<std::allocator<TextSlot>>(false, 3000);
  CheckTextKeys<std::allocator<TextSlot>>(true, 200);
}

// Slots of about 2 MB and more in all come from mapped huge-page memory:
// the same lookups there, and after growing out of it.
TEST(ProbeTable, HugePageSlots) {
  const size_t entries = kVEKHugePage / sizeof(TextSlot);  // the table grows past 2 MB of slots
  CheckTextKeys<VEKHugePageAllocator<TextSlot>>(false, entries);
}

// Addresses a fixed step apart, as the objects of one block are, with the
// pointer hash; FindEach finds the same as Find, in order.
TEST(ProbeTable, AddressKeysAndBulkLookups) {
  struct AddressSlot {
    const void* address;  // null: empty
    size_t position;
    bool Empty() const { return !address; }
    size_t Hash() const { return VEKPointerHash()(address); }
  };
  std::vector<double> block(20000);
  VEKProbeTable<AddressSlot> table(16);
  table.Reserve(block.size() / 2);
  const size_t slots = table.SlotCount();
  for (size_t i = 0; i < block.size(); i += 2) {
    table.MakeRoom();
    table.Add(VEKPointerHash()(&block[i])) = AddressSlot{&block[i], i};
  }
  EXPECT_EQ(table.SlotCount(), slots);  // reserved: no growth
  std::vector<const void*> asked;
  for (const double& d : block) asked.push_back(&d);
  size_t calls = 0;
  table.FindEach(
      asked.size(), [&](size_t k) { return VEKPointerHash()(asked[k]); },
      [&](size_t k, const AddressSlot& s) { return s.address == asked[k]; },
      [&](size_t k, const AddressSlot* found) {
        EXPECT_EQ(k, calls++);
        if (k % 2) {
          EXPECT_EQ(found, nullptr) << k;
        } else {
          ASSERT_NE(found, nullptr) << k;
          EXPECT_EQ(found->position, k);
        }
      });
  EXPECT_EQ(calls, block.size());
}

}  // namespace
