#pragma once
// Procedural meshes and the templates made from them: ring parts (extruded annular
// sectors), stack templates, the finish platform, the ball and the bounce splash.
#include "game/tower/PlatformPartController.hpp"
#include "game/tower/StackCatalogLoader.hpp"
#include "platform/core/Core.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace content {

// The cross-section of every ring of the tower.
struct RingShape {
    float innerRadius = 0.55f;
    float outerRadius = 2.0f;
    float thickness = 0.2f;
};

// A flat-shaded annular sector centred on +Z, spanning sweepDegrees, in the XZ plane.
std::shared_ptr<rf::Mesh> RingSectorMesh(const RingShape& shape, float sweepDegrees, int segments);
// The same solid as a closed triangle mesh for colliders.
std::shared_ptr<const rf::TriangleMesh> RingSectorCollision(const RingShape& shape, float sweepDegrees,
                                                            int segments);

using game::StackDescription;

// How a ring's parts fly once broken. The launch gives a part an impulse of 25 to 39 and a
// turn of 110 to 179 whatever it weighs: its mass and its resistance to turning set how fast it
// leaves (here about 4 to 7 units a second, so the pieces burst out round the ball and fall
// with it instead of crossing the screen in two frames) and how fast it tumbles.
struct PartBodyValues {
    float mass = 4.0f;
    float inertiaScale = 2.5f; // times the inertia of the part's bounding box
    // The parts' own values: a launch 20 degrees up, out to the sides rather than up into the
    // camera and the score, and a shrink that starts at once and has taken them by 0.5 s, so
    // a fast smash leaves a burst round the ball, not a pile of slabs over the picture.
    game::PlatformPartControllerDesc part{._moveSpeed = 0.36f, ._shrinkFrom = 0.03f, ._shrinkUntil = 0.5f};
};
const PartBodyValues& PartBodyDefaults();

// Builds an inactive stack template in the templates scene: a root with StackManager, rings
// with NewPlatformController, parts named "Part<sector>" with kinematic bodies and colliders.
rf::GameObject& BuildStackTemplate(rf::Scene& templates, const StackDescription& stack,
                                   const RingShape& shape, const std::shared_ptr<rf::Material>& material);

// The finish platform template "WinPlatform": a full ring tagged "Finish".
rf::GameObject& BuildWinPlatformTemplate(rf::Scene& templates, const RingShape& shape,
                                         const std::shared_ptr<rf::Material>& material);

// The bounce splash template: a short burst that stops by itself.
rf::GameObject& BuildSplashTemplate(rf::Scene& templates, const std::shared_ptr<rf::Material>& material);

} // namespace content
