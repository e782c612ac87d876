#include "content/BallLook.hpp"

#include "content/Effects.hpp"
#include "platform/render/Mesh.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace content {

const BallLookValues& BallLookDefaults() {
    static const BallLookValues values;
    return values;
}

namespace {

// A spine along +X from its root: a tapered, slightly upturned cone, smooth shaded.
std::shared_ptr<rf::Mesh> SpineMesh(float length) {
    constexpr int kSides = 8, kSteps = 5;
    constexpr float kBaseRadius = 0.09f, kCurl = 0.06f;
    std::vector<rf::Vec3> positions;
    std::vector<uint32_t> indices;
    for (int step = 0; step <= kSteps; ++step) {
        const float t = float(step) / float(kSteps + 1);
        const float radius = kBaseRadius * std::pow(1.0f - t, 0.8f);
        const rf::Vec3 centre{length * t, kCurl * t * t, 0.0f};
        for (int side = 0; side < kSides; ++side) {
            const float a = float(side) / float(kSides) * 2.0f * rf::kPi;
            positions.push_back(centre + rf::Vec3(0.0f, std::cos(a), std::sin(a)) * radius);
        }
    }
    const auto tip = uint32_t(positions.size());
    positions.push_back({length, kCurl, 0.0f});
    for (uint32_t step = 0; step < uint32_t(kSteps); ++step)
        for (uint32_t side = 0; side < uint32_t(kSides); ++side) {
            const uint32_t a = step * kSides + side, b = step * kSides + (side + 1) % kSides;
            indices.insert(indices.end(), {a, b, a + kSides, b, b + kSides, a + kSides});
        }
    for (uint32_t side = 0; side < uint32_t(kSides); ++side) {
        const uint32_t base = uint32_t(kSteps) * kSides;
        indices.insert(indices.end(), {base + side, base + (side + 1) % kSides, tip});
    }
    auto mesh = std::make_shared<rf::Mesh>();
    mesh->SetPositions(std::move(positions));
    mesh->SetIndices(std::move(indices));
    mesh->RecalculateNormals();
    return mesh;
}

// One side's spines: pieces on the ball's flank, each a pivot the limbs turn with its shape
// fanned out under it; and the target whose rotation is the side's pose.
void BuildSide(rf::Scene& scene, rf::Transform& group, float side, BallParts& parts) {
    const BallLookValues& v = BallLookDefaults();
    static const std::shared_ptr<rf::Mesh> spine = SpineMesh(BallLookDefaults().spineLength);
    const bool right = side > 0;
    rf::GameObject& target = scene.CreateObject(right ? "RightTarget" : "LeftTarget", &group);
    target.transform().SetLocalEulerAngles({0.0f, 0.0f, v.spinePose * side});
    (right ? parts.limbsDesc.rightTarget : parts.limbsDesc.leftTarget) = &target.transform();

    const int count = v.spinesPerSide;
    auto& spines = right ? parts.limbsDesc.rightSpines : parts.limbsDesc.leftSpines;
    spines = right ? game::Limbs::RightSpinesRoom::Take() : game::Limbs::LeftSpinesRoom::Take();
    spines.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const float spread = float(i) - float(count - 1) * 0.5f; // -1, 0, 1 for three
        const std::string name = std::string(right ? "RightSpine" : "LeftSpine") + std::to_string(i);
        rf::GameObject& piece = scene.CreateObject(name, &group);
        // On the flank, the fan stacked a little up and back so the spines do not meet.
        piece.transform().SetLocalPosition({0.40f * side, -0.06f * spread + 0.02f, 0.07f * spread});
        rf::GameObject& shape = scene.CreateObject("Shape", &piece.transform());
        // The mesh points along +X; a left spine is the right one turned half round.
        const float tilt = (v.spineRestTilt - v.spineFan * spread) * (right ? 1.0f : -1.0f);
        shape.transform().SetLocalEulerAngles({0.0f, right ? 0.0f : 180.0f, 0.0f});
        shape.transform().SetLocalRotation(rf::AngleAxis(tilt, {0, 0, 1}) *
                                           shape.transform().localRotation());
        shape.AddComponent<rf::MeshFilter>().SetMesh(spine);
        shape.AddComponent<rf::MeshRenderer>().SetSharedMaterial(parts.limbMaterial);
        spines.emplace_back(&piece);
    }
}

rf::AnimationClip Clip(std::string name, float length, bool loop, std::vector<rf::AnimationKey> scale,
                       std::vector<rf::AnimationKey> position = {}) {
    rf::AnimationClip clip{std::move(name), length, loop, {}};
    clip.tracks.push_back({"Body", rf::AnimatedProperty::LocalScale, std::move(scale)});
    if (!position.empty())
        clip.tracks.push_back({"Body", rf::AnimatedProperty::LocalPosition, std::move(position)});
    return clip;
}

} // namespace

std::shared_ptr<const rf::AnimatorController> BallAnimatorController() {
    static const std::shared_ptr<const rf::AnimatorController> controller = [] {
        using K = rf::AnimationKey;
        auto shared = [](rf::AnimationClip clip) {
            return std::make_shared<const rf::AnimationClip>(std::move(clip));
        };
        const rf::Vec3 round{1, 1, 1}, centred{0, 0, 0};
        // Falling stretches the ball a little along its path; the squash of a landing keeps
        // its bottom on the ring (the body sinks as it flattens), then overshoots and settles.
        const auto fall = shared(Clip("Fall", 0.3f, false, {K{0, round}, K{0.3f, {0.95f, 1.07f, 0.95f}}}));
        const auto rise = shared(
            Clip("Rise", 0.25f, false, {K{0, {0.97f, 1.04f, 0.97f}}, K{0.25f, round}}, {K{0, centred}}));
        const auto land = shared(Clip(
            "Land", 0.24f, false,
            {K{0, {1.3f, 0.7f, 1.3f}}, K{0.07f, {1.22f, 0.78f, 1.22f}}, K{0.14f, {0.9f, 1.12f, 0.9f}},
             K{0.24f, {0.97f, 1.04f, 0.97f}}},
            {K{0, {0, -0.15f, 0}}, K{0.07f, {0, -0.11f, 0}}, K{0.14f, {0, 0.02f, 0}}, K{0.24f, centred}}));
        const auto dive = shared(Clip("Dive", 0.12f, false, {K{0, round}, K{0.12f, {0.8f, 1.26f, 0.8f}}}));
        // A fatal contact flattens the ball onto the part.
        const auto dead =
            shared(Clip("Dead", 0.12f, false, {K{0, {1.5f, 0.5f, 1.5f}}, K{0.12f, {1.4f, 0.62f, 1.4f}}},
                        {K{0, {0, -0.25f, 0}}, K{0.12f, {0, -0.19f, 0}}}));
        auto made = std::make_shared<rf::AnimatorController>();
        made->AddBool("Down");
        made->AddBool("Falling");
        made->AddBool("Dead");
        const int fallState = made->AddState("Fall", fall);
        const int riseState = made->AddState("Rise", rise);
        const int landState = made->AddState("Land", land);
        const int diveState = made->AddState("Dive", dive);
        const int deadState = made->AddState("Dead", dead);
        // The ball starts at rest over the top ring: round, until it first falls.
        made->SetDefaultState(riseState);
        using T = rf::AnimatorTransition;
        made->AddTransition(T{T::kAnyState, deadState, {{"Dead", true}}, 0.0f});
        made->AddTransition(T{deadState, fallState, {{"Dead", false}}, 0.15f});
        made->AddTransition(T{T::kAnyState, diveState, {{"Down", true}, {"Dead", false}}, 0.06f});
        made->AddTransition(T{diveState, landState, {{"Down", false}}, 0.0f});
        made->AddTransition(T{fallState, landState, {{"Falling", false}}, 0.0f});
        made->AddTransition(T{landState, riseState, {}, 0.05f, true, 1.0f});
        made->AddTransition(T{riseState, fallState, {{"Falling", true}}, 0.12f});
        return std::shared_ptr<const rf::AnimatorController>(std::move(made));
    }();
    return controller;
}

std::shared_ptr<rf::Material> NewLimbMaterial() {
    return rf::Material::Create("Limbs", BallLookDefaults().limbColour);
}

BallParts BuildBallLook(rf::Scene& scene, rf::GameObject& ball,
                        const std::shared_ptr<rf::Material>& bodyMaterial,
                        std::shared_ptr<rf::Material> limbMaterial) {
    const BallLookValues& v = BallLookDefaults();
    BallParts parts;
    rf::GameObject& body = scene.CreateObject("Body", &ball.transform());
    // One sphere for every load's ball: nothing changes it once made.
    static const std::shared_ptr<rf::Mesh> sphere = rf::Mesh::Sphere(0.5f, 20);
    body.AddComponent<rf::MeshFilter>().SetMesh(sphere);
    parts.body = &body.AddComponent<rf::MeshRenderer>();
    parts.body->SetSharedMaterial(bodyMaterial);

    parts.limbMaterial = std::move(limbMaterial);
    rf::GameObject& limbs = scene.CreateObject("Limbs", &ball.transform());
    parts.limbs = &limbs;
    BuildSide(scene, limbs.transform(), 1.0f, parts);
    BuildSide(scene, limbs.transform(), -1.0f, parts);
    parts.limbsDesc.rotateSpeed = v.rotateSpeed;

    parts.overpowerEffect = &BuildOverpowerEffect(scene, ball.transform());

    parts.animator = &ball.AddComponent<rf::Animator>();
    parts.animator->controller = BallAnimatorController();
    // Bound to the body now, while the scene loads, rather than on the level's first frame.
    parts.animator->SetBool("Falling", false);
    return parts;
}

} // namespace content
