/*
 * Finds the differences between two product models and prints them as text or JSON. DiffModels
 * fills one list of ModelChange in a fixed order: InstanceDiff walks both instance trees in step,
 * then references, documents and technological objects are matched by identifier. Which fields of
 * a ModelChange are set depends on its kind, and both writers rely on that, so a new kind has to
 * be handled where it is recorded and where it is printed. ModelDiff::Run loads the files,
 * compares either the models or their bills of materials, and turns the number of changes into an
 * exit status.
 */
#include "ebomkit/ModelDiff.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ReadingInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ebomkit/BillOfMaterials.h"
#include "ebomkit/JsonWriter.h"
#include "ebomkit/LevelPath.h"
#include "ebomkit/TextIndex.h"
#include "ebomkit/ToolError.h"
#include "printing/TextEscape.h"

namespace ebomkit {
namespace {

// What the writers need to know about a kind of change: its name in the JSON output, its mark, and
// its subject's word in the text.
struct KindInfo {
  const char* name;
  char mark;
  const char* what;  // the subject's word in the text output
};

// The table is indexed by the numeric value of the kind, without a check, so its rows must stand
// in the order of the ChangeKind enumerators. A kind added in the middle of one needs its row at
// the same place in the other.
const KindInfo& Info(ChangeKind kind) {
  static const KindInfo kInfo[] = {
      {"instance-added", '+', "instance"},
      {"instance-removed", '-', "instance"},
      {"instance-renamed", '~', "instance"},
      {"instance-moved", '~', "instance"},
      {"instance-reference", '~', "instance"},
      {"instance-name", '~', "instance"},
      {"reference-added", '+', "reference"},
      {"reference-removed", '-', "reference"},
      {"reference-name", '~', "reference"},
      {"attribute-added", '+', "reference"},
      {"attribute-removed", '-', "reference"},
      {"attribute-changed", '~', "reference"},
      {"representation-added", '+', "reference"},
      {"representation-removed", '-', "reference"},
      {"representation-changed", '~', "reference"},
      {"document-added", '+', "document"},
      {"document-removed", '-', "document"},
      {"document-changed", '~', "document"},
      {"techobject-added", '+', "techObject"},
      {"techobject-removed", '-', "techObject"},
      {"techobject-changed", '~', "techObject"},
  };
  return kInfo[static_cast<size_t>(kind)];
}

// --- lists keyed by a name: attributes, representations, links ---

struct Keyed {
  std::string key;  // unique in its list: the name, then "#2", "#3" for repeats
  // The plain name for the output; it stays as it is when NumberRepeats changes the key.
  std::string label;
  std::string value;
  std::string type;
};

// Makes the keys of a list unique: the second entry of one name gets "#2".
void NumberRepeats(std::vector<Keyed>& list) {
  std::unordered_map<std::string, int> seen;
  for (Keyed& k : list) {
    // Counts by the name as it was, since the key is changed only afterwards: a, a, b, a become a,
    // a#2, b, a#3.
    int n = ++seen[k.key];
    if (n > 1) k.key += "#" + std::to_string(n);
  }
}

// Calls emit(old, new) for each entry whose value or type differs, that is
// only in the old list (new null) or only in the new one (old null): the
// old list's order first, then the added entries in the new list's order.
template <class Emit>
void DiffKeyed(std::vector<Keyed> a, std::vector<Keyed> b, Emit emit) {
  // Both lists are taken by value, so their keys can be rewritten without touching the caller's.
  // Repeats are then paired by their order: the second "a" of one list is compared with the second
  // "a" of the other.
  NumberRepeats(a);
  NumberRepeats(b);
  // The keys are viewed in the two lists, which outlive the tables.
  std::unordered_map<std::string_view, const Keyed*> inB(2 * b.size());
  for (const Keyed& k : b) inB.emplace(k.key, &k);
  // Asking for twice as many buckets as there are entries avoids rehashing while the table fills.
  std::unordered_set<std::string_view> inA(2 * a.size());
  for (const Keyed& k : a) {
    inA.insert(k.key);
    auto found = inB.find(k.key);
    if (found == inB.end()) {
      emit(&k, nullptr);
    } else if (found->second->value != k.value || found->second->type != k.type) {
      emit(&k, found->second);
    }
  }
  for (const Keyed& k : b) {
    if (!inA.count(k.key)) emit(nullptr, &k);
  }
}

// Lists equal entry by entry have no change: the common case, told without
// building the keyed lists and their tables.
bool SameAttributes(const std::vector<ebom::Attribute>& a, const std::vector<ebom::Attribute>& b) {
  // The form of std::equal with both ends gives false for lists of different length. The same
  // attributes in another order also give false; DiffKeyed then matches them by name.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ebom::Attribute& x, const ebom::Attribute& y) {
    return x.name == y.name && x.value == y.value && x.type == y.type;
  });
}

// Key and label start out as the same name; DiffKeyed numbers the keys of repeats later.
std::vector<Keyed> KeyedAttributes(const std::vector<ebom::Attribute>& attributes) {
  std::vector<Keyed> out;
  for (const ebom::Attribute& a : attributes) out.push_back({a.name, a.name, a.value, a.type});
  return out;
}

// The identifier an entry of a registry is matched by.
const std::string& IdentifierOf(const ModelDocument& d) { return d.id; }
// These overloads let DiffById serve all three registries with one template.
const std::string& IdentifierOf(const ModelReference& r) { return r.id; }
const std::string& IdentifierOf(const ebom::TechObject& t) { return t.id; }

// Calls emit(old, new) for the entries of two registries matched by
// identifier, in the same order as DiffKeyed; new or old is null for an entry
// of one file only. The first entry of an identifier is the one matched.
template <class T, class Emit>
void DiffById(const std::vector<T>& a, const std::vector<T>& b, Emit emit) {
  // The first entry of each identifier of b, by the identifier's number.
  TextIndex<char> inB;
  std::vector<const T*> firstB;
  for (const T& x : b) {
    // firstB grows only when the identifier is new, so that its positions stay equal to the
    // numbers inB gives out. The lookup firstB[found] below depends on this.
    if (inB.Insert(IdentifierOf(x)).second) firstB.push_back(&x);
  }
  TextIndex<char> inA;
  for (const T& x : a) {
    // A repeated identifier in the old list is passed over, so emit is called at most once for
    // each identifier.
    if (!inA.Insert(IdentifierOf(x)).second) continue;
    const size_t found = inB.Find(IdentifierOf(x));
    emit(&x, found == TextIndex<char>::kNone ? nullptr : firstB[found]);
  }
  // Goes over firstB rather than b, so that an added identifier that is repeated is reported once.
  for (const T* x : firstB) {
    if (!inA.Contains(IdentifierOf(*x))) emit(nullptr, x);
  }
}

// Keeps an entry that is missing (nullopt, printed as "(none)") apart from one that is there with
// an empty value.
std::optional<std::string> Maybe(const Keyed* k) {
  if (!k) return std::nullopt;
  return k->value;
}

// The braces value-initialise the record, so a caller sets only the fields its kind uses.
ModelChange Change(ChangeKind kind, const std::string& subject) {
  ModelChange c{};
  c.kind = kind;
  c.subject = subject;
  return c;
}

// --- instances ---

bool BitIdentical(const std::array<double, 12>& a, const std::array<double, 12>& b) {
  // Compares bits, not numbers: a NaN equals the same NaN, while 0.0 and -0.0 differ. Callers use
  // it as a quick way to say "unchanged" and go on to MotionBetween when it fails.
  return std::memcmp(a.data(), b.data(), sizeof(double) * 12) == 0;
}

// Finds, for the unmatched instances of one parent in the new file, an
// unmatched instance of the old file with the same reference and a position
// within the tolerances. Old instances are filed by reference and by the
// grid cell (of the translation tolerance) of their translation, so that a
// search looks at the neighbouring cells only.
class RenameFinder {
 public:
  RenameFinder(const ProductTree& oldTree, const ProductTree& newTree, const DiffOptions& options)
      : old_(oldTree), new_(newTree), options_(options) {
    // A cell size of 0 turns the grid off, and Key then uses the exact bits of the translation.
    cell_ = options.tolerance > 0 && std::isfinite(options.tolerance) ? options.tolerance : 0;
  }

  void Add(size_t oldComponent) { cells_[Key(old_, oldComponent, 0, 0, 0)].items.push_back(oldComponent); }

  // The old component taken for newComponent, or none.
  std::optional<size_t> Take(size_t newComponent) {
    // Two coordinates within one tolerance of each other lie in the same or in neighbouring cells,
    // so one step each way is enough: 3 * 3 * 3 = 27 lookups. With the grid off there is a single
    // lookup. The first candidate that fits is taken, not the nearest one.
    int reach = cell_ > 0 ? 1 : 0;
    for (int dx = -reach; dx <= reach; ++dx) {
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dz = -reach; dz <= reach; ++dz) {
          auto found = cells_.find(Key(new_, newComponent, dx, dy, dz));
          if (found == cells_.end()) continue;
          Cell& cell = found->second;
          // Taken ones at the front are passed once, so that many instances
          // in one place are paired in linear time.
          while (cell.start < cell.items.size() && used_.count(cell.items[cell.start])) ++cell.start;
          for (size_t i = cell.start; i < cell.items.size(); ++i) {
            size_t candidate = cell.items[i];
            // One taken out of turn, behind start, is still in the list and has to be skipped
            // here.
            if (used_.count(candidate)) continue;
            const auto& a = old_.Snapshot().components[candidate].position;
            const auto& b = new_.Snapshot().components[newComponent].position;
            // Sharing a cell or a neighbouring one only makes a candidate; the actual distance and
            // the rotation decide. Identical bits are accepted at once, which also covers
            // positions holding a NaN, as IsMoved would call those moved.
            if (BitIdentical(a, b) || !IsMoved(MotionBetween(a, b), options_)) {
              // An old instance can be the partner of one new instance only.
              used_.insert(candidate);
              return candidate;
            }
          }
        }
      }
    }
    return std::nullopt;
  }

  // Fresh tables rather than clear(): clear() wipes every bucket the
  // largest parent ever needed, once for each parent after it.
  void Clear() {
    decltype(cells_)().swap(cells_);
    decltype(used_)().swap(used_);
  }

 private:
  // The reference and the translation's cell, shifted by (dx, dy, dz)
  // cells; without a tolerance the exact bits of the translation.
  std::string Key(const ProductTree& tree, size_t c, int dx, int dy, int dz) const {
    const ModelComponent& component = tree.Snapshot().components[c];
    std::string key = tree.ReferenceIdOf(c);
    // Ends the identifier before the raw bytes of the three cell numbers. As the reference is part
    // of the key, instances of different references are never paired as a rename.
    key += '\0';
    const int shift[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i) {
      // Elements 9 to 11 of a position are the translation, 0 to 8 the rotation, as in
      // MotionBetween.
      double t = component.position[9 + i];
      long long cell;
      if (cell_ > 0 && std::isfinite(t)) {
        // With a tolerance of 0.5, 1.2 falls into cell floor(2.4) = 2 and 1.6 into cell floor(3.2)
        // = 3: they are 0.4 apart and are found through the neighbour.
        double q = std::floor(t / cell_);
        constexpr double kLimit = 1e15;  // beyond, all share one cell: still correct, only slower
        // The clamp has to come before the cast, as converting a double outside the range of long
        // long is undefined.
        q = q > kLimit ? kLimit : (q < -kLimit ? -kLimit : q);
        cell = static_cast<long long>(q) + shift[i];
      } else {
        // The shift is not applied to raw bits, so such a coordinate matches only one with the
        // very same bits.
        std::memcpy(&cell, &t, sizeof cell);
      }
      key.append(reinterpret_cast<const char*>(&cell), sizeof cell);
    }
    return key;
  }

  const ProductTree& old_;
  const ProductTree& new_;
  const DiffOptions& options_;
  double cell_ = 0;
  struct Cell {
    std::vector<size_t> items;  // in the old file's order
    size_t start = 0;           // items before it are taken
  };
  std::unordered_map<std::string, Cell> cells_;
  // Old components already taken, for the current parent only, since Clear drops them.
  std::unordered_set<size_t> used_;
};

// Walks the two trees in step and records what happened to each instance. Match decides which
// children belong together, Compare reports how a pair differs, and Walk keeps the two paths in
// line with the pair being looked at.
class InstanceDiff {
 public:
  InstanceDiff(const ProductTree& oldTree, const ProductTree& newTree, const DiffOptions& options,
               std::vector<ModelChange>& out)
      : old_(oldTree), new_(newTree), o_(oldTree.Snapshot()), n_(newTree.Snapshot()), options_(options),
        out_(out), renames_(oldTree, newTree, options) {}

  void Run() {
    // Without a product structure in either file there are no instances to compare. With one in a
    // single file, the whole product is one added or removed instance.
    if (!o_.root && !n_.root) return;
    if (!o_.root) {
      Added(*n_.root, n_.components[*n_.root].id);
      return;
    }
    if (!n_.root) {
      Removed(*o_.root, o_.components[*o_.root].id);
      return;
    }
    // The two top products are the same product whatever their identifiers.
    Walk(*o_.root, *n_.root);
  }

 private:
  struct Step {
    enum Type : char { kRemoved, kAdded, kMatched, kRenamed } type;
    // Not used in a step of type kAdded, as newChild is not in one of type kRemoved; Match puts 0
    // there.
    size_t oldChild;
    size_t newChild;
  };
  // The steps below one matched pair; the paths hold one level per frame.
  struct Frame {
    std::vector<Step> steps;
    size_t next = 0;
  };

  // Depth first with an explicit stack, so the depth of the product does not use up the call
  // stack. Each frame owns one level of oldPath_ and of newPath_, the top products included, and
  // both are popped with the frame.
  void Walk(size_t oldRoot, size_t newRoot) {
    oldPath_.Push(o_.components[oldRoot].id);
    newPath_.Push(n_.components[newRoot].id);
    // The top products are paired without comparing identifiers, so a difference between these is
    // reported as a rename.
    if (o_.components[oldRoot].id != n_.components[newRoot].id) Renamed();
    Compare(oldRoot, newRoot);
    std::vector<Frame> stack;
    stack.push_back({Match(oldRoot, newRoot), 0});
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.steps.size()) {
        stack.pop_back();
        oldPath_.Pop();
        newPath_.Pop();
        continue;
      }
      // A copy, so that the step stays valid once a push has moved the frames.
      Step step = f.steps[f.next++];
      if (step.type == Step::kRemoved) {
        oldPath_.Push(o_.components[step.oldChild].id);
        // One record stands for the instance and all below it: its children get no steps of their
        // own, and the record carries their number instead. Having no frame, its level is taken
        // off the path at once.
        Removed(step.oldChild, oldPath_.Text());
        oldPath_.Pop();
        continue;
      }
      if (step.type == Step::kAdded) {
        newPath_.Push(n_.components[step.newChild].id);
        Added(step.newChild, newPath_.Text());
        newPath_.Pop();
        continue;
      }
      oldPath_.Push(o_.components[step.oldChild].id);
      newPath_.Push(n_.components[step.newChild].id);
      // Comes after both pushes, as Renamed and Compare read the paths of this pair.
      if (step.type == Step::kRenamed) Renamed();
      Compare(step.oldChild, step.newChild);
      // Match has finished with its scratch vectors and with renames_ when it returns, so the
      // frames on the stack can all share them.
      Frame child{Match(step.oldChild, step.newChild), 0};
      stack.push_back(std::move(child));  // f is not used after this
    }
  }

  // Pairs the children of two matched instances: by identifier (the k-th of
  // an identifier with the k-th), then the renamed ones; removed first.
  std::vector<Step> Match(size_t oldParent, size_t newParent) {
    const std::vector<size_t>& a = o_.components[oldParent].children;
    const std::vector<size_t>& b = n_.components[newParent].children;
    std::vector<Step> steps;
    if (a.empty() && b.empty()) return steps;
    // The same identifiers in the same order pair one to one (the k-th of
    // an identifier is then at the same place in both): the common case,
    // told without sorting.
    if (std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](size_t x, size_t y) {
          return o_.components[x].id == n_.components[y].id;
        })) {
      steps.reserve(b.size());
      for (size_t j = 0; j < b.size(); ++j) steps.push_back({Step::kMatched, a[j], b[j]});
      return steps;
    }
    // The old children's positions sorted by identifier, each identifier's
    // in their order, and how many of each identifier are taken (counted at
    // the first of them): no map and no heap node per child.
    auto idOf = [&](size_t i) -> const std::string& { return o_.components[a[i]].id; };
    byId_.resize(a.size());
    for (size_t i = 0; i < a.size(); ++i) byId_[i] = i;
    // Equal identifiers are ordered by position, which is what pairs the k-th with the k-th. Old
    // children b, a, b give the order 1, 0, 2.
    std::sort(byId_.begin(), byId_.end(), [&](size_t x, size_t y) {
      int order = idOf(x).compare(idOf(y));
      return order < 0 || (order == 0 && x < y);
    });
    // Only the slot at the first of each identifier's group is used.
    taken_.assign(a.size(), 0);
    std::vector<bool> oldMatched(a.size(), false);
    std::vector<std::optional<size_t>> partner(b.size());  // position in a
    bool unmatchedNew = false;
    for (size_t j = 0; j < b.size(); ++j) {
      const std::string& id = n_.components[b[j]].id;
      auto first = std::lower_bound(byId_.begin(), byId_.end(), id,
                                    [&](size_t x, const std::string& key) { return idOf(x) < key; });
      // For old children b, a, b and new b, b, c: the first b finds group 1 with none taken and
      // gets old position 0, the second gets position 2, and c finds group 3, past the end, so it
      // stays unmatched. The old a is left for the rename search.
      size_t group = static_cast<size_t>(first - byId_.begin());
      // A group at a.size() has no slot in taken_, so that must not be read.
      size_t next = group + (group < a.size() ? taken_[group] : 0);
      // next may have run past its group into the following identifier, once all of this one are
      // taken; comparing the identifier again catches that.
      if (next < a.size() && idOf(byId_[next]) == id) {
        partner[j] = byId_[next];
        ++taken_[group];
        oldMatched[*partner[j]] = true;
      } else {
        unmatchedNew = true;
      }
    }
    std::vector<bool> renamed(b.size(), false);
    // A rename needs a child left over on both sides, so the tables are filled only when a new
    // child is unmatched, and searched only when an old one is too.
    if (unmatchedNew) {
      // Drops the instances of the parent handled before; otherwise a child could be paired with
      // an old one from another parent.
      renames_.Clear();
      bool any = false;
      for (size_t i = 0; i < a.size(); ++i) {
        if (!oldMatched[i]) {
          renames_.Add(a[i]);
          any = true;
        }
      }
      if (any) {
        // Take gives back a component index, while partner and oldMatched go by the position in a;
        // this leads from one to the other.
        std::unordered_map<size_t, size_t> positionInA;
        for (size_t i = 0; i < a.size(); ++i) {
          if (!oldMatched[i]) positionInA.emplace(a[i], i);
        }
        for (size_t j = 0; j < b.size(); ++j) {
          // Partners found by identifier stand, even where another position would fit better.
          if (partner[j]) continue;
          if (std::optional<size_t> taken = renames_.Take(b[j])) {
            partner[j] = positionInA.at(*taken);
            oldMatched[*partner[j]] = true;
            renamed[j] = true;
          }
        }
      }
    }
    // Removed children come first, in the old order; the added and paired ones follow in the new
    // file's order, which makes the output follow the new file.
    for (size_t i = 0; i < a.size(); ++i) {
      if (!oldMatched[i]) steps.push_back({Step::kRemoved, a[i], 0});
    }
    for (size_t j = 0; j < b.size(); ++j) {
      if (!partner[j]) {
        steps.push_back({Step::kAdded, 0, b[j]});
      } else {
        steps.push_back({renamed[j] ? Step::kRenamed : Step::kMatched, a[*partner[j]], b[j]});
      }
    }
    return steps;
  }

  // Reports position, reference and name as separate changes, so one pair can give up to three
  // records, all under the path in the new file.
  void Compare(size_t oldC, size_t newC) {
    const ModelComponent& a = o_.components[oldC];
    const ModelComponent& b = n_.components[newC];
    if (!BitIdentical(a.position, b.position)) {
      Motion m = MotionBetween(a.position, b.position);
      // Bits that differ by less than the tolerances are no change and leave no record.
      if (IsMoved(m, options_)) {
        ModelChange c = Change(ChangeKind::kInstanceMoved, newPath_.Text());
        c.translation = m.translation;
        c.distance = m.distance;
        c.angle = m.angle;
        out_.push_back(std::move(c));
      }
    }
    const std::string& oldRef = old_.ReferenceIdOf(oldC);
    const std::string& newRef = new_.ReferenceIdOf(newC);
    // Compared by identifier, as the indexes of references in two files have nothing to do with
    // each other.
    if (oldRef != newRef) {
      ModelChange c = Change(ChangeKind::kInstanceReference, newPath_.Text());
      c.oldValue = oldRef;
      c.newValue = newRef;
      out_.push_back(std::move(c));
    }
    if (a.name != b.name) {
      ModelChange c = Change(ChangeKind::kInstanceName, newPath_.Text());
      c.oldValue = a.name;
      c.newValue = b.name;
      out_.push_back(std::move(c));
    }
  }

  void Renamed() {
    ModelChange c = Change(ChangeKind::kInstanceRenamed, newPath_.Text());
    // Both are whole paths, so a renamed parent further up shows in them too, though only the pair
    // whose own identifiers differ is recorded as renamed.
    c.oldPath = oldPath_.Text();
    out_.push_back(std::move(c));
  }

  // The path is passed in because Run calls this for a lone top product, before anything is on
  // newPath_.
  void Added(size_t c, std::string path) {
    ModelChange change = Change(ChangeKind::kInstanceAdded, std::move(path));
    change.reference = new_.ReferenceIdOf(c);
    change.below = new_.Below(c);
    out_.push_back(std::move(change));
  }

  void Removed(size_t c, std::string path) {
    ModelChange change = Change(ChangeKind::kInstanceRemoved, std::move(path));
    change.reference = old_.ReferenceIdOf(c);
    change.below = old_.Below(c);
    out_.push_back(std::move(change));
  }

  // Trees, options and the list of changes are held by reference and must outlive this object.
  const ProductTree& old_;
  const ProductTree& new_;
  const ModelSnapshot& o_;
  const ModelSnapshot& n_;
  const DiffOptions& options_;
  std::vector<ModelChange>& out_;
  RenameFinder renames_;
  std::vector<size_t> byId_;   // Match's scratch, kept for its memory
  std::vector<size_t> taken_;
  // The paths of the pair being compared.
  LevelPath oldPath_{'/'};
  LevelPath newPath_{'/'};
};

// --- references, documents, technological objects ---

void DiffReferences(const ModelSnapshot& o, const ModelSnapshot& n, std::vector<ModelChange>& out) {
  DiffById(o.references, n.references, [&](const ModelReference* a, const ModelReference* b) {
    if (!a || !b) {
      // A reference in one file only gives a single record with its name; its attributes and
      // representations are not listed one by one.
      ModelChange c = Change(a ? ChangeKind::kReferenceRemoved : ChangeKind::kReferenceAdded,
                             (a ? a : b)->id);
      (a ? c.oldValue : c.newValue) = (a ? a : b)->name;
      out.push_back(std::move(c));
      return;
    }
    if (a->name != b->name) {
      ModelChange c = Change(ChangeKind::kReferenceName, a->id);
      c.oldValue = a->name;
      c.newValue = b->name;
      out.push_back(std::move(c));
    }
    if (!SameAttributes(a->attributes, b->attributes)) {
      DiffKeyed(KeyedAttributes(a->attributes), KeyedAttributes(b->attributes), [&](const Keyed* x, const Keyed* y) {
        // No old entry means added and no new entry means removed. With both there, value or type
        // differs, as DiffKeyed leaves equal entries out.
        ModelChange c = Change(!x ? ChangeKind::kAttributeAdded
                                  : (!y ? ChangeKind::kAttributeRemoved : ChangeKind::kAttributeChanged),
                               a->id);
        c.field = (x ? x : y)->label;
        c.oldValue = Maybe(x);
        c.newValue = Maybe(y);
        // The type is kept beside the value, so that an attribute with the same value and another
        // type can still be told apart in the output.
        if (x) c.oldType = x->type;
        if (y) c.newType = y->type;
        out.push_back(std::move(c));
      });
    }
    // Static, so that shapeOf can return a reference for a representation without a shape.
    static const std::string kNoShape;
    auto shapeOf = [](const ModelRep& rep) -> const std::string& { return rep.shape ? rep.shape->id : kNoShape; };
    bool sameReps = std::equal(a->reps.begin(), a->reps.end(), b->reps.begin(), b->reps.end(),
                               [&](const ModelRep& x, const ModelRep& y) {
                                 return x.identifier == y.identifier && x.name == y.name && shapeOf(x) == shapeOf(y);
                               });
    if (sameReps) return;
    auto reps = [&](const ModelReference& r) {
      std::vector<Keyed> list;
      // The identifier is the key, the shape's identifier the value and the name the type, so a
      // change of either of the last two is found by DiffKeyed.
      for (const ModelRep& rep : r.reps) list.push_back({rep.identifier, rep.identifier, shapeOf(rep), rep.name});
      return list;
    };
    DiffKeyed(reps(*a), reps(*b), [&](const Keyed* x, const Keyed* y) {
      ModelChange c = Change(!x ? ChangeKind::kRepresentationAdded
                                : (!y ? ChangeKind::kRepresentationRemoved : ChangeKind::kRepresentationChanged),
                             a->id);
      c.field = (x ? x : y)->label;
      c.oldValue = Maybe(x);  // the shape file
      c.newValue = Maybe(y);
      if (x) c.oldType = x->type;  // the level ("DETAILED", ...)
      if (y) c.newType = y->type;
      out.push_back(std::move(c));
    });
  });
}

// A field of a document or technological object that changed: one '~' line.
void FieldChanged(ChangeKind kind, const std::string& subject, const std::string& field,
                  std::optional<std::string> before, std::optional<std::string> after,
                  std::vector<ModelChange>& out) {
  // Optionals are compared, so a value that is missing differs from one that is empty.
  if (before == after) return;
  ModelChange c = Change(kind, subject);
  c.field = field;
  c.oldValue = std::move(before);
  c.newValue = std::move(after);
  out.push_back(std::move(c));
}

// The same for a text that is always there: compared in place, copied only
// when it changed (most fields of most entries are the same).
void FieldChanged(ChangeKind kind, const std::string& subject, const char* field, const std::string& before,
                  const std::string& after, std::vector<ModelChange>& out) {
  if (before == after) return;
  // The explicit types pick the overload above, which makes the record; passing the arguments as
  // they came would call this one again.
  FieldChanged(kind, subject, std::string(field), std::optional<std::string>(before),
               std::optional<std::string>(after), out);
}

// Gives "A, B" for A and B, and an empty text for an empty list.
std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
  return out;
}

void DiffDocuments(const ModelSnapshot& o, const ModelSnapshot& n, std::vector<ModelChange>& out) {
  // Turns indexes into the file's own document list into identifiers, which are what two files
  // have in common. They are joined in their order, so the same targets in another order count as
  // a change.
  auto pointsTo = [](const ModelSnapshot& s, const ModelDocument& d) {
    std::vector<std::string> ids;
    for (size_t t : d.pointsTo) ids.push_back(s.documents[t].id);
    return Joined(ids);
  };
  auto issuedFrom = [](const ModelSnapshot& s, const ModelDocument& d) -> std::optional<std::string> {
    if (!d.issuedFrom) return std::nullopt;
    return s.documents[*d.issuedFrom].id;
  };
  DiffById(o.documents, n.documents, [&](const ModelDocument* a, const ModelDocument* b) {
    if (!a || !b) {
      const ModelDocument& d = a ? *a : *b;
      ModelChange c = Change(a ? ChangeKind::kDocumentRemoved : ChangeKind::kDocumentAdded, d.id);
      // For an added or removed document, field carries its type and the value its path; both
      // writers print them under those names.
      c.field = d.type;
      (a ? c.oldValue : c.newValue) = d.path;
      out.push_back(std::move(c));
      return;
    }
    const ChangeKind k = ChangeKind::kDocumentChanged;
    const std::string& id = a->id;
    // Each field that differs gives its own record, in the order of these calls.
    FieldChanged(k, id, "type", a->type, b->type, out);
    FieldChanged(k, id, "name", a->name, b->name, out);
    FieldChanged(k, id, "filePath", a->path, b->path, out);
    FieldChanged(k, id, "sourceKey", a->sourceUuid, b->sourceUuid, out);
    FieldChanged(k, id, "pointsTo", pointsTo(o, *a), pointsTo(n, *b), out);
    FieldChanged(k, id, "issuedFrom", issuedFrom(o, *a), issuedFrom(n, *b), out);
    if (SameAttributes(a->attributes, b->attributes)) return;
    DiffKeyed(KeyedAttributes(a->attributes), KeyedAttributes(b->attributes), [&](const Keyed* x, const Keyed* y) {
      FieldChanged(k, id, "attribute " + (x ? x : y)->label, Maybe(x), Maybe(y), out);
    });
  });
}

// Puts all four parts into one text, so that a change in any of these shows up as a change of the
// link.
std::string LinkText(const ebom::ObjectLink& l) {
  return "id=" + l.id + " sourceId=" + l.sourceId + " relativeId=" + l.relativeId + " type=" + l.type;
}

std::string DataText(const ebom::Data& d) { return d.application + ": " + d.data; }

void DiffTechObjects(const ModelSnapshot& o, const ModelSnapshot& n, std::vector<ModelChange>& out) {
  auto owner = [](const ebom::TechObject& t) -> std::optional<std::string> {
    if (!t.owner) return std::nullopt;
    return LinkText(*t.owner);
  };
  auto data = [](const ebom::TechObject& t) {
    std::vector<std::string> texts;
    for (const ebom::Data& d : t.data) texts.push_back(DataText(d));
    return Joined(texts);
  };
  auto attributes = [](const ebom::TechObject& t) {
    std::vector<Keyed> list;
    // The type is written into the value, as in "5 (int)", because FieldChanged looks at values
    // only; this way a change of type alone is reported too.
    for (const ebom::Attribute& a : t.attributes) list.push_back({a.name, a.name, a.value + " (" + a.type + ")", ""});
    return list;
  };
  auto links = [](const ebom::TechObject& t) {
    std::vector<Keyed> list;
    for (const ebom::PtdLink& l : t.ptdLinks) {
      std::string text;
      if (l.pointedObject) text += "pointedObject=" + *l.pointedObject;
      // The "; " is put only between parts: a pointed object and data give "pointedObject=P;
      // data=app: d", while data alone starts without it.
      if (l.data) text += std::string(text.empty() ? "" : "; ") + "data=" + DataText(*l.data);
      if (l.docLink) text += std::string(text.empty() ? "" : "; ") + "docLink " + LinkText(*l.docLink);
      list.push_back({l.name, l.name, text, ""});
    }
    return list;
  };
  DiffById(o.appObjects, n.appObjects, [&](const ebom::TechObject* a, const ebom::TechObject* b) {
    if (!a || !b) {
      const ebom::TechObject& t = a ? *a : *b;
      ModelChange c = Change(a ? ChangeKind::kTechObjectRemoved : ChangeKind::kTechObjectAdded, t.id);
      // As for documents: field carries the application and the value the object's name.
      c.field = t.application;
      (a ? c.oldValue : c.newValue) = t.name;
      out.push_back(std::move(c));
      return;
    }
    const ChangeKind k = ChangeKind::kTechObjectChanged;
    const std::string& id = a->id;
    FieldChanged(k, id, "name", a->name, b->name, out);
    FieldChanged(k, id, "application", a->application, b->application, out);
    FieldChanged(k, id, "owner", owner(*a), owner(*b), out);
    FieldChanged(k, id, "data", data(*a), data(*b), out);
    if (!SameAttributes(a->attributes, b->attributes)) {
      DiffKeyed(attributes(*a), attributes(*b), [&](const Keyed* x, const Keyed* y) {
        FieldChanged(k, id, "attribute " + (x ? x : y)->label, Maybe(x), Maybe(y), out);
      });
    }
    // Links have no quick comparison before them, so these lists are built for each object that
    // both files have.
    DiffKeyed(links(*a), links(*b), [&](const Keyed* x, const Keyed* y) {
      FieldChanged(k, id, "ptdLink " + (x ? x : y)->label, Maybe(x), Maybe(y), out);
    });
  });
}

// --- printing ---

// Values in quotation marks, escaped so that every change stays on its line.
std::string Quoted(const std::optional<std::string>& text) { return text ? QuotedText(*text) : "(none)"; }

std::string TypedValue(const std::optional<std::string>& value, const std::string& type) {
  return Quoted(value) + " (" + OneLine(type) + ")";
}

// Nine significant digits: a rotation of 90 degrees reads 90, not
// 89.99999999999999; the JSON output keeps every digit.
std::string Rounded(double x) {
  char text[32];
  // With nine digits, a sign, a point and an exponent, the text takes at most 16 characters and
  // fits the buffer.
  std::snprintf(text, sizeof text, "%.9g", x);
  return text;
}

std::string InstanceCount(Count n) { return std::to_string(n) + (n == 1 ? " instance" : " instances"); }

}  // namespace

const char* ChangeKindName(ChangeKind kind) { return Info(kind).name; }
char ChangeMark(ChangeKind kind) { return Info(kind).mark; }

Motion MotionBetween(const std::array<double, 12>& a, const std::array<double, 12>& b) {
  Motion m;
  // Returns the motion as it was default-made and spares the arithmetic for the usual unchanged
  // instance.
  if (BitIdentical(a, b)) return m;
  double squared = 0;
  for (int i = 0; i < 3; ++i) {
    m.translation[i] = b[9 + i] - a[9 + i];
    squared += m.translation[i] * m.translation[i];
  }
  m.distance = std::sqrt(squared);
  // |Rb - Ra| = |Ra^T Rb - I| for a rotation Ra, and that is 2 sqrt 2 sin(angle / 2)
  // for a rotation of angle about any axis.
  double frobenius = 0;
  for (int i = 0; i < 9; ++i) frobenius += (b[i] - a[i]) * (b[i] - a[i]);
  // For a turn of 90 degrees about z from the identity, four elements change by 1: the root of 4
  // is 2, divided by 2.828 it is 0.707, whose arcsine is 45 degrees, and doubled that is 90.
  double half = std::sqrt(frobenius) / (2 * std::sqrt(2.0));
  if (half > 1) half = 1;  // not a rotation: the largest angle
  m.angle = 2 * std::asin(half) * 180 / 3.14159265358979323846;
  return m;
}

bool IsMoved(const Motion& m, const DiffOptions& options) {
  // Written as "not within" rather than "greater than", so that a NaN, which fails each
  // comparison, counts as moved. A distance exactly equal to the tolerance is not moved.
  return !(m.distance <= options.tolerance) || !(m.angle <= options.angleTolerance);
}

std::vector<ModelChange> DiffModels(const ProductTree& oldTree, const ProductTree& newTree,
                                    const DiffOptions& options) {
  std::vector<ModelChange> changes;
  // Each step appends to the same list, and the writers keep its order, so the order of these
  // calls is the order of the output.
  InstanceDiff(oldTree, newTree, options, changes).Run();
  DiffReferences(oldTree.Snapshot(), newTree.Snapshot(), changes);
  DiffDocuments(oldTree.Snapshot(), newTree.Snapshot(), changes);
  DiffTechObjects(oldTree.Snapshot(), newTree.Snapshot(), changes);
  return changes;
}

// Writes one line per change. The values dereferenced below are there because the code that
// records that kind sets them; the other kinds go through Quoted, which takes a missing value.
void WriteChangesText(const std::vector<ModelChange>& changes, std::ostream& out) {
  for (const ModelChange& c : changes) {
    out << ChangeMark(c.kind) << ' ' << Info(c.kind).what << ' ' << OneLine(c.subject);
    switch (c.kind) {
      case ChangeKind::kInstanceAdded:
      case ChangeKind::kInstanceRemoved:
        out << " (" << (c.reference.empty() ? "no reference" : OneLine(c.reference));
        if (c.below > 0) out << ", " << InstanceCount(c.below) << " below";
        out << ")";
        break;
      case ChangeKind::kInstanceRenamed:
        out << " renamed from " << OneLine(c.oldPath);
        break;
      case ChangeKind::kInstanceMoved:
        // Not equal to zero in this form also holds for a NaN, so such a motion is printed and not
        // left out.
        if (!(c.distance == 0)) {
          out << " moved by (" << Rounded(c.translation[0]) << ", " << Rounded(c.translation[1]) << ", "
              << Rounded(c.translation[2]) << "), distance " << Rounded(c.distance);
        }
        // A shift with a turn reads "moved by (1, 0, 0), distance 1, rotated 90 degrees"; a turn
        // alone reads "rotated 90 degrees", without the comma.
        if (!(c.angle == 0)) out << (c.distance == 0 ? "" : ",") << " rotated " << Rounded(c.angle) << " degrees";
        break;
      case ChangeKind::kInstanceReference:
        out << " reference: " << OneLine(*c.oldValue) << " -> " << OneLine(*c.newValue);
        break;
      case ChangeKind::kInstanceName:
      case ChangeKind::kReferenceName:
        out << " name: " << Quoted(c.oldValue) << " -> " << Quoted(c.newValue);
        break;
      case ChangeKind::kReferenceAdded:
        out << " " << Quoted(c.newValue);
        break;
      case ChangeKind::kReferenceRemoved:
        out << " " << Quoted(c.oldValue);
        break;
      case ChangeKind::kAttributeAdded:
        out << " attribute " << OneLine(c.field) << " = " << TypedValue(c.newValue, c.newType);
        break;
      case ChangeKind::kAttributeRemoved:
        out << " attribute " << OneLine(c.field) << " = " << TypedValue(c.oldValue, c.oldType);
        break;
      case ChangeKind::kAttributeChanged:
        out << " attribute " << OneLine(c.field) << ": " << TypedValue(c.oldValue, c.oldType) << " -> "
            << TypedValue(c.newValue, c.newType);
        break;
      case ChangeKind::kRepresentationAdded:
        out << " representation " << OneLine(c.field) << " (" << OneLine(c.newType) << ", shape "
            << OneLine(*c.newValue) << ")";
        break;
      case ChangeKind::kRepresentationRemoved:
        out << " representation " << OneLine(c.field) << " (" << OneLine(c.oldType) << ", shape "
            << OneLine(*c.oldValue) << ")";
        break;
      case ChangeKind::kRepresentationChanged:
        out << " representation " << OneLine(c.field) << ": " << OneLine(c.oldType) << ", shape "
            << OneLine(*c.oldValue) << " -> " << OneLine(c.newType) << ", shape " << OneLine(*c.newValue);
        break;
      case ChangeKind::kDocumentAdded:
      case ChangeKind::kDocumentRemoved:
        // Only one of the two values is set, the old one for a removed document and the new one
        // for an added one.
        out << " (type " << Quoted(c.field) << ", file " << Quoted(c.oldValue ? c.oldValue : c.newValue) << ")";
        break;
      case ChangeKind::kTechObjectAdded:
      case ChangeKind::kTechObjectRemoved:
        out << " (application " << Quoted(c.field) << ", name " << Quoted(c.oldValue ? c.oldValue : c.newValue)
            << ")";
        break;
      case ChangeKind::kDocumentChanged:
      case ChangeKind::kTechObjectChanged:
        out << " " << OneLine(c.field) << ": " << Quoted(c.oldValue) << " -> " << Quoted(c.newValue);
        break;
    }
    out << "\n";
  }
}

void WriteChangesJson(const std::vector<ModelChange>& changes, const std::string& oldFile,
                      const std::string& newFile, std::ostream& out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Field("old", oldFile);
  json.Field("new", newFile);
  json.Key("changes");
  json.BeginArray();
  for (const ModelChange& c : changes) {
    json.BeginObject();
    json.Field("change", ChangeKindName(c.kind));
    json.Field("mark", std::string(1, ChangeMark(c.kind)));
    json.Field("subject", c.subject);
    switch (c.kind) {
      case ChangeKind::kInstanceAdded:
      case ChangeKind::kInstanceRemoved:
        json.Field("reference", c.reference);
        json.Key("below");
        json.Integer(JsonCount(c.below));
        break;
      case ChangeKind::kInstanceRenamed:
        json.Field("oldPath", c.oldPath);
        break;
      case ChangeKind::kInstanceMoved:
        json.Key("translation");
        json.NumberArray(c.translation.data(), 3);
        json.Key("distance");
        json.Number(c.distance);
        json.Key("angle");
        json.Number(c.angle);
        break;
      case ChangeKind::kDocumentAdded:
      case ChangeKind::kDocumentRemoved:
        json.Field("type", c.field);
        json.Key("filePath");
        // Points at whichever side is set, as only one is for these two kinds.
        json.StringOrNull(c.oldValue ? &*c.oldValue : (c.newValue ? &*c.newValue : nullptr));
        break;
      case ChangeKind::kTechObjectAdded:
      case ChangeKind::kTechObjectRemoved:
        json.Field("application", c.field);
        json.Key("name");
        json.StringOrNull(c.oldValue ? &*c.oldValue : (c.newValue ? &*c.newValue : nullptr));
        break;
      default:
        // Left out for changes that are about no particular field, such as a new name of an
        // instance or a reference.
        if (!c.field.empty()) json.Field("field", c.field);
        json.Key("old");
        json.StringOrNull(c.oldValue ? &*c.oldValue : nullptr);
        json.Key("new");
        json.StringOrNull(c.newValue ? &*c.newValue : nullptr);
        // A range test on the enumerators: the attribute and representation kinds have to stay
        // next to each other, from kAttributeAdded to kRepresentationChanged. These are the kinds
        // that carry types.
        if (c.kind >= ChangeKind::kAttributeAdded && c.kind <= ChangeKind::kRepresentationChanged) {
          json.Key("oldType");
          // The type is null where the entry is missing, so that it agrees with the value written
          // above.
          if (c.oldValue) json.String(c.oldType); else json.Null();
          json.Key("newType");
          if (c.newValue) json.String(c.newType); else json.Null();
        }
        break;
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
}

int ModelDiff::Run(const std::string& oldFile, const std::string& newFile, const DiffOptions& options, bool bom,
                   Output output, bool quiet, std::ostream& out) {
  constexpr int kTrouble = 2;  // diff(1): 0 same, 1 different, 2 trouble
  try {
    ModelSnapshot oldSnapshot = ModelSnapshot::Read(oldFile);
    ModelSnapshot newSnapshot = ModelSnapshot::Read(newFile);
    ProductTree oldTree(oldSnapshot, oldFile);
    ProductTree newTree(newSnapshot, newFile);
    const std::string names = ShownPath(oldFile) + " and " + ShownPath(newFile);
    // Held in an optional so that reset can end this phase before the printing phase starts, while
    // its scope goes on.
    std::optional<PhaseProgress> comparing(std::in_place, names, "comparing", "compared");
    PrintedOutput printed(out);
    std::ostream& shown = printed.Stream();
    size_t count = 0;
    if (bom) {
      std::vector<BomChange> changes = CompareBoms(oldTree, newTree);
      count = changes.size();
      comparing.reset();
      PhaseProgress printing(names, "printing", "printed");
      if (!quiet && output == Output::kJson) WriteBomChangesJson(changes, shown);
      if (!quiet && output == Output::kCsv) WriteBomChangesCsv(changes, shown);
      if (!quiet && output == Output::kText) WriteBomChangesText(changes, shown);
    } else {
      // The instance comparison goes down both trees pair by pair, so both are checked before it
      // starts. The bill of materials adds up per reference and makes no such walk.
      oldTree.CheckExpansion(oldFile);
      newTree.CheckExpansion(newFile);
      std::vector<ModelChange> changes = DiffModels(oldTree, newTree, options);
      // Taken from the list and not from the output, so the status is the same when quiet prints
      // nothing.
      count = changes.size();
      comparing.reset();
      PhaseProgress printing(names, "printing", "printed");
      if (!quiet && output == Output::kJson) WriteChangesJson(changes, oldFile, newFile, shown);
      if (!quiet && output == Output::kText) WriteChangesText(changes, shown);
    }
    // Flushed before the test below, so that a write that fails only when the buffer is emptied is
    // reported as trouble and not as a finished comparison.
    shown.flush();
    out.flush();
    if (!out || !shown) throw ToolError("cannot write to standard output");
    printed.Summary("the differences of " + names + " (" + std::to_string(count) +
                    (count == 1 ? " difference)" : " differences)"));
    return count > 0 ? 1 : 0;
  } catch (const ToolError& e) {
    // Gives each error status 2, whatever status it came with, so that 1 keeps its meaning of
    // "different" for calling scripts.
    throw ToolError::WithStatus(e.what(), kTrouble);
  } catch (const std::bad_alloc&) {
    throw ToolError::WithStatus("out of memory", kTrouble);
  }
}

}  // namespace ebomkit
