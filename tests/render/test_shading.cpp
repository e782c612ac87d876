// The lighting model and the blob shadow as the null backend's software picture paints them
// (the GL backend is held to the same picture in test_gl_frame.cpp).
#include "platform/render/BlobShadow.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderModule.hpp"
#include "platform/render/Screen.hpp"
#include "support/EngineHarness.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using rf::Color;
using rf::Vec3;

// A grey floor (top at y = 0) under a light shining straight down, seen from above at 45° and
// from far off, so the eye is at one angle to a face all over it (lighting is per vertex).
struct FloorScene : ::testing::Test {
    rftest::EngineHarness harness;
    rf::RenderModule render;
    rf::Picture picture;

    FloorScene() {
        harness.engine.AddModule(&render);
        rf::Screen::SetSize(160, 160);
        rf::GameObject& camera = harness.scene().CreateObject("Camera");
        camera.transform().SetPosition({0, 50, -50});
        camera.transform().SetEulerAngles({45, 0, 0});
        auto& lens = camera.AddComponent<rf::Camera>();
        lens.backgroundColor = Color{0, 0, 0, 1};
        lens.fieldOfView = 8.0f;
        rf::GameObject& light = harness.scene().CreateObject("Light");
        light.transform().SetEulerAngles({90, 0, 0});
        light.AddComponent<rf::Light>();
        rf::GameObject& floor = harness.scene().CreateObject("Floor");
        floor.transform().SetPosition({0, -0.05f, 0});
        floor.transform().SetLocalScale({10, 0.1f, 10});
        floor.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
        floor.AddComponent<rf::MeshRenderer>().SetSharedMaterial(
            rf::Material::Create("Floor", Color{0.5f, 0.5f, 0.5f, 1}));
    }
    ~FloorScene() override { harness.engine.RemoveModule(&render); }

    // The red channel of the picture where a world point lands, in 0..1.
    float Red(Vec3 world) {
        const Vec3 screen = rf::Camera::main()->WorldToScreenPoint(world);
        const size_t at = (size_t(screen.y) * size_t(picture.width) + size_t(screen.x)) * 4;
        return float(picture.rgba.at(at)) / 255.0f;
    }
    void Paint() {
        harness.Step();
        ASSERT_TRUE(render.backend().ReadPixels(render.drawList(), picture));
    }
};

TEST_F(FloorScene, DefaultShadingIsPlainDiffuseWithAnEvenAmbient) {
    Paint();
    // 0.5 grey times (ambient 0.4 + light 1 straight on).
    EXPECT_NEAR(Red({0, 0, 0}), 0.7f, 0.01f);
    EXPECT_NEAR(Red({2, 0, 1}), 0.7f, 0.01f);
}

TEST_F(FloorScene, BlobShadowDarkensTheSurfaceStraightBelowOnlyWhileItCasts) {
    rf::GameObject& ball = harness.scene().CreateObject("Ball");
    ball.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Sphere(0.1f));
    auto& ballRenderer = ball.AddComponent<rf::MeshRenderer>();
    ballRenderer.SetSharedMaterial(rf::Material::Create("Ball"));
    auto& shadow = ball.AddComponent<rf::BlobShadow>();
    shadow.radius = 0.5f;
    shadow.reach = 2.0f;
    shadow.strength = 0.5f;
    shadow.follows = &ballRenderer;
    const Vec3 under{0, 0, 0}, aside{2, 0, 1};
    struct Row {
        const char* what;
        float height;   // of the caster over the floor
        bool drawn;     // its renderer
        float expected; // the share of light left under it
    };
    for (const Row& row :
         {Row{"half its reach up", 1.0f, true, 1.0f - 0.5f * 0.5f},
          Row{"just over the floor", 0.2f, true, 1.0f - 0.5f * 0.9f}, Row{"past its reach", 2.5f, true, 1.0f},
          Row{"below the floor", -0.5f, true, 1.0f}, Row{"with its renderer hidden", 1.0f, false, 1.0f}}) {
        ball.transform().SetPosition({0, row.height, 0});
        ballRenderer.SetEnabled(row.drawn);
        Paint();
        EXPECT_EQ(render.drawList().view.hasShadow, row.drawn) << row.what;
        EXPECT_NEAR(Red(under) / Red(aside), row.expected, 0.03f) << row.what;
        EXPECT_NEAR(Red(aside), 0.7f, 0.01f) << row.what; // outside its radius, untouched
    }
}

TEST_F(FloorScene, AmbientFallsFromTopsToSidesAndARimLightsGrazingFaces) {
    rf::RenderSettings::SetShading(rf::Shading{.ambientFall = 0.5f, .rim = 1.0f});
    // A unit box standing on the floor, its front facing the camera.
    rf::GameObject& box = harness.scene().CreateObject("Box");
    box.transform().SetPosition({0, 0.5f, 0});
    box.AddComponent<rf::MeshFilter>().SetMesh(rf::Mesh::Cube());
    box.AddComponent<rf::MeshRenderer>().SetSharedMaterial(
        rf::Material::Create("Box", Color{0.5f, 0.5f, 0.5f, 1}));
    Paint();
    // The rim is (1 - cos of the angle between the face and the eye)^3.
    const auto rim = [](Vec3 normal, Vec3 point) {
        return std::pow(1.0f - glm::dot(normal, glm::normalize(Vec3(0, 50, -50) - point)), 3.0f);
    };
    // Top: the whole ambient and the light straight on.
    const Vec3 top{0, 1, 0}, front{0, 0.5f, -0.5f};
    EXPECT_NEAR(Red(top), 0.5f * (0.4f + 1.0f + rim({0, 1, 0}, top)), 0.01f);
    // Front: no light, three quarters of the ambient (half the fall).
    EXPECT_NEAR(Red(front), 0.5f * (0.4f * 0.75f + rim({0, 0, -1}, front)), 0.01f);
}

} // namespace
