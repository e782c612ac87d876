#include "platform/physics/detail/FixedIndex.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/Collider.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rf::physics {

using geom::Aabb;

namespace {

// Groups made in play (the ball's when it dies, a part parked elsewhere) find one of these
// with room ready, so that making them does not reach the heap.
constexpr int kSpareGroups = 8;
constexpr size_t kSpareRoom = 32;

// Room for a group's leaves, their order and its nodes, grown together: a tree over n leaves
// has at most n nodes.
void Reserve(FixedIndex::Group& group, size_t count) {
    group.leaves.reserve(count);
    group.order.reserve(count);
    group.nodes.reserve(count);
}

using Lanes = float __attribute__((vector_size(16)));
using Bits = int32_t __attribute__((vector_size(16)));
constexpr int32_t kSign = INT32_MIN;

// A box's corners four lanes wide: the fourth lane of each is a spare copy of another
// coordinate and is never stored.
struct Corners {
    Lanes low, high;
};

Corners CornersOf(const Aabb& box) {
    static_assert(sizeof(Aabb) == 6 * sizeof(float));
    Lanes low, tail;
    std::memcpy(&low, &box.min, sizeof low);     // min.x, min.y, min.z, max.x
    std::memcpy(&tail, &box.min.z, sizeof tail); // min.z, max.x, max.y, max.z
    return {low, __builtin_shufflevector(tail, tail, 1, 2, 3, 0)};
}

// The union as Aabb::Add makes it, each lane choosing as glm::min and glm::max do.
void Widen(Corners& box, const Aabb& other) {
    const Corners more = CornersOf(other);
    box.low = more.low < box.low ? more.low : box.low;
    box.high = box.high < more.high ? more.high : box.high;
}

void Store(const Corners& box, Aabb& out) {
    out.min = {box.low[0], box.low[1], box.low[2]};
    out.max = {box.high[0], box.high[1], box.high[2]};
}

} // namespace

FixedIndex::FixedIndex(RecordTable<ColliderRecord>& colliders) : colliders_(colliders) {
    groups_.reserve(64);
    for (int i = 0; i < kSpareGroups; ++i) Reserve(groups_.emplace_back(), kSpareRoom);
    reshaped_.reserve(64);
    scratch_.reserve(64);
    keys_.reserve(kSpareRoom);
}

void FixedIndex::Reset() {
    for (Group& group : groups_) {
        std::vector<Leaf> leaves = std::move(group.leaves);
        std::vector<int> order = std::move(group.order);
        std::vector<Node> nodes = std::move(group.nodes);
        leaves.clear();
        order.clear();
        nodes.clear();
        group = {};
        group.leaves = std::move(leaves);
        group.order = std::move(order);
        group.nodes = std::move(nodes);
    }
    fixed_.clear();
    reshaped_.clear();
    scratch_.clear();
    keys_.clear();
    lastGroup_ = 0;
    warned_ = false;
}

void FixedIndex::Add(int record) {
    colliders_[record].fixedIndex = int(fixed_.size());
    fixed_.push_back({record, &colliders_[record].collider->transform(), 0, false});
    Insert(int(fixed_.size()) - 1);
}

void FixedIndex::Remove(int record) {
    Erase(record);
    const int index = colliders_[record].fixedIndex;
    fixed_[size_t(index)] = fixed_.back();
    colliders_[fixed_[size_t(index)].record].fixedIndex = index;
    fixed_.pop_back();
    colliders_[record].fixedIndex = -1;
}

void FixedIndex::ShapeChanged(int record) {
    const int fixed = colliders_[record].fixedIndex;
    if (fixed < 0 || fixed_[size_t(fixed)].shapeChanged) return;
    fixed_[size_t(fixed)].shapeChanged = true;
    reshaped_.push_back(record);
}

void FixedIndex::Insert(int fixed) {
    Fixed& seen = fixed_[size_t(fixed)];
    const int record = seen.record;
    ColliderRecord& entry = colliders_[record];
    Transform& transform = *seen.transform;
    // One walk up the chain finds the root and the version relative to it: the sum of the
    // counts below the root is what the transform's version minus the root's comes to.
    uint64_t relativeVersion = 0;
    Transform* top = &transform;
    for (; top->parent(); top = top->parent()) relativeVersion += top->localVersion();
    Transform& root = *top;
    // A live group per root at most: the one the last collider joined, when it is this root's,
    // is the one the walk over every group would find (a load adds a tower's colliders one root
    // after another).
    auto holds = [&](const Group& group) {
        return group.live > 0 && group.root == &root && group.rootId == root.Id();
    };
    int slot = -1, freeSlot = -1;
    if (lastGroup_ < groups_.size() && holds(groups_[lastGroup_])) {
        slot = int(lastGroup_);
    } else {
        for (size_t i = 0; i < groups_.size(); ++i) {
            if (holds(groups_[i])) slot = int(i);
            if (groups_[i].live == 0 && freeSlot < 0) freeSlot = int(i);
        }
    }
    if (slot < 0) {
        if (freeSlot < 0) {
            freeSlot = int(groups_.size());
            Reserve(groups_.emplace_back(), kSpareRoom);
        }
        slot = freeSlot;
        Group& fresh = groups_[size_t(slot)];
        for (Leaf& leaf : fresh.leaves)
            if (leaf.record >= 0) colliders_[leaf.record].group = -1;
        fresh.leaves.clear();
        fresh.nodes.clear();
        fresh.order.clear();
        fresh.built = fresh.dead = 0;
        fresh.root = &root;
        fresh.rootId = root.Id();
        fresh.rootRef = &root;
        fresh.rootVersion = root.version();
        fresh.toLocal = glm::inverse(root.LocalToWorldMatrix());
    }
    lastGroup_ = size_t(slot);
    Group& group = groups_[size_t(slot)];
    // Until its first build a group holds loose leaves only: keep room for the tree made from
    // them and for the leaves that may join before the next build, so neither is made in play.
    const size_t size = group.leaves.size() + 1;
    const size_t needed = group.nodes.empty() ? size + size / 8 + 16 : size;
    if (group.leaves.capacity() < needed) Reserve(group, 2 * needed);
    entry.group = slot;
    entry.leaf = int(group.leaves.size());
    seen.relativeVersion = relativeVersion;
    seen.shapeChanged = false;
    group.leaves.push_back(
        {record,
         geom::TransformAabb(group.toLocal, transform.LocalToWorldMatrix(), entry.collider->localBounds()),
         -1});
    ++group.live;
}

int FixedIndex::BuildNodes(Group& group, int first, int count, int parent) {
    const int index = int(group.nodes.size());
    group.nodes.emplace_back();
    group.nodes[size_t(index)].parent = parent;
    if (count <= 4) {
        const Aabb empty;
        Corners box = {{empty.min.x, empty.min.y, empty.min.z, 0},
                       {empty.max.x, empty.max.y, empty.max.z, 0}};
        for (int i = first; i < first + count; ++i) {
            Leaf& leaf = group.leaves[size_t(keys_[size_t(i)].leaf())];
            Widen(box, leaf.box);
            leaf.node = index;
        }
        Node& node = group.nodes[size_t(index)];
        Store(box, node.box);
        node.first = first;
        node.count = count;
        return index;
    }
    const Vec3 spread = CenterSpread(first, count);
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    const int half = count / 2;
    if (axis == 0)
        SplitOn<0>(first, count, half);
    else if (axis == 1)
        SplitOn<1>(first, count, half);
    else
        SplitOn<2>(first, count, half);
    const int left = BuildNodes(group, first, half, index);
    const int right = BuildNodes(group, first + half, count - half, index);
    // A node's box is the union of its children's: the same bounds as over its leaves, read
    // once per level instead of once per leaf per level.
    Corners box = CornersOf(group.nodes[size_t(left)].box);
    Widen(box, group.nodes[size_t(right)].box);
    Node& node = group.nodes[size_t(index)];
    Store(box, node.box);
    node.left = left;
    node.right = right;
    return index;
}

Vec3 FixedIndex::CenterSpread(int first, int count) const {
    // The keys of a range lie together, so the centres are read without a lookup; four lanes at
    // a time, each choosing as a box's Add does.
    static_assert(offsetof(SplitKey, spare) == offsetof(SplitKey, center) + sizeof(Vec3));
    const Aabb empty;
    Lanes low{empty.min.x, empty.min.y, empty.min.z, 0}, high{empty.max.x, empty.max.y, empty.max.z, 0};
    const SplitKey* key = keys_.data() + first;
    const SplitKey* const end = key + count;
    if (unorderedCenters_) {
        for (; key != end; ++key) {
            Lanes center;
            std::memcpy(&center, &key->center, sizeof center);
            low = center < low ? center : low;
            high = high < center ? center : high;
        }
    } else {
        // Without a NaN, keeping a bound unless the centre passes it gives the same bounds but
        // for which of +0 and -0 a bound holds, and +0 and -0 compare equal where the spread
        // chooses an axis. Written so, each lane's choice is one instruction on the bound.
        for (; key != end; ++key) {
            Lanes center;
            std::memcpy(&center, &key->center, sizeof center);
            low = low < center ? low : center;
            high = center < high ? high : center;
        }
    }
    const Lanes spread = high - low;
    return {spread[0], spread[1], spread[2]};
}

// Splits the range at its middle on the leaves' centres along the axis, ties by leaf number.
template <int Axis>
void FixedIndex::SplitOn(int first, int count, int half) {
    auto begin = keys_.begin() + first;
    if (!unorderedCenters_) {
        std::nth_element(begin, begin + half, begin + count,
                         [](const SplitKey& a, const SplitKey& b) { return a.axis[Axis] < b.axis[Axis]; });
        return;
    }
    std::nth_element(begin, begin + half, begin + count, [](const SplitKey& a, const SplitKey& b) {
        const float ca = a.center[Axis], cb = b.center[Axis];
        return ca < cb || (ca == cb && a.leaf() < b.leaf());
    });
}

// Four lanes at a time: the centre as Aabb::Center() gives it, then its bits turned so that
// unsigned comparison orders them as the floats compare (NaN aside; -0 becomes +0, which
// compares equal to it). Tells whether a coordinate is NaN.
bool FixedIndex::MakeKey(const Aabb& box, int leaf, SplitKey& key) {
    static_assert(sizeof(Aabb) == 6 * sizeof(float));
    Lanes low, tail;
    std::memcpy(&low, &box.min, sizeof low);     // min.x, min.y, min.z, max.x
    std::memcpy(&tail, &box.min.z, sizeof tail); // min.z, max.x, max.y, max.z
    const Lanes center = (low + __builtin_shufflevector(tail, tail, 1, 2, 3, 0)) * 0.5f;
    Bits bits = Bits(center);
    bits &= ~(bits == kSign);
    const Bits ordered = bits ^ ((bits >> 31) | kSign);
    const Bits nan = (bits & ~kSign) > 0x7f800000;
    key.center = {center[0], center[1], center[2]};
    key.spare = 0;
    for (int a = 0; a < 3; ++a) key.axis[a] = uint64_t(uint32_t(ordered[a])) << 32 | uint32_t(leaf);
    return (nan[0] | nan[1] | nan[2]) != 0;
}

void FixedIndex::Rebuild(Group& group) {
    // Every leaf that left is counted dead: with none, every leaf stays where it is.
    size_t kept = group.dead > 0 ? 0 : group.leaves.size();
    for (size_t i = kept; i < group.leaves.size(); ++i) {
        if (group.leaves[i].record < 0) continue;
        group.leaves[kept] = group.leaves[i];
        colliders_[group.leaves[kept].record].leaf = int(kept);
        ++kept;
    }
    group.leaves.resize(kept);
    // Room for the leaves that may join before the next rebuild.
    if (group.leaves.capacity() < kept + kept / 8 + 16) Reserve(group, 2 * kept + 32);
    group.nodes.clear();
    // As much room as the group has: a bigger tower at a later load then finds it ready.
    if (keys_.capacity() < kept) keys_.reserve(group.leaves.capacity());
    keys_.resize(kept);
    bool nan = false;
    for (size_t i = 0; i < kept; ++i) nan |= MakeKey(group.leaves[i].box, int(i), keys_[i]);
    unorderedCenters_ = nan;
    if (kept > 0) BuildNodes(group, 0, int(kept), -1);
    // The splits left the keys in the tree's leaf order.
    group.order.resize(kept);
    for (size_t i = 0; i < kept; ++i) group.order[i] = keys_[i].leaf();
    group.built = int(kept);
    group.dead = 0;
}

void FixedIndex::Sync() {
    // By index: placing colliders anew may add a group.
    for (size_t i = 0; i < groups_.size(); ++i) {
        Group& group = groups_[i];
        if (group.live == 0) continue;
        if (!group.rootRef) {
            // The root went while colliders stay registered under it: those that are not going
            // with it were moved elsewhere.
            FollowMembers(int(i));
            continue;
        }
        if (group.root->version() != group.rootVersion) {
            group.rootVersion = group.root->version();
            group.toLocal = glm::inverse(group.root->LocalToWorldMatrix());
        }
    }
    for (int record : reshaped_) {
        const int fixed = colliders_[record].fixedIndex;
        if (fixed >= 0 && fixed_[size_t(fixed)].shapeChanged) Follow(fixed);
    }
    reshaped_.clear();
    RebuildWhereNeeded();
}

void FixedIndex::SyncTransforms() {
    Sync();
    // Colliders destroyed this frame leave at its end, with their root.
    for (size_t i = 0; i < fixed_.size(); ++i)
        if (colliders_[fixed_[i].record].collider->IsAlive()) Follow(int(i));
    RebuildWhereNeeded();
}

void FixedIndex::Check(int record) {
    const ColliderRecord& entry = colliders_[record];
    const Fixed& seen = fixed_[size_t(entry.fixedIndex)];
    // A turn of the root moves every version below it by one: the difference stays.
    if (seen.transform->version() - groups_[size_t(entry.group)].rootVersion == seen.relativeVersion) return;
    if (!warned_) {
        warned_ = true;
        Log::Warning("Physics: the fixed collider on '" + entry.collider->gameObject().name() +
                     "' moved within its root or to another root while registered; fixed colliders "
                     "follow their root, so call SyncTransforms after moving one");
    }
    Follow(entry.fixedIndex);
}

void FixedIndex::Follow(int fixed) {
    Fixed& seen = fixed_[size_t(fixed)];
    Transform& transform = *seen.transform;
    ColliderRecord& entry = colliders_[seen.record];
    Transform& root = transform.root();
    Group& group = groups_[size_t(entry.group)];
    if (&root != group.root || root.Id() != group.rootId) {
        Erase(seen.record);
        Insert(fixed);
        return;
    }
    const uint64_t relative = transform.version() - root.version();
    if (relative == seen.relativeVersion && !seen.shapeChanged) return;
    seen.relativeVersion = relative;
    seen.shapeChanged = false;
    // Moved within its root: refit the leaf and widen the nodes above it.
    Leaf& leaf = group.leaves[size_t(entry.leaf)];
    leaf.box =
        geom::TransformAabb(group.toLocal, transform.LocalToWorldMatrix(), entry.collider->localBounds());
    if (entry.leaf < group.built)
        for (int node = leaf.node; node >= 0; node = group.nodes[size_t(node)].parent) {
            if (group.nodes[size_t(node)].box.Contains(leaf.box)) break;
            group.nodes[size_t(node)].box.Add(leaf.box);
        }
}

void FixedIndex::FollowMembers(int group) {
    // Those destroyed with the root leave at the end of the frame; the others are placed anew.
    scratch_.clear();
    for (const Leaf& leaf : groups_[size_t(group)].leaves)
        if (leaf.record >= 0 && colliders_[leaf.record].collider->IsAlive())
            scratch_.push_back(colliders_[leaf.record].fixedIndex);
    for (int fixed : scratch_) Erase(fixed_[size_t(fixed)].record);
    for (int fixed : scratch_) Insert(fixed);
}

void FixedIndex::RebuildWhereNeeded() {
    for (Group& group : groups_) {
        const int pending = int(group.leaves.size()) - group.built;
        if (group.live > 0 && (pending > 8 + group.built / 8 || group.dead > 8 + group.built / 4))
            Rebuild(group);
    }
}

void FixedIndex::Query(const Aabb& worldBox, std::vector<int>& out) const {
    out.clear();
    for (const Group& group : groups_) {
        if (group.live == 0) continue;
        const Aabb box = geom::TransformAabb(group.toLocal, worldBox);
        Walk(
            group, [&](const Aabb& bounds) { return bounds.Overlaps(box); },
            [&](int record) { out.push_back(record); });
    }
}

} // namespace rf::physics
