// The fixed colliders' tree: the same leaves, splits and leaf order as a plain build gives.
#include "PhysicsFixture.hpp"
#include "platform/physics/detail/FixedIndex.hpp"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace rf;
using physics::FixedIndex;

namespace {

// The tree built the plain way: the leaves' centres as floats, each range split at its middle
// by nth_element along the axis of widest centre spread, ties by leaf number.
struct PlainTree {
    struct Key {
        Vec3 center;
        int leaf;
    };
    std::vector<Key> keys;
    std::vector<FixedIndex::Node> nodes;
    std::vector<int> leafNode;

    explicit PlainTree(const std::vector<FixedIndex::Leaf>& leaves) : leafNode(leaves.size(), -1) {
        for (size_t i = 0; i < leaves.size(); ++i) keys.push_back({leaves[i].box.Center(), int(i)});
        if (!keys.empty()) Build(leaves, 0, int(keys.size()), -1);
    }

    int Build(const std::vector<FixedIndex::Leaf>& leaves, int first, int count, int parent) {
        const int index = int(nodes.size());
        nodes.emplace_back();
        nodes.back().parent = parent;
        if (count <= 4) {
            geom::Aabb box;
            for (int i = first; i < first + count; ++i) {
                box.Add(leaves[size_t(keys[size_t(i)].leaf)].box);
                leafNode[size_t(keys[size_t(i)].leaf)] = index;
            }
            nodes[size_t(index)].box = box;
            nodes[size_t(index)].first = first;
            nodes[size_t(index)].count = count;
            return index;
        }
        geom::Aabb centers;
        for (int i = first; i < first + count; ++i) centers.Add(keys[size_t(i)].center);
        const Vec3 spread = centers.max - centers.min;
        const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
        const int half = count / 2;
        std::nth_element(keys.begin() + first, keys.begin() + first + half, keys.begin() + first + count,
                         [axis](const Key& a, const Key& b) {
                             const float ca = a.center[axis], cb = b.center[axis];
                             return ca < cb || (ca == cb && a.leaf < b.leaf);
                         });
        const int left = Build(leaves, first, half, index);
        const int right = Build(leaves, first + half, count - half, index);
        nodes[size_t(index)].box = nodes[size_t(left)].box;
        nodes[size_t(index)].box.Add(nodes[size_t(right)].box);
        nodes[size_t(index)].left = left;
        nodes[size_t(index)].right = right;
        return index;
    }
};

bool SameBits(const geom::Aabb& a, const geom::Aabb& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Deterministic positions with many exact ties on every axis, and a few apart.
Vec3 Place(int i, int pattern) {
    switch (pattern) {
    case 0: // a grid: whole rows and columns share a coordinate
        return {float(i % 5), float((i / 5) % 3), float(i / 15)};
    case 1: // pairs at the same spot, and centres on both sides of zero
        return {float((i / 2) % 7) - 3.0f, 0.0f, float((i / 14) % 3) * 0.5f - 0.5f};
    case 3: // far out on x, past where an empty box's bounds start: they bound the spread
        return {3e30f, float(i % 7), float(i % 3)};
    default: { // scattered
        const uint32_t h = uint32_t(i) * 2654435761u;
        return {float(h % 1000) * 0.013f, float((h >> 10) % 1000) * 0.007f, float((h >> 20) % 1000) * 0.011f};
    }
    }
}

} // namespace

TEST(PhysicsIndex, TheTreeIsTheOneAPlainBuildGivesLeafForLeaf) {
    struct Case {
        const char* name;
        int count;
        int pattern;
        bool nanCenter; // one leaf's centre is NaN, as a broken shape would make it
    };
    const Case cases[] = {
        {"grid", 150, 0, false},
        {"pairs", 97, 1, false},
        {"scattered", 400, 2, false},
        {"grid with a NaN", 60, 0, true},
        {"scattered with a NaN", 81, 2, true},
        {"few", 12, 2, false},
        {"far out", 40, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rftest::PhysicsHarness h;
        // The objects stay off, so the scene's own world never meets them.
        GameObject& root = h.scene().CreateObject("Root");
        root.SetActive(false);
        root.transform().SetLocalPosition({0.25f, -2, 1});
        physics::RecordTable<physics::ColliderRecord> colliders;
        FixedIndex index(colliders);
        for (int i = 0; i < c.count; ++i) {
            GameObject& part = h.scene().CreateObject("Part", &root.transform());
            part.transform().SetLocalPosition(Place(i, c.pattern));
            auto& box = part.AddComponent<BoxCollider>();
            box.SetSize({0.5f + float(i % 3) * 0.25f, 0.25f, 0.5f});
            if (c.nanCenter && i == c.count / 3)
                box.SetCenter({std::numeric_limits<float>::quiet_NaN(), 0, 0});
            const int record = colliders.Allocate();
            colliders[record].collider = &box;
            index.Add(record);
        }
        index.Sync();
        const FixedIndex::Group& group = index.groups()[0];
        ASSERT_EQ(group.built, c.count) << "the sync builds the tree";
        const PlainTree plain(group.leaves);
        ASSERT_EQ(group.nodes.size(), plain.nodes.size());
        for (size_t i = 0; i < plain.keys.size(); ++i)
            ASSERT_EQ(group.order[i], plain.keys[i].leaf) << "leaf order at " << i;
        for (size_t n = 0; n < plain.nodes.size(); ++n) {
            const FixedIndex::Node &ours = group.nodes[n], &theirs = plain.nodes[n];
            EXPECT_TRUE(SameBits(ours.box, theirs.box)) << "node " << n;
            EXPECT_EQ(ours.parent, theirs.parent);
            EXPECT_EQ(ours.left, theirs.left);
            EXPECT_EQ(ours.right, theirs.right);
            EXPECT_EQ(ours.first, theirs.first);
            EXPECT_EQ(ours.count, theirs.count);
        }
        for (size_t l = 0; l < group.leaves.size(); ++l) EXPECT_EQ(group.leaves[l].node, plain.leafNode[l]);
    }
}

// A leaf's box comes from TransformAabb: it must keep the bits of the plain sums, signs of zero
// included, for every kind of matrix a transform or a group's inverse root gives.
TEST(PhysicsIndex, ATransformedBoxHasTheBitsOfThePlainSums) {
    auto plain = [](const Mat4& m, const geom::Aabb& box) {
        const Vec3 center = Vec3(m * Vec4(box.Center(), 1.0f));
        const Vec3 extent = box.Extent();
        Vec3 out{0, 0, 0};
        for (int row = 0; row < 3; ++row)
            out[row] = std::abs(m[0][row]) * extent.x + std::abs(m[1][row]) * extent.y +
                       std::abs(m[2][row]) * extent.z;
        return geom::Aabb{center - out, center + out};
    };
    Mat4 signedZeros{1};
    signedZeros[0][1] = signedZeros[1][0] = signedZeros[3][2] = -0.0f;
    Mat4 flattened{1}; // a scale of -0 on y: a row of negative zeros
    flattened[0][1] = flattened[1][1] = flattened[2][1] = flattened[3][1] = -0.0f;
    const Mat4 matrices[] = {
        Mat4{1},
        signedZeros,
        flattened,
        PoseMatrix({0.25f, -2, 1}, AngleAxis(180, {0, 1, 0}), Vec3(1)),
        PoseMatrix({0, 0, 0}, AngleAxis(90, {1, 0, 0}), {1, -1, 2}),
        glm::inverse(PoseMatrix({3, -1, 0.5f}, AngleAxis(37, Vec3(1, 2, 3) / std::sqrt(14.0f)), Vec3(1.5f))),
    };
    const geom::Aabb boxes[] = {
        {{-1, -0.5f, -2}, {1, 0.5f, 2}},
        {{-0.0f, 0, -0.0f}, {0, -0.0f, 0}}, // no extent, centred on zeros of both signs
        {{0.1f, 3, -7}, {0.3f, 3.5f, -6}},
        geom::Aabb{}, // empty
    };
    for (size_t m = 0; m < std::size(matrices); ++m)
        for (size_t b = 0; b < std::size(boxes); ++b)
            EXPECT_TRUE(SameBits(geom::TransformAabb(matrices[m], boxes[b]), plain(matrices[m], boxes[b])))
                << "matrix " << m << ", box " << b;
    // A collider's box in its root's space comes from the product made on the fly.
    for (size_t outer = 0; outer < std::size(matrices); ++outer)
        for (size_t inner = 0; inner < std::size(matrices); ++inner)
            for (size_t b = 0; b < std::size(boxes); ++b) {
                const Mat4 product = matrices[outer] * matrices[inner];
                EXPECT_TRUE(SameBits(geom::TransformAabb(matrices[outer], matrices[inner], boxes[b]),
                                     plain(product, boxes[b])))
                    << "matrices " << outer << " * " << inner << ", box " << b;
            }
}
