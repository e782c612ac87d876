// The drawn shapes of the tower: rounded ring parts that fill their sector, and the column, and
// the pole taking its shade from the level's theme.
#include "PlayFixture.hpp"
#include "content/TowerMeshes.hpp"
#include "platform/render/MeshRenderer.hpp"

#include <cmath>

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

} // namespace
