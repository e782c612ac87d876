#pragma once
// The game scene (build index 1): the ball, the camera, the turning tower and the level
// builder, with every authored value in one place.
#include "platform/core/Core.hpp"
#include "platform/render/Shading.hpp"

namespace content {

// Authored values of the game scene.
struct GameSceneValues {
    // Physics and time.
    rf::Vec3 gravity{0.0f, -33.3f, 0.0f}; // a bounce of 500 x 0.02 rises about three ring spacings
    float startTimeScale = 1.5f;          // until the screens set it every frame

    // Ball.
    float ballRadius = 0.25f;
    rf::Vec3 ballStart{0.0f, 1.0f, -1.3f}; // over the front of the top ring
    float ballMass = 1.0f;
    float moveSpeed = 500.0f;
    float speedLimit = 5.0f;
    float bounceSpeed = 500.0f;

    // Rings (radii around the tower axis).
    float ringInner = 0.55f;
    float ringOuter = 2.0f;
    float ringThickness = 0.2f;
    float poleRadius = 0.26f; // slim in the rings' hole, so it reads as the axis, not a wall
    float poleShade = 0.42f;  // the pole wears the theme's colour this much darker

    // Tower list.
    float towerSpeed = 100.0f; // degrees per second
    int activeCount = 3;

    // Camera: a rig that follows the ball's height, the camera above it looking down.
    float cameraDistance = 5.0f;
    rf::Vec3 cameraOffset{0.0f, 3.2f, 0.0f};
    float cameraPitch = 32.0f;
    float cameraFieldOfView = 60.0f;

    // Light: from above and behind the camera, a little to the side. The tops take as much
    // light as they always have (the good and the deadly parts keep their contrast); the
    // sides fall away from them through the ambient and the rounded edges catch a rim.
    rf::Vec3 lightAngles{45.0f, -30.0f, 0.0f};
    float lightIntensity = 1.1f;
    rf::Color ambient{0.4f, 0.4f, 0.4f, 1.0f};
    rf::Shading shading{.ambientFall = 0.5f, .highlight = 0.2f, .shininess = 28.0f, .rim = 0.3f};
    // The ball's blob shadow on the ring below it.
    float shadowRadius = 0.3f, shadowReach = 2.2f, shadowStrength = 0.45f;

    // Pool.
    int splashPoolSize = 12;

    // Level colour source ("_Tint" of the plate material).
    rf::Color plateTint{0.95f, 0.45f, 0.25f, 1.0f};
};

const GameSceneValues& SceneValues();

// Fills the scene; the templates it needs are built once per engine in the templates scene.
void BuildGameScene(rf::Scene& scene);
// Builds those templates now, if this engine has not yet: a step of the scene's loading.
void PrepareGameTemplates();

} // namespace content
