// The drawn shapes of the tower: rounded ring parts that fill their sector, and the column, and
// the pole taking its shade from the level's theme; every solid the game draws wound so that
// culling the faces turned away leaves no hole.
#include "PlayFixture.hpp"
#include "content/SkinMeshes.hpp"
#include "content/TowerMeshes.hpp"
#include "game/skins/SkinCatalogLoader.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderModule.hpp"

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

namespace {

using content::RingShape;
using playtest::PlayFixture;

float Across(rf::Vec3 p) {
    return std::sqrt(p.x * p.x + p.z * p.z);
}
float DegreesOff(rf::Vec3 p) { // from +Z, towards +X
    return std::atan2(p.x, p.z) * rf::kRad2Deg;
}

TEST(TowerMeshes, BevelledSectorsFillTheirSectorWithRoundedEdgesAndSmoothNormals) {
    const RingShape shape{0.55f, 2.0f, 0.2f};
    for (const float sweep : {30.0f, 45.0f, 120.0f, 360.0f}) {
        const auto mesh = content::BevelledSectorMesh(shape, sweep, content::SectorSegments(sweep), 0.06f);
        const auto& positions = mesh->positions();
        const auto& normals = mesh->normals();
        ASSERT_EQ(normals.size(), positions.size());
        ASSERT_FALSE(mesh->indices().empty());
        for (uint32_t index : mesh->indices()) ASSERT_LT(index, positions.size());
        // The same room as the plain sector the collider is made of.
        const rf::Bounds plain = content::RingSectorMesh(shape, sweep, 4)->bounds();
        EXPECT_NEAR(mesh->bounds().max().y, plain.max().y, 1e-5f) << sweep;
        EXPECT_NEAR(mesh->bounds().min().y, plain.min().y, 1e-5f) << sweep;
        // (less the sag of its finer steps round the outer edge)
        EXPECT_NEAR(mesh->bounds().max().z, plain.max().z, 7e-3f) << sweep;
        for (size_t i = 0; i < positions.size(); ++i) {
            const rf::Vec3 p = positions[i], n = normals[i];
            ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << sweep << " vertex " << i;
            EXPECT_GE(Across(p), shape.innerRadius - 1e-4f);
            EXPECT_LE(Across(p), shape.outerRadius + 1e-4f);
            if (sweep < 360.0f) {
                EXPECT_LE(std::abs(DegreesOff(p)), sweep * 0.5f + 0.06f); // and a hair over the seam
            }
            // Rounded: no vertex on a sharp top corner of the cross-section.
            const bool onEdge = std::abs(Across(p) - shape.outerRadius) < 1e-4f ||
                                std::abs(Across(p) - shape.innerRadius) < 1e-4f;
            EXPECT_FALSE(onEdge && std::abs(p.y - 0.1f) < 1e-4f) << sweep << " vertex " << i;
            // Smooth round the tower: a side's normal points straight away from the axis at
            // its own angle (no facets), the top's straight up.
            const bool inside =
                sweep >= 360.0f || std::abs(DegreesOff(p)) < sweep * 0.5f - 1e-3f; // not a cap
            if (inside && std::abs(n.y) < 1e-4f && std::abs(Across(p) - shape.outerRadius) < 1e-4f) {
                EXPECT_NEAR(glm::dot(n, glm::normalize(rf::Vec3(p.x, 0, p.z))), 1.0f, 1e-4f);
            }
            if (inside && std::abs(p.y - 0.1f) < 1e-5f) {
                EXPECT_NEAR(n.y, 1.0f, 1e-5f);
            }
        }
    }
}

TEST(TowerMeshes, ColumnIsARoundUnitColumn) {
    const auto mesh = content::ColumnMesh(24);
    EXPECT_NEAR(mesh->bounds().extents.x, 0.5f, 1e-5f);
    EXPECT_NEAR(mesh->bounds().extents.y, 0.5f, 1e-5f);
    for (size_t i = 0; i < mesh->positions().size(); ++i) {
        const rf::Vec3 p = mesh->positions()[i], n = mesh->normals()[i];
        if (std::abs(n.y) > 0.5f) continue; // the caps
        EXPECT_NEAR(Across(p), 0.5f, 1e-5f);
        EXPECT_NEAR(glm::dot(n, glm::normalize(rf::Vec3(p.x, 0, p.z))), 1.0f, 1e-5f);
    }
}

TEST_F(PlayFixture, PoleTakesADarkShadeOfTheLevelsTheme) {
    LoadGameScene();
    rf::GameObject* pole = rf::GameObject::Find("Pole");
    ASSERT_NE(pole, nullptr);
    // The parts wear the theme's material, its colour the tint.
    const auto* part = rf::FindObjectOfType<game::PlatformPartController>();
    ASSERT_NE(part, nullptr);
    const rf::Color theme =
        part->GetComponent<rf::MeshRenderer>()->sharedMaterial()->GetColor(rf::Material::kTint);
    const rf::Color shade = pole->GetComponent<rf::MeshRenderer>()->activeMaterial()->color();
    const float k = content::SceneValues().poleShade;
    EXPECT_NEAR(shade.r, theme.r * k, 1e-5f);
    EXPECT_NEAR(shade.g, theme.g * k, 1e-5f);
    EXPECT_NEAR(shade.b, theme.b * k, 1e-5f);
}

// Triangles wound clockwise seen from the side their corners' normals face (and, for shapes
// round the origin, from outside): the GL backend culls those as turned away. Slivers too thin
// to cover a pixel (a sphere's pole) are left out.
int TrianglesTurnedIn(const rf::Mesh& mesh, bool roundTheOrigin) {
    const auto& p = mesh.positions();
    const auto& n = mesh.normals();
    const auto& index = mesh.indices();
    int turned = 0;
    for (size_t t = 0; t + 2 < index.size(); t += 3) {
        const rf::Vec3 a = p[index[t]], b = p[index[t + 1]], c = p[index[t + 2]];
        const rf::Vec3 face = glm::cross(b - a, c - a);
        if (glm::length(face) < 1e-6f) continue;
        const bool againstNormals =
            !n.empty() && glm::dot(face, n[index[t]] + n[index[t + 1]] + n[index[t + 2]]) <= 0.0f;
        const bool facingIn = roundTheOrigin && glm::dot(face, a + b + c) <= 0.0f;
        if (againstNormals || facingIn) ++turned;
    }
    return turned;
}

TEST(MeshWinding, EverySolidShapeIsWoundAnticlockwiseSeenFromOutside) {
    const RingShape shape{0.55f, 2.0f, 0.2f};
    struct Case {
        std::string name;
        std::shared_ptr<rf::Mesh> mesh;
        bool roundTheOrigin;
    };
    std::vector<Case> cases{
        {"a tenth of a ring",
         content::BevelledSectorMesh(shape, 36.0f, content::SectorSegments(36.0f), 0.06f), false},
        {"a third of a ring",
         content::BevelledSectorMesh(shape, 120.0f, content::SectorSegments(120.0f), 0.06f), false},
        {"the finish platform's whole ring", content::BevelledSectorMesh(shape, 360.0f, 64, 0.06f), false},
        {"the column", content::ColumnMesh(), true},
        {"the engine's cube", rf::Mesh::Cube(), true},
        {"the engine's sphere", rf::Mesh::Sphere(0.5f, 20), true},
    };
    const auto skins = game::SkinCatalogLoader::LoadFile(std::filesystem::path(RINGFALL_CONTENT_DIR) /
                                                         "data" / "skins.json");
    for (const auto& skin : skins) cases.push_back({"skin " + skin.name, content::SkinMesh(skin), true});
    for (const Case& c : cases) EXPECT_EQ(TrianglesTurnedIn(*c.mesh, c.roundTheOrigin), 0) << c.name;
}

// Whatever the scene draws opaque at a deep level (parts, pole, ball, its limbs) passes the same
// check, so a new solid wound the other way shows here rather than as a hole on screen.
TEST(MeshWinding, TheGameSceneDrawsOnlyOutwardWoundSolids) {
    playtest::PlayWorld world;
    rf::RenderModule render;
    world.harness.engine.AddModule(&render);
    world.prefs.SetInt("Level", 100);
    world.LoadGameScene();
    world.Step(10);
    std::set<const rf::Mesh*> checked;
    for (const rf::DrawItem& item : render.drawList().opaque)
        if (checked.insert(item.mesh).second) {
            EXPECT_EQ(TrianglesTurnedIn(*item.mesh, false), 0) << item.renderer->gameObject().name();
        }
    EXPECT_GE(checked.size(), 3u); // ring parts, the pole and the ball at least
    world.harness.engine.RemoveModule(&render);
}

} // namespace
