/*
 * Builds ring geometry in code and assembles it into template objects. A sector's faces are
 * collected as flat quads in a Solid, which becomes either a mesh with normals or a collision mesh
 * without them. The stack and finish platform take their collider from that path and their visible
 * mesh from the bevelled one, so both must get the same shape and sweep to line up. In a stack the
 * parts come first, then their ring's controller, then the root's manager, because each
 * description is filled by the level below it.
 */
#include "content/Meshes.hpp"

#include "content/TowerMeshes.hpp"
#include "game/tower/NewPlatformController.hpp"
#include "game/tower/PlatformPartController.hpp"
#include "game/tower/StackManager.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace content {
namespace {

struct Solid {
    std::vector<rf::Vec3> positions;
    std::vector<rf::Vec3> normals;
    std::vector<uint32_t> indices;

    // A quad a-b-c-d with one normal, wound so that it faces `normal`.
    void Quad(rf::Vec3 a, rf::Vec3 b, rf::Vec3 c, rf::Vec3 d, rf::Vec3 normal) {
        // Taken before the insert, so the indices point at the four new vertices. Every quad
        // brings its own corners, which keeps normals unshared and edges hard.
        const uint32_t base = uint32_t(positions.size());
        positions.insert(positions.end(), {a, b, c, d});
        normals.insert(normals.end(), {normal, normal, normal, normal});
        // The first triangle decides the winding: if its cross product points against the normal,
        // both triangles are emitted reversed. Callers may list the corners in either direction
        // round the quad, but the normal must point out of the solid.
        const bool facing = glm::dot(glm::cross(b - a, c - a), normal) >= 0.0f;
        if (facing)
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else
            indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
};

// Zero degrees is +Z and angles grow toward +X: radius 2 at 90 degrees gives x = 2, z = 0.
rf::Vec3 OnCircle(float radius, float degrees, float y) {
    const float radians = degrees * rf::kDeg2Rad;
    return {radius * std::sin(radians), y, radius * std::cos(radians)};
}

// Splits the sweep evenly about +Z, with four quads a segment and two end caps on an open sector.
// A sweep of 90 in 4 segments starts at -45, steps by 22.5 and gives 18 quads: 72 vertices and 108
// indices.
Solid SectorSolid(const RingShape& shape, float sweep, int segments) {
    Solid solid;
    const float top = shape.thickness * 0.5f, bottom = -shape.thickness * 0.5f;
    const float start = -sweep * 0.5f;
    const float step = sweep / float(segments);
    for (int i = 0; i < segments; ++i) {
        const float a0 = start + step * float(i), a1 = a0 + step;
        const rf::Vec3 io0 = OnCircle(shape.innerRadius, a0, 0), io1 = OnCircle(shape.innerRadius, a1, 0);
        const rf::Vec3 oo0 = OnCircle(shape.outerRadius, a0, 0), oo1 = OnCircle(shape.outerRadius, a1, 0);
        const rf::Vec3 up{0, top, 0}, down{0, bottom, 0};
        solid.Quad(io0 + up, oo0 + up, oo1 + up, io1 + up, {0, 1, 0});
        solid.Quad(io0 + down, io1 + down, oo1 + down, oo0 + down, {0, -1, 0});
        const rf::Vec3 outward = glm::normalize(OnCircle(1, (a0 + a1) * 0.5f, 0));
        solid.Quad(oo0 + down, oo1 + down, oo1 + up, oo0 + up, outward);
        solid.Quad(io0 + down, io0 + up, io1 + up, io1 + down, -outward);
    }
    // A full ring has no ends; caps there would be walls inside the solid. A one-sided stack
    // passes exactly 360 and skips them.
    if (sweep < 360.0f) {
        const float ends[2] = {start, start + sweep};
        for (int e = 0; e < 2; ++e) {
            const rf::Vec3 i = OnCircle(shape.innerRadius, ends[e], 0),
                           o = OnCircle(shape.outerRadius, ends[e], 0);
            // Points the way the angle grows. The start cap faces against it and the end cap along
            // it, so both look away from the solid.
            const rf::Vec3 tangent = glm::normalize(OnCircle(1, ends[e] + 90.0f, 0));
            const rf::Vec3 normal = e == 0 ? -tangent : tangent;
            solid.Quad(i + rf::Vec3(0, bottom, 0), o + rf::Vec3(0, bottom, 0), o + rf::Vec3(0, top, 0),
                       i + rf::Vec3(0, top, 0), normal);
        }
    }
    return solid;
}

} // namespace

const PartBodyValues& PartBodyDefaults() {
    static const PartBodyValues values;
    return values;
}

std::shared_ptr<rf::Mesh> RingSectorMesh(const RingShape& shape, float sweepDegrees, int segments) {
    Solid solid = SectorSolid(shape, sweepDegrees, segments);
    auto mesh = std::make_shared<rf::Mesh>();
    mesh->SetPositions(std::move(solid.positions));
    mesh->SetNormals(std::move(solid.normals));
    mesh->SetIndices(std::move(solid.indices));
    return mesh;
}

std::shared_ptr<const rf::TriangleMesh> RingSectorCollision(const RingShape& shape, float sweepDegrees,
                                                            int segments) {
    Solid solid = SectorSolid(shape, sweepDegrees, segments);
    return std::make_shared<rf::TriangleMesh>(std::move(solid.positions), std::move(solid.indices));
}

rf::GameObject& BuildStackTemplate(rf::Scene& templates, const StackDescription& stack,
                                   const RingShape& shape, const std::shared_ptr<rf::Material>& material) {
    // At least one side, so the division below never meets zero.
    const int sides = std::max(stack.sideNumber, 1);
    const float sweep = 360.0f / float(sides);
    // One mesh per sector size, shared by every part; parts are turned into place.
    auto mesh = BevelledSectorMesh(shape, sweep, SectorSegments(sweep), kRingBevel);
    auto collision = RingSectorCollision(shape, sweep, 4);

    rf::GameObject& root = templates.CreateObject(stack.name);
    game::StackManagerDesc manager{.sideNumber = sides};
    for (size_t r = 0; r < stack.rings.size(); ++r) {
        rf::GameObject& ring = templates.CreateObject("Ring" + std::to_string(r), &root.transform());
        game::NewPlatformControllerDesc controller;
        for (int s = 0; s < sides; ++s) {
            // A ring description may be shorter than the side count: with 8 sides and 6 listed
            // kinds, sectors 6 and 7 become Good. Kinds beyond the side count are ignored.
            const uint8_t kind = size_t(s) < stack.rings[r].size() ? stack.rings[r][size_t(s)]
                                                                   : game::KindCode(game::PartKind::Good);
            // A gap builds no part: the ball falls through that sector.
            if (kind == game::KindCode(game::PartKind::Gap)) continue;
            rf::GameObject& part = templates.CreateObject("Part" + std::to_string(s), &ring.transform());
            part.transform().SetLocalEulerAngles(rf::Vec3(0, sweep * float(s), 0));
            part.AddComponent<rf::MeshFilter>().SetMesh(mesh);
            part.AddComponent<rf::MeshRenderer>().SetSharedMaterial(material);
            part.AddComponent<rf::MeshCollider>().SetMesh(collision);
            auto& body = part.AddComponent<rf::Rigidbody>();
            body.SetIsKinematic(true);
            body.SetMass(PartBodyDefaults().mass);
            // Multiplies the tensor the body holds at this point, after its mass is set; applying
            // it twice would compound the scale.
            body.SetInertiaTensor(body.inertiaTensor() * PartBodyDefaults().inertiaScale);
            // These two lists must grow together, since entry n of one describes entry n of the
            // other. Gaps add to neither, so an index here is not a sector number: for good, gap,
            // good the entries 0 and 1 are Part0 and Part2.
            controller._platforms.emplace_back(
                &part.AddComponent<game::PlatformPartController>(PartBodyDefaults().part));
            controller.platformsPartType.push_back(kind);
        }
        // Added only after the sector loop, when the description holds all the ring's parts.
        ring.AddComponent<game::NewPlatformController>(controller);
        manager.platformArray.emplace_back(&ring);
    }
    root.AddComponent<game::StackManager>(manager);
    // Every ring sits at the root: the level builder lays the rings out once, on each stack
    // it creates from the template.
    return root;
}

rf::GameObject& BuildWinPlatformTemplate(rf::Scene& templates, const RingShape& shape,
                                         const std::shared_ptr<rf::Material>& material) {
    rf::GameObject& root = templates.CreateObject("WinPlatform");
    root.SetTag(game::kFinishTag);
    RingShape plate = shape;
    // Half as thick again as a ring, 0.3 for the default 0.2; the caller's shape stays as it was.
    plate.thickness = shape.thickness * 1.5f;
    root.AddComponent<rf::MeshFilter>().SetMesh(BevelledSectorMesh(plate, 360.0f, 64, kRingBevel));
    root.AddComponent<rf::MeshRenderer>().SetSharedMaterial(material);
    root.AddComponent<rf::MeshCollider>().SetMesh(RingSectorCollision(plate, 360.0f, 48));
    return root;
}

rf::GameObject& BuildSplashTemplate(rf::Scene& templates, const std::shared_ptr<rf::Material>& material) {
    rf::GameObject& root = templates.CreateObject("Splash");
    auto& particles = root.AddComponent<rf::ParticleSystem>();
    particles.duration = 0.25f;
    particles.looping = false;
    particles.playOnAwake = true;
    // Drops of the ball's paint big enough to read at a phone's size, thrown up and out.
    particles.startLifetime = rf::MinMaxFloat(0.3f, 0.5f);
    particles.startSpeed = rf::MinMaxFloat(1.0f, 2.2f);
    particles.startSize = rf::MinMaxFloat(0.13f, 0.24f);
    particles.gravityModifier = 0.3f;
    particles.maxParticles = 16;
    // No steady emission, so the drops come from the burst alone.
    particles.rateOverTime = 0.0f;
    particles.bursts = {rf::ParticleBurst{0.0f, 14, 1, 0.01f}};
    particles.shape = rf::ParticleShape::Cone;
    particles.coneAngle = 60.0f;
    particles.radius = 0.1f;
    particles.sizeOverLifetimeEnd = 0.3f;
    // Drops already in flight do not follow the splash object if it moves.
    particles.simulationSpace = rf::ParticleSpace::World;
    particles.material = material;
    return root;
}

} // namespace content
