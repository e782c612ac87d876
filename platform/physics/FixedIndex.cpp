#include "platform/physics/detail/FixedIndex.hpp"

#include "platform/physics/Collider.hpp"

#include <algorithm>

namespace rf::physics {

using geom::Aabb;

FixedIndex::FixedIndex(RecordTable<ColliderRecord>& colliders) : colliders_(colliders) {
    groups_.reserve(64);
}

void FixedIndex::Add(int record) {
    colliders_[record].fixedIndex = int(fixed_.size());
    fixed_.push_back({record, &colliders_[record].collider->transform(), 0, ~0ull, false});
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
    if (colliders_[record].fixedIndex >= 0) fixed_[size_t(colliders_[record].fixedIndex)].shapeChanged = true;
}

void FixedIndex::Insert(int fixed) {
    Fixed& seen = fixed_[size_t(fixed)];
    const int record = seen.record;
    ColliderRecord& entry = colliders_[record];
    Transform& transform = *seen.transform;
    Transform& root = transform.root();
    int slot = -1, freeSlot = -1;
    for (size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].live > 0 && groups_[i].root == &root && groups_[i].rootId == root.Id()) slot = int(i);
        if (groups_[i].live == 0 && freeSlot < 0) freeSlot = int(i);
    }
    if (slot < 0) {
        if (freeSlot < 0) {
            freeSlot = int(groups_.size());
            Group& added = groups_.emplace_back();
            // A group made in play (a body turned kinematic, a part parked elsewhere) starts
            // with room for a few colliders so that it does not grow on the heap then.
            added.leaves.reserve(16);
            added.order.reserve(16);
            added.nodes.reserve(32);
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
        fresh.rootVersion = root.version();
        fresh.toLocal = glm::inverse(root.LocalToWorldMatrix());
    }
    Group& group = groups_[size_t(slot)];
    const Mat4 relative = group.toLocal * transform.LocalToWorldMatrix();
    entry.group = slot;
    entry.leaf = int(group.leaves.size());
    seen.seenVersion = transform.version();
    seen.relativeVersion = transform.version() - root.version();
    seen.shapeChanged = false;
    group.leaves.push_back({record, geom::TransformAabb(relative, entry.collider->localBounds()), -1});
    ++group.live;
}

void FixedIndex::Erase(int record) {
    ColliderRecord& entry = colliders_[record];
    if (entry.group < 0) return;
    Group& group = groups_[size_t(entry.group)];
    group.leaves[size_t(entry.leaf)].record = -1;
    --group.live;
    ++group.dead;
    entry.group = entry.leaf = -1;
}

int FixedIndex::BuildNodes(Group& group, int first, int count, int parent) {
    const int index = int(group.nodes.size());
    group.nodes.emplace_back();
    Aabb box, centers;
    for (int i = first; i < first + count; ++i) {
        const Aabb& leafBox = group.leaves[size_t(group.order[size_t(i)])].box;
        box.Add(leafBox);
        centers.Add(leafBox.Center());
    }
    group.nodes[size_t(index)].box = box;
    group.nodes[size_t(index)].parent = parent;
    if (count <= 4) {
        group.nodes[size_t(index)].first = first;
        group.nodes[size_t(index)].count = count;
        for (int i = first; i < first + count; ++i) group.leaves[size_t(group.order[size_t(i)])].node = index;
        return index;
    }
    const Vec3 spread = centers.max - centers.min;
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    const int half = count / 2;
    auto begin = group.order.begin() + first;
    std::nth_element(begin, begin + half, begin + count, [&](int a, int b) {
        const float ca = group.leaves[size_t(a)].box.Center()[axis],
                    cb = group.leaves[size_t(b)].box.Center()[axis];
        return ca < cb || (ca == cb && a < b);
    });
    const int left = BuildNodes(group, first, half, index);
    const int right = BuildNodes(group, first + half, count - half, index);
    group.nodes[size_t(index)].left = left;
    group.nodes[size_t(index)].right = right;
    return index;
}

void FixedIndex::Rebuild(Group& group) {
    size_t kept = 0;
    for (size_t i = 0; i < group.leaves.size(); ++i) {
        if (group.leaves[i].record < 0) continue;
        group.leaves[kept] = group.leaves[i];
        colliders_[group.leaves[kept].record].leaf = int(kept);
        ++kept;
    }
    group.leaves.resize(kept);
    group.order.resize(kept);
    for (size_t i = 0; i < kept; ++i) group.order[i] = int(i);
    group.nodes.clear();
    if (kept > 0) BuildNodes(group, 0, int(kept), -1);
    group.built = int(kept);
    group.dead = 0;
}

void FixedIndex::Sync() {
    for (Group& group : groups_) {
        if (group.live == 0) continue;
        if (group.root->version() != group.rootVersion) {
            group.rootVersion = group.root->version();
            group.toLocal = glm::inverse(group.root->LocalToWorldMatrix());
        }
    }
    for (size_t i = 0; i < fixed_.size(); ++i) {
        Fixed& seen = fixed_[i];
        Transform& transform = *seen.transform;
        if (transform.version() == seen.seenVersion && !seen.shapeChanged) continue;
        seen.seenVersion = transform.version();
        Transform& root = transform.root();
        ColliderRecord& entry = colliders_[seen.record];
        Group& group = groups_[size_t(entry.group)];
        if (&root != group.root) {
            Erase(seen.record);
            Insert(int(i));
            continue;
        }
        const uint64_t relative = transform.version() - root.version();
        if (relative == seen.relativeVersion && !seen.shapeChanged) continue;
        seen.relativeVersion = relative;
        seen.shapeChanged = false;
        // Moved within its root: refit the leaf and widen the nodes above it.
        Leaf& leaf = group.leaves[size_t(entry.leaf)];
        leaf.box = geom::TransformAabb(group.toLocal * transform.LocalToWorldMatrix(),
                                       entry.collider->localBounds());
        if (entry.leaf < group.built)
            for (int node = leaf.node; node >= 0; node = group.nodes[size_t(node)].parent) {
                if (group.nodes[size_t(node)].box.Contains(leaf.box)) break;
                group.nodes[size_t(node)].box.Add(leaf.box);
            }
    }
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
