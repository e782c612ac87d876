// World poses and matrices are made four floats at a time; they must carry exactly the bits of
// the scalar glm sums they stand for, whatever the rotations, the scales and the depth of the
// chain, since physics and drawing read them and a seeded run must repeat to the bit.
#include "platform/core/Random.hpp"
#include "support/EngineHarness.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace rf;

namespace {

// The scalar formulas: a child's world pose from its parent's, and the matrix that scales,
// then rotates, then moves.
struct ScalarPose {
    Vec3 position{0, 0, 0};
    Quat rotation = QuatIdentity();
    Vec3 scale{1, 1, 1};
};

ScalarPose ScalarChild(const ScalarPose& parent, const ScalarPose& local) {
    return {parent.position + parent.rotation * (parent.scale * local.position),
            glm::normalize(parent.rotation * local.rotation), parent.scale * local.scale};
}

Mat4 ScalarMatrix(const ScalarPose& pose) {
    Mat4 matrix = glm::mat4_cast(pose.rotation);
    matrix[0] *= pose.scale.x;
    matrix[1] *= pose.scale.y;
    matrix[2] *= pose.scale.z;
    matrix[3] = Vec4(pose.position, 1.0f);
    return matrix;
}

template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Fails with the name of the first value whose bits differ.
void ExpectSamePose(const char* name, Vec3 position, Quat rotation, Vec3 scale, const Mat4& matrix,
                    const ScalarPose& expected) {
    EXPECT_TRUE(SameBits(position, expected.position)) << name << ": position";
    EXPECT_TRUE(SameBits(rotation, expected.rotation)) << name << ": rotation";
    EXPECT_TRUE(SameBits(scale, expected.scale)) << name << ": scale";
    EXPECT_TRUE(SameBits(matrix, ScalarMatrix(expected))) << name << ": matrix";
}

void ExpectLanesMatch(const char* name, const ScalarPose& parent, const ScalarPose& local) {
    const lanes::Pose child = lanes::Pose::Of(parent.position, parent.rotation, parent.scale)
                                  .Child(local.position, local.rotation, local.scale);
    ExpectSamePose(name, lanes::ToVec3(child.position), lanes::ToQuat(child.rotation),
                   lanes::ToVec3(child.scale), child.Matrix(), ScalarChild(parent, local));
    EXPECT_TRUE(SameBits(PoseMatrix(parent.position, parent.rotation, parent.scale), ScalarMatrix(parent)))
        << name << ": parent's matrix";
}

} // namespace

TEST(WorldPoses, LaneCompositionCarriesTheBitsOfTheScalarFormulas) {
    const float nz = -0.0f;
    struct Case {
        const char* name;
        ScalarPose parent, local;
    };
    const Case cases[] = {
        {"identity", {}, {}},
        {"turned tower, moved part",
         {{1, -2, 0}, AngleAxis(37, {0, 1, 0}), {1, 1, 1}},
         {{2, 0, 0.5f}, EulerToQuat({10, 30, 5}), {1, 1, 1}}},
        {"rotations far from unit length",
         {{0.5f, 3, -1}, Quat(2, 0.5f, -1, 0.25f), {1, 1, 1}},
         {{-1, 2, 7}, Quat(0.1f, 0.2f, -0.3f, 0.4f), {1, 1, 1}}},
        {"a zero rotation",
         {{1, 1, 1}, Quat(0, 0, 0, 0), {2, 2, 2}},
         {{0, 1, 0}, Quat(0, 0, 0, 0), {1, 1, 1}}},
        {"mirrored and flattened",
         {{-3, 0, 2}, EulerToQuat({0, 200, 5}), {-1, 0, 2}},
         {{1, 1, -4}, EulerToQuat({-40, 0, 25}), {1, -0.5f, 0}}},
        {"negative zeros",
         {{nz, 0, nz}, Quat(1, nz, 0, nz), {nz, 1, -1}},
         {{nz, nz, nz}, Quat(nz, 1, nz, 0), {-1, nz, 1}}},
        {"huge and tiny values",
         {{1e30f, -1e-30f, 3e8f}, EulerToQuat({89.99f, 0.001f, 179}), {1e-20f, 1e20f, 1}},
         {{1e-38f, 1e10f, -2}, Quat(1e-20f, 1e-20f, 0, 1e-20f), {3e-39f, 1, 1e18f}}},
    };
    for (const Case& c : cases) ExpectLanesMatch(c.name, c.parent, c.local);

    // Many more poses, unnormalised rotations and scales of either sign among them, so that a
    // lane summing in another order shows.
    RandomSource random(12345);
    auto vec = [&](float reach) {
        return Vec3(random.Range(-reach, reach), random.Range(-reach, reach), random.Range(-reach, reach));
    };
    auto quat = [&] {
        return Quat(random.Range(-2.0f, 2.0f), random.Range(-2.0f, 2.0f), random.Range(-2.0f, 2.0f),
                    random.Range(-2.0f, 2.0f));
    };
    for (int i = 0; i < 2000; ++i) {
        const ScalarPose parent{vec(50), quat(), vec(3)}, local{vec(50), quat(), vec(3)};
        ExpectLanesMatch("random", parent, local);
        if (HasFailure()) break;
    }
}

// A deep chain read at every depth, then changed, re-parented and cut in the middle: every
// world pose and matrix must be the scalar formulas' from the local poses, never a stale one.
TEST(WorldPoses, EveryTransformOfADeepChainReportsTheScalarFormulasBits) {
    rftest::EngineHarness h;
    const float nz = -0.0f;
    const ScalarPose links[] = {
        {{1, -2, 0}, EulerToQuat({0, 37, 0}), {1, 1, 1}},
        {{0, -1.5f, 0}, EulerToQuat({0, 15, 0}), {1.5f, 1, 1}},
        {{2, 0, 0.5f}, EulerToQuat({10, 30, 5}), {-1, 1, 1}},
        {{nz, 3, nz}, EulerToQuat({-40, 0, 25}), {0.37f, 0.37f, 0.37f}},
        {{0.5f, 0, 0}, EulerToQuat({0, 90, 30}), {1, 0, 2}},
        {{-3, 0, 2}, EulerToQuat({200, 5, -77}), {2, 0.5f, nz}},
    };
    constexpr int kDepth = 14;
    std::vector<Transform*> chain;
    Transform* parent = nullptr;
    for (int i = 0; i < kDepth; ++i) {
        Transform& node = h.scene().CreateObject("link", parent).transform();
        const ScalarPose& link = links[size_t(i) % std::size(links)];
        node.SetLocalPosition(link.position);
        node.SetLocalRotation(link.rotation);
        node.SetLocalScale(link.scale);
        chain.push_back(&node);
        parent = &node;
    }
    Transform& elsewhere = h.scene().CreateObject("elsewhere").transform();
    elsewhere.SetLocalPosition({4, 5, 6});
    elsewhere.SetLocalRotation(EulerToQuat({15, -60, 3}));
    elsewhere.SetLocalScale({-2, 1, 0.5f});

    // The world pose worked out from the root down, each level from the one above.
    auto expected = [](const Transform& node) {
        std::vector<const Transform*> path;
        for (const Transform* at = &node; at; at = at->parent()) path.insert(path.begin(), at);
        ScalarPose pose{path[0]->localPosition(), path[0]->localRotation(), path[0]->localScale()};
        for (size_t i = 1; i < path.size(); ++i)
            pose = ScalarChild(pose,
                               {path[i]->localPosition(), path[i]->localRotation(), path[i]->localScale()});
        return pose;
    };
    // Read from the deepest up, so that the first read fills every cache above it.
    auto check = [&](const char* step) {
        for (int i = kDepth - 1; i >= 0; --i) {
            const Transform& node = *chain[size_t(i)];
            ExpectSamePose(step, node.position(), node.rotation(), node.lossyScale(),
                           node.LocalToWorldMatrix(), expected(node));
        }
    };
    check("made");
    chain[5]->SetLocalRotation(EulerToQuat({3, 4, 5}));
    (void)chain[3]->position(); // a read above the change must not hide it from those below
    check("a link in the middle turned");
    chain[0]->SetLocalScale({1, -1, 1});
    (void)chain[kDepth - 1]->position();
    chain[7]->SetLocalPosition({nz, 1, nz});
    check("the root mirrored, then a link moved");
    chain[6]->SetParent(&elsewhere, false);
    check("the lower half moved under another root");
    chain[9]->SetParent(nullptr, false);
    check("cut into a root of its own");
    chain[6]->SetParent(chain[5], true);
    check("put back, keeping its world pose");
}

// Rotations from Euler angles, and angles wrapped into a turn, against the scalar formulas:
// the game turns its rings through both every time it places one.
TEST(WorldPoses, AnglesAndWrappedAnglesCarryTheBitsOfTheScalarFormulas) {
    auto scalarEuler = [](Vec3 d) {
        auto turn = [](float degrees, Vec3 axis) {
            return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
        };
        return glm::normalize(turn(d.y, {0, 1, 0}) * turn(d.x, {1, 0, 0}) * turn(d.z, {0, 0, 1}));
    };
    auto scalarWrap = [](float degrees) {
        float wrapped = std::fmod(degrees, 360.0f);
        if (wrapped < 0.0f) wrapped += 360.0f;
        if (wrapped >= 360.0f) wrapped -= 360.0f;
        return wrapped;
    };
    const float nz = -0.0f;
    std::vector<float> angles = {0,   nz,   1e-30f,     -1e-30f,     90,  -90,  180,  -180,  359.99998f,
                                 360, -360, 360.00003f, -359.99998f, 540, -720, 1e7f, -3e9f, 12.5f};
    RandomSource random(777);
    for (int i = 0; i < 1000; ++i) angles.push_back(random.Range(-1000.0f, 1000.0f));
    for (size_t i = 0; i < angles.size(); ++i) {
        const float a = angles[i], b = angles[(i * 7 + 3) % angles.size()],
                    c = angles[(i * 13 + 5) % angles.size()];
        EXPECT_TRUE(SameBits(Wrap360(a), scalarWrap(a))) << a;
        const Quat made = EulerToQuat({a, b, c});
        EXPECT_TRUE(SameBits(made, scalarEuler({a, b, c}))) << a << ", " << b << ", " << c;
        if (HasFailure()) break;
    }
}
