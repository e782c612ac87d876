#pragma once
// Procedural meshes and the templates made from them: ring parts (extruded annular
// sectors), stack templates, the finish platform, the ball and the bounce splash.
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
