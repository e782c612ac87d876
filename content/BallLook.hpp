#pragma once
// What the ball looks like beyond its skin: the body that squashes and stretches (its animator
// clips), the two sets of spines that swing as it falls and bounces, and the flames it wears
// while overpowered. The ball's own object keeps the collider and the rigid body, so nothing
// here changes how it moves.
#include "game/effects/Limbs.hpp"
#include "platform/core/Core.hpp"
#include "platform/fx/Animator.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"

#include <memory>

namespace content {

// Authored values of the ball's look.
struct BallLookValues {
    int spinesPerSide = 3;
    float spineLength = 0.40f;                       // in ball units (the ball is 1 across)
    float spineFan = 22.0f;                          // degrees between neighbouring spines
    float spineRestTilt = -30.0f;                    // at rest the fan points a little down and out
    float spinePose = 78.0f;                         // the fall raises it by this much
    float rotateSpeed = 650.0f;                      // degrees per second
    rf::Color limbColour{0.45f, 0.12f, 0.18f, 1.0f}; // until a skin dresses them
};

const BallLookValues& BallLookDefaults();

struct BallParts {
    rf::MeshRenderer* body = nullptr; // the skin's mesh and material go here
    rf::Animator* animator = nullptr;
    rf::GameObject* limbs = nullptr; // the spines' group, hidden for skins without them
    std::shared_ptr<rf::Material> limbMaterial;
    game::LimbsDesc limbsDesc;                 // pieces and targets; the rigid body is the caller's
    rf::GameObject* overpowerEffect = nullptr; // inactive until the ball is overpowered
};

// Dresses the ball's object (already scaled to its size) with its body, spines, animator and
// overpower flames.
// The limbs wear limbMaterial, one of this ball's own (the skin worn recolours it) in the state
// NewLimbMaterial gives.
BallParts BuildBallLook(rf::Scene& scene, rf::GameObject& ball,
                        const std::shared_ptr<rf::Material>& bodyMaterial,
                        std::shared_ptr<rf::Material> limbMaterial);
// The limbs' material as a new ball wears it, until a skin recolours it.
std::shared_ptr<rf::Material> NewLimbMaterial();

// The animator's states and their clips, shared by every ball: bools "Down", "Falling", "Dead".
std::shared_ptr<const rf::AnimatorController> BallAnimatorController();

} // namespace content
