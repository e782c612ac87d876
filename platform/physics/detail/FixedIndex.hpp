#pragma once
// The fixed geometry: colliders without a body or on kinematic bodies, grouped by their root
// transform. Each group keeps a bounding-volume tree over its colliders' bounds in the root's
// space and moves as one piece with the root: a step reads each root's pose once, however many
// colliders hang under it, and brings the queries into the root's space.
//
// A collider's place within its root is read when it joins (it is registered, or its body
// turns kinematic), when its shape changes, and on SyncTransforms(). One found moved within its
// root, or under another root, when the solver is handed it, is put right then and reported
// once.
#include "platform/core/Object.hpp"
#include "platform/core/Transform.hpp"
#include "platform/physics/Geometry.hpp"
#include "platform/physics/detail/Records.hpp"

#include <cstdint>
#include <vector>

namespace rf::physics {

class FixedIndex {
public:
    struct Leaf {
        int record; // the collider's record; -1 once it has left the group
        geom::Aabb box;
        int node;
    };
    struct Node {
        geom::Aabb box;
        int parent = -1;
        int left = -1, right = -1;
        int first = 0, count = 0; // leaf range in `order` when count > 0
    };
    // Leaves past `built` were added since the last build and are searched one by one until
    // the next rebuild.
    struct Group {
        Transform* root = nullptr;
        ObjectId rootId;
        Ref<Transform> rootRef; // reads empty once the root is destroyed
        uint64_t rootVersion = 0;
        Mat4 toLocal{1};
        std::vector<Leaf> leaves;
        std::vector<int> order;
        std::vector<Node> nodes;
        int built = 0;
        int live = 0;
        int dead = 0;
    };

    explicit FixedIndex(RecordTable<ColliderRecord>& colliders);

    // Empty, as a new index, keeping the room its groups grew, for the next world made in the
    // same engine.
    void Reset();

    void Add(int record);
    void Remove(int record);
    // Takes the collider's leaf out of the queries and leaves the rest: for a world that goes
    // before it syncs again.
    void Erase(int record);
    void ShapeChanged(int record);
    // Follows each moved root, refits colliders whose shape changed, and rebuilds trees that
    // gathered too many loose or dead leaves.
    void Sync();
    // Also reads every collider's place within its root again: for a caller that moved fixed
    // colliders within their root, or reparented them while they stayed registered.
    void SyncTransforms();
    // Puts right a collider the solver was handed that moved within its root or changed root.
    void Check(int record);
    // The records of fixed colliders whose bounds overlap a world box, group by group.
    void Query(const geom::Aabb& worldBox, std::vector<int>& out) const;

    int size() const { return int(fixed_.size()); }
    const std::vector<Group>& groups() const { return groups_; }

    // The one walk of a group's tree: `overlaps` tests a box in the root's space (node or
    // leaf); `visit` receives the record of each leaf that passes.
    template <class Overlaps, class Visit>
    static void Walk(const Group& group, Overlaps&& overlaps, Visit&& visit);

private:
    // What the sync last saw of a fixed collider, kept dense for the walk over all of them.
    // What the index knows of a fixed collider's place within its root.
    struct Fixed {
        int record;
        Transform* transform;
        uint64_t relativeVersion; // transform version minus its root's, when last placed
        bool shapeChanged;        // since it was last placed
    };

    void Insert(int fixed);
    // Reads the collider's place again: moves it to its root's group, or refits its leaf.
    void Follow(int fixed);
    void FollowMembers(int group);
    void RebuildWhereNeeded();
    void Rebuild(Group& group);
    int BuildNodes(Group& group, int first, int count, int parent);
    // The spread of the leaves' centres over keys_[first, first + count), as a box over them
    // would give it.
    Vec3 CenterSpread(int first, int count) const;
    template <int Axis>
    void SplitOn(int first, int count, int half);
    struct SplitKey;
    static bool MakeKey(const geom::Aabb& box, int leaf, SplitKey& key);

    RecordTable<ColliderRecord>& colliders_;
    std::vector<Fixed> fixed_;
    std::vector<Group> groups_;
    std::vector<int> reshaped_; // records whose shape changed since the last sync
    std::vector<int> scratch_;
    // The leaves of the group being built with their centres (worked out once per build, not at
    // every comparison of every level), in the order the splits put them. Per axis, a key holds
    // the centre's coordinate as bits that order as the float does, above the leaf's number:
    // one integer comparison gives what comparing the coordinates and, on a tie, the leaf
    // numbers gives, so the splits leave the keys in the same order.
    struct SplitKey {
        uint64_t axis[3];
        Vec3 center;
        float spare; // the centre read as four lanes
        int leaf() const { return int(uint32_t(axis[0])); }
    };
    std::vector<SplitKey> keys_;
    // A centre is NaN, which orders as no integer does: the splits compare the floats.
    bool unorderedCenters_ = false;
    size_t lastGroup_ = 0; // the group the last inserted leaf joined
    bool warned_ = false;
};

// Here, for the teardown of a scene that removes every collider.
inline void FixedIndex::Erase(int record) {
    ColliderRecord& entry = colliders_[record];
    if (entry.group < 0) return;
    Group& group = groups_[size_t(entry.group)];
    group.leaves[size_t(entry.leaf)].record = -1;
    --group.live;
    ++group.dead;
    entry.group = entry.leaf = -1;
}

template <class Overlaps, class Visit>
void FixedIndex::Walk(const Group& group, Overlaps&& overlaps, Visit&& visit) {
    constexpr int kStack = 64;
    if (!group.nodes.empty()) {
        int stack[kStack];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = group.nodes[size_t(stack[--top])];
            if (!overlaps(node.box)) continue;
            if (node.count > 0) {
                for (int i = node.first; i < node.first + node.count; ++i) {
                    const Leaf& leaf = group.leaves[size_t(group.order[size_t(i)])];
                    if (leaf.record >= 0 && overlaps(leaf.box)) visit(leaf.record);
                }
            } else if (top + 2 <= kStack) {
                stack[top++] = node.right;
                stack[top++] = node.left;
            }
        }
    }
    for (size_t i = size_t(group.built); i < group.leaves.size(); ++i)
        if (group.leaves[i].record >= 0 && overlaps(group.leaves[i].box)) visit(group.leaves[i].record);
}

} // namespace rf::physics
