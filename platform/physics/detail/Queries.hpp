#pragma once
// Ray and sphere casts against the fixed geometry and the dynamic bodies' colliders.
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/detail/FixedIndex.hpp"
#include "platform/physics/detail/Records.hpp"

#include <vector>

namespace rf::physics {

struct QueryScene {
    FixedIndex& index;
    RecordTable<ColliderRecord>& colliders;
    RecordTable<BodyRecord>& bodies;
    const std::vector<int>& dynamic;
    std::vector<int>& candidates; // scratch
};

// Nearest hit along a direction (normalised here); false when nothing is hit.
bool Raycast(const QueryScene& scene, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit);
bool SphereCast(const QueryScene& scene, Vec3 origin, float radius, Vec3 direction, float maxDistance,
                RaycastHit& hit);

} // namespace rf::physics
