#pragma once
// The game's incidental motion, authored: the flames of the overpowered ball, the confetti of
// a finished level (a template, shown once per finish and put away by its ParticleDisabler)
// and the background clouds. Their pictures are painted once per program, when first drawn or
// while the loading screen shows.
#include "platform/core/Core.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Texture.hpp"

#include <array>
#include <memory>

namespace content {

struct EffectPictures {
    EffectPictures();
    std::shared_ptr<rf::Texture> glow;                 // a soft round falloff
    std::shared_ptr<rf::Texture> spark;                // a small hot point
    std::shared_ptr<rf::Texture> paperWide, paperTall; // scraps of confetti
    std::shared_ptr<rf::Texture> twinkle;              // a four-pointed star
    std::shared_ptr<rf::Texture> cloud;
    std::shared_ptr<rf::Texture> splat; // a blot of paint with droplets round it
};

const EffectPictures& EffectArt();
// Paints every effect picture now (a loading step for a backend that draws them).
void PaintEffectArt();

// Authored values of the clouds, in three layers by depth behind the tower (seen from the
// camera rig): each layer's drift range reaches past the picture's sides, and its height range
// from behind the rings to above the top of the picture, so a cloud never jumps in sight.
struct CloudLayer {
    float z;          // rig's local depth
    float width;      // world units
    float minX, maxX; // world x
    float minY, maxY; // rig's local y
    float speedX, speedY;
    float alpha;
};

struct CloudValues {
    // The drift ranges reach past the sides of a landscape screen too (a tablet, a desktop).
    std::array<CloudLayer, 3> layers{{
        {9.0f, 3.0f, -11.2f, 11.2f, -3.5f, 4.2f, 0.45f, 0.9f, 0.92f},
        {11.5f, 2.6f, -13.2f, 13.2f, -4.5f, 4.5f, 0.32f, 0.7f, 0.78f},
        {14.0f, 2.3f, -15.2f, 15.2f, -5.5f, 4.6f, 0.22f, 0.55f, 0.62f},
    }};
    int perLayer = 4;
    float facing = 32.0f; // turned to face the camera's pitch
};

const CloudValues& CloudDefaults();

// The flames the ball wears while overpowered: an inactive child of the ball.
rf::GameObject& BuildOverpowerEffect(rf::Scene& scene, rf::Transform& ball);

// The finish celebration, built once per engine in the templates scene: the ball creates a copy
// under the camera, 1.5 units above it, turned to the world's axes.
rf::GameObject& WinEffectTemplate();

// What a death leaves: an inactive object (the ball shows it where it dies, tinted with its
// colour) of droplets bursting out of the ball and a blot of its paint spreading under it.
rf::GameObject& BuildDeathEffect(rf::Scene& scene);

// The drifting clouds under the camera rig.
void BuildClouds(rf::Scene& scene, rf::Transform& rig);

} // namespace content
