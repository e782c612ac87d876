#pragma once
// The fixed geometry: colliders without a body or on kinematic bodies, grouped by their root
// transform. Each group keeps a bounding-volume tree over its colliders' bounds in the root's
// space, so a turning tower costs nothing to re-index; queries are brought into that space.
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

    void Add(int record);
    void Remove(int record);
    void ShapeChanged(int record);
    // Follows moved roots, refits colliders moved within their root, moves colliders whose
    // root changed, and rebuilds trees that gathered too many loose or dead leaves.
    void Sync();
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
    struct Fixed {
        int record;
        Transform* transform;
        uint64_t seenVersion;     // transform version at the last sync
        uint64_t relativeVersion; // transform version minus its root's, at the last refit
        bool shapeChanged;        // since the last refit
    };

    void Insert(int fixed);
    void Erase(int record);
    void Rebuild(Group& group);
    int BuildNodes(Group& group, int first, int count, int parent);

    RecordTable<ColliderRecord>& colliders_;
    std::vector<Fixed> fixed_; // in the order they are synced
    std::vector<Group> groups_;
};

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
