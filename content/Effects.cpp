#include "content/Effects.hpp"

#include "content/PicturePainter.hpp"
#include "game/effects/MovingCloud.hpp"
#include "game/effects/ParticleDisabler.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/render/MeshRenderer.hpp"

#include <array>
#include <cmath>

namespace content {
namespace {

using rf::Color;
using rf::Vec3;

// Each picture is painted the first time it is drawn or warmed, not when the effects are built:
// a run that draws nothing never paints them.
std::shared_ptr<rf::Texture> Radial(int size, float power) {
    return PaintedLater(size, size,
                        [=](Painter& p) {
                            p.Fill([](Vec2) { return -1.0f; }, Color::White());
                            p.Alpha([&](Vec2 q) {
                                const float d = glm::length(q - p.centre()) / (size * 0.5f);
                                return std::pow(std::clamp(1.0f - d, 0.0f, 1.0f), power);
                            });
                        })
        ->texture;
}

// A scrap of paper, wide or tall: every piece faces the camera, so the two shapes stand for
// pieces turned different ways.
std::shared_ptr<rf::Texture> Paper(Vec2 half) {
    return PaintedLater(32, 32,
                        [=](Painter& p) {
                            p.Fill([&](Vec2 q) { return RoundBox(q, p.centre(), half, 2.0f); },
                                   Color::White());
                        })
        ->texture;
}

// A round blot with a ragged rim and drops thrown clear of it, in a fixed pattern: copies of
// it turned different ways and laid over one another make every death's splat look its own.
std::shared_ptr<rf::Texture> Splat() {
    return PaintedLater(128, 128,
                        [](Painter& p) {
                            const Vec2 c = p.centre();
                            constexpr std::array<Vec3, 9> kLobes{
                                Vec3(0, 0, 34),     Vec3(22, 14, 22),  Vec3(-20, 18, 20),
                                Vec3(-24, -16, 21), Vec3(18, -22, 19), Vec3(44, -4, 8),
                                Vec3(-8, 46, 7),    Vec3(-46, 2, 6),   Vec3(30, 38, 5)};
                            p.Fill(
                                [&](Vec2 q) {
                                    float d = 1e9f;
                                    for (const Vec3& lobe : kLobes)
                                        d = std::min(d, Circle(q, c + Vec2(lobe.x, lobe.y), lobe.z));
                                    return d;
                                },
                                Color::White(), 2.0f);
                        })
        ->texture;
}

std::shared_ptr<rf::Texture> Twinkle() {
    return PaintedLater(64, 64,
                        [](Painter& p) {
                            const Vec2 c = p.centre();
                            p.Fill([&](Vec2 q) { return Circle(q, c, 30.0f); }, {1, 1, 1, 0.25f}, 24.0f);
                            p.Fill(
                                [&](Vec2 q) {
                                    const Vec2 d = glm::abs(q - c);
                                    // Four thin rays that meet in a bright core.
                                    return std::min(d.x * 5.0f + d.y, d.y * 5.0f + d.x) - 30.0f;
                                },
                                Color::White(), 3.0f);
                        })
        ->texture;
}

// Puffs of one cloud: (x, y, radius) in picture pixels, a flat-ish bottom and a rounded top.
std::shared_ptr<rf::Texture> Cloud() {
    return PaintedLater(256, 128,
                        [](Painter& p) {
                            constexpr std::array<Vec3, 7> kPuffs{
                                Vec3(62, 46, 30),  Vec3(100, 62, 40), Vec3(146, 70, 46), Vec3(190, 54, 34),
                                Vec3(214, 40, 22), Vec3(128, 40, 32), Vec3(40, 36, 18)};
                            const auto body = [&](Vec2 q) {
                                float d = 1e9f;
                                for (const Vec3& puff : kPuffs)
                                    d = std::min(d, Circle(q, {puff.x, puff.y}, puff.z));
                                // The bottom is cut level, as clouds are.
                                return std::max(d, 24.0f - q.y);
                            };
                            p.Fill(body, {0.80f, 0.86f, 0.95f, 1.0f}, 3.0f);
                            // A lighter top over a shade of blue-grey underneath.
                            p.Fill([&](Vec2 q) { return body(q + Vec2(-4, -10)) + 2.0f; }, Color::White(),
                                   10.0f);
                        })
        ->texture;
}

std::shared_ptr<rf::Material> ParticleMaterial(const char* name, std::shared_ptr<rf::Texture> texture,
                                               bool additive = false) {
    auto material = rf::Material::Create(name);
    material->mainTexture = std::move(texture);
    material->additive = additive;
    material->lit = false;
    material->renderQueue = rf::RenderQueue::Transparent;
    return material;
}

// The settings every effect here starts from: playing at once, nothing emitted by default.
rf::ParticleSystem& AddParticles(rf::GameObject& object, int maxParticles,
                                 std::shared_ptr<rf::Material> material) {
    auto& particles = object.AddComponent<rf::ParticleSystem>();
    particles.playOnAwake = true;
    particles.rateOverTime = 0.0f;
    particles.maxParticles = maxParticles;
    particles.material = std::move(material);
    return particles;
}

} // namespace

EffectPictures::EffectPictures()
    : glow(Radial(64, 1.6f)), spark(Radial(32, 0.8f)), paperWide(Paper({12.0f, 6.0f})),
      paperTall(Paper({6.0f, 11.0f})), twinkle(Twinkle()), cloud(Cloud()), splat(Splat()) {}

const EffectPictures& EffectArt() {
    static const EffectPictures pictures;
    return pictures;
}

void PaintEffectArt() {
    const EffectPictures& art = EffectArt();
    for (const auto* picture :
         {&art.glow, &art.spark, &art.paperWide, &art.paperTall, &art.twinkle, &art.cloud, &art.splat})
        (*picture)->Paint();
}

const CloudValues& CloudDefaults() {
    static const CloudValues values;
    return values;
}

rf::GameObject& BuildOverpowerEffect(rf::Scene& scene, rf::Transform& ball) {
    const EffectPictures& art = EffectArt();
    // Flames cover what lies behind them, so they keep their colour over the light sky and
    // the pole; the glow and the sparks add light, so the ball seems to burn.
    static const auto flameMaterial = ParticleMaterial("Flame", art.glow);
    static const auto glowMaterial = ParticleMaterial("Glow", art.glow, true);
    static const auto sparkMaterial = ParticleMaterial("Ember", art.spark, true);

    // Flames left behind in the world: a dive draws a trail, a bounce a flare above the ball.
    rf::GameObject& effect = scene.CreateObject("MagicLeafEffect", &ball);
    rf::ParticleSystem& flame = AddParticles(effect, 120, flameMaterial);
    flame.looping = true;
    flame.duration = 1.0f;
    flame.rateOverTime = 260.0f;
    flame.simulationSpace = rf::ParticleSpace::World;
    flame.shape = rf::ParticleShape::Sphere;
    flame.radius = 0.42f; // ball units: just inside its surface
    flame.startSpeed = rf::MinMaxFloat(0.2f, 0.7f);
    flame.startLifetime = rf::MinMaxFloat(0.16f, 0.34f);
    flame.startSize = rf::MinMaxFloat(0.3f, 0.48f);
    flame.gravityModifier = -0.3f; // heat rises
    flame.sizeOverLifetimeEnd = 0.35f;
    flame.startColor = {1.0f, 0.78f, 0.25f, 0.95f};
    flame.colorOverLifetimeEnd = {0.9f, 0.22f, 0.12f, 0.0f}; // cools to red as it fades

    rf::GameObject& embers = scene.CreateObject("Embers", &effect.transform());
    rf::ParticleSystem& sparks = AddParticles(embers, 40, sparkMaterial);
    sparks.rateOverTime = 40.0f;
    sparks.simulationSpace = rf::ParticleSpace::World;
    sparks.shape = rf::ParticleShape::Sphere;
    sparks.radius = 0.5f;
    sparks.startSpeed = rf::MinMaxFloat(0.8f, 1.8f);
    sparks.startLifetime = rf::MinMaxFloat(0.35f, 0.7f);
    sparks.startSize = rf::MinMaxFloat(0.06f, 0.11f);
    sparks.gravityModifier = -0.35f;
    sparks.startColor = {1.0f, 0.8f, 0.4f, 1.0f};
    sparks.colorOverLifetimeEnd = {1.0f, 0.5f, 0.2f, 0.0f};

    // A glow that stays on the ball, round its edges.
    rf::GameObject& aura = scene.CreateObject("Aura", &effect.transform());
    rf::ParticleSystem& halo = AddParticles(aura, 10, glowMaterial);
    halo.rateOverTime = 18.0f;
    halo.shape = rf::ParticleShape::Sphere;
    halo.radius = 0.05f;
    halo.startSpeed = 0.0f;
    halo.startLifetime = rf::MinMaxFloat(0.3f, 0.4f);
    halo.startSize = rf::MinMaxFloat(0.85f, 1.0f);
    halo.sizeOverLifetimeStart = 0.85f;
    halo.sizeOverLifetimeEnd = 1.2f;
    halo.startColor = {1.0f, 0.45f, 0.12f, 0.6f};
    halo.colorOverLifetimeEnd = {1.0f, 0.7f, 0.5f, 0.0f};

    // Built hidden until the ball is overpowered: sized now, so that moment allocates nothing.
    for (rf::ParticleSystem* system : {&flame, &sparks, &halo}) system->Reserve();
    effect.SetActive(false);
    return effect;
}

rf::GameObject& BuildDeathEffect(rf::Scene& scene) {
    const EffectPictures& art = EffectArt();
    static const auto dropMaterial = ParticleMaterial("Drop", art.spark);
    static const auto splatMaterial = ParticleMaterial("Splat", art.splat);

    // Droplets of the ball thrown out and down around it; gone within about half a second.
    rf::GameObject& effect = scene.CreateObject("DeathEffect");
    rf::ParticleSystem& drops = AddParticles(effect, 40, dropMaterial);
    drops.looping = false;
    drops.duration = 0.1f;
    drops.bursts = {rf::ParticleBurst{0.0f, 36, 1, 0.0f}};
    drops.simulationSpace = rf::ParticleSpace::World;
    drops.shape = rf::ParticleShape::Sphere;
    drops.radius = 0.2f;
    drops.startSpeed = rf::MinMaxFloat(1.8f, 4.0f);
    drops.startLifetime = rf::MinMaxFloat(0.5f, 0.9f);
    drops.startSize = rf::MinMaxFloat(0.13f, 0.27f);
    drops.gravityModifier = 0.9f;
    drops.sizeOverLifetimeEnd = 0.5f;
    drops.colorOverLifetimeEnd = {1, 1, 1, 0.3f}; // solid while they fly, then shrink away

    // The blot lies flat under the ball (the object's local plane turned to the ground) and
    // spreads a little round its squashed body; it stays under the revive offer and fades as
    // the offer runs out.
    rf::GameObject& blot = scene.CreateObject("Splat", &effect.transform());
    blot.transform().SetLocalPosition({0.0f, 0.02f, 0.0f}); // just above the part: no fighting
    blot.transform().SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
    rf::ParticleSystem& splat = AddParticles(blot, 4, splatMaterial);
    splat.looping = false;
    splat.duration = 0.1f;
    splat.bursts = {rf::ParticleBurst{0.0f, 3, 1, 0.0f}};
    splat.renderAlignment = rf::ParticleAlignment::Local;
    splat.simulationSpace = rf::ParticleSpace::Local;
    splat.shape = rf::ParticleShape::Sphere;
    splat.radius = 0.0f;
    splat.startSpeed = 0.0f;
    splat.startRotation = rf::MinMaxFloat(0.0f, 360.0f);
    splat.startLifetime = rf::MinMaxFloat(3.2f, 3.6f);
    splat.startSize = rf::MinMaxFloat(0.95f, 1.25f);
    splat.gravityModifier = 0.0f;
    splat.sizeOverLifetimeStart = 0.7f;
    splat.sizeOverLifetimeEnd = 1.1f;
    splat.colorOverLifetimeEnd = {1, 1, 1, 0.0f};

    effect.AddComponent<game::ParticleDisabler>();
    for (rf::ParticleSystem* system : {&drops, &splat}) system->Reserve();
    effect.SetActive(false);
    return effect;
}

namespace {

// Confetti colours: the game's red, gold, green, sky and pink.
constexpr std::array<Color, 5> kConfetti{Color{0.93f, 0.27f, 0.33f, 1}, Color{1.0f, 0.80f, 0.22f, 1},
                                         Color{0.22f, 0.78f, 0.45f, 1}, Color{0.30f, 0.62f, 0.98f, 1},
                                         Color{0.98f, 0.45f, 0.75f, 1}};

// One cannon in one colour. The effect's root sits 1.5 units above the camera, turned to the
// world's axes; with the camera pitched 32 degrees down, 3 units ahead of the lens lies at
// (0, -1.6, 2.5) from the root, and the bottom corners of the view near (+-0.9, -4.2, 0.9).
void Cannon(rf::Scene& templates, rf::Transform& root, float side, Color colour,
            const std::shared_ptr<rf::Material>& material) {
    rf::GameObject& cannon = templates.CreateObject(side < 0 ? "ConfettiLeft" : "ConfettiRight", &root);
    cannon.transform().SetLocalPosition({0.95f * side, -4.1f, 0.95f});
    // Up, and leaning in toward the middle of the view.
    cannon.transform().SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
    cannon.transform().SetLocalRotation(rf::AngleAxis(24.0f * side, {0, 0, 1}) *
                                        cannon.transform().localRotation());
    rf::ParticleSystem& paper = AddParticles(cannon, 30, material);
    paper.looping = false;
    paper.duration = 0.6f;
    paper.bursts = {rf::ParticleBurst{0.0f, 18, 1, 0.0f}, rf::ParticleBurst{0.3f, 8, 1, 0.0f}};
    paper.shape = rf::ParticleShape::Cone;
    paper.coneAngle = 30.0f;
    paper.radius = 0.08f;
    paper.startSpeed = rf::MinMaxFloat(3.4f, 5.0f);
    paper.startLifetime = rf::MinMaxFloat(2.6f, 3.6f);
    paper.startSize = rf::MinMaxFloat(0.08f, 0.13f);
    paper.gravityModifier = 0.26f; // confetti floats down slowly
    // It stays solid while it flies and thins out as it shrinks away at the end.
    paper.sizeOverLifetimeEnd = 0.45f;
    paper.startColor = colour;
    paper.colorOverLifetimeEnd = {1, 1, 1, 0.55f};
}

// Stars that twinkle over the upper half of the view as the confetti flies.
void Twinkles(rf::Scene& templates, rf::Transform& root, const std::shared_ptr<rf::Material>& material) {
    rf::GameObject& stars = templates.CreateObject("Twinkles", &root);
    stars.transform().SetLocalPosition({0.0f, -1.9f, 2.5f});
    rf::ParticleSystem& twinkles = AddParticles(stars, 24, material);
    twinkles.looping = false;
    twinkles.duration = 2.2f;
    twinkles.rateOverTime = 12.0f;
    twinkles.bursts = {rf::ParticleBurst{0.0f, 8, 1, 0.0f}};
    twinkles.shape = rf::ParticleShape::Sphere;
    twinkles.radius = 1.5f;
    twinkles.startSpeed = rf::MinMaxFloat(0.0f, 0.15f);
    twinkles.startLifetime = rf::MinMaxFloat(0.5f, 0.9f);
    twinkles.startSize = rf::MinMaxFloat(0.25f, 0.45f);
    twinkles.sizeOverLifetimeStart = 0.2f;
    twinkles.sizeOverLifetimeEnd = 1.0f;
    twinkles.startColor = {1.0f, 0.92f, 0.55f, 1.0f};
    twinkles.colorOverLifetimeEnd = {1, 1, 1, 0.0f};
}

} // namespace

rf::GameObject& WinEffectTemplate() {
    struct Template final : rf::SceneExtension {
        explicit Template(rf::Scene& templates) {
            const EffectPictures& art = EffectArt();
            paperMaterial = ParticleMaterial("Confetti", art.paperWide);
            tallPaperMaterial = ParticleMaterial("Confetti", art.paperTall);
            twinkleMaterial = ParticleMaterial("Twinkle", art.twinkle, true);
            rf::GameObject& root = templates.CreateObject("WinEffect");
            // The root's own system emits nothing: it holds the pieces below, which the
            // disabler watches with it.
            rf::ParticleSystem& holder = AddParticles(root, 0, nullptr);
            holder.looping = false;
            holder.duration = 0.1f;
            root.AddComponent<game::ParticleDisabler>(game::ParticleDisablerDesc{.childMat = paperMaterial});
            for (size_t i = 0; i < kConfetti.size(); ++i)
                for (float side : {-1.0f, 1.0f})
                    Cannon(templates, root.transform(), side, kConfetti[i],
                           (i + (side > 0 ? 1 : 0)) % 2 == 0 ? paperMaterial : tallPaperMaterial);
            Twinkles(templates, root.transform(), twinkleMaterial);
            object = &root;
        }
        rf::Ref<rf::GameObject> object;
        std::shared_ptr<rf::Material> paperMaterial, tallPaperMaterial, twinkleMaterial;
    };
    return *rf::Scenes().Templates().Extension<Template>().object;
}

void BuildClouds(rf::Scene& scene, rf::Transform& rig) {
    const CloudValues& v = CloudDefaults();
    static const std::shared_ptr<rf::Mesh> quad = rf::Mesh::Quad(1.0f);
    // A material per layer, made once per run: nothing changes them, so every load's clouds share them.
    static const std::vector<std::shared_ptr<rf::Material>> layerMaterials = [&v] {
        std::vector<std::shared_ptr<rf::Material>> made;
        for (const CloudLayer& l : v.layers) {
            // Nearer clouds are brighter and more solid.
            auto material = rf::Material::Create("Cloud", {1, 1, 1, l.alpha});
            material->mainTexture = EffectArt().cloud;
            material->lit = false;
            material->renderQueue = rf::RenderQueue::Transparent;
            made.push_back(std::move(material));
        }
        return made;
    }();
    for (size_t layer = 0; layer < v.layers.size(); ++layer) {
        const CloudLayer& l = v.layers[layer];
        const std::shared_ptr<rf::Material>& material = layerMaterials[layer];
        for (int i = 0; i < v.perLayer; ++i) {
            // Spread over the layer's visible part in a fixed, uneven pattern.
            const float along =
                std::fmod((float(i) + 0.37f * float(layer) + 0.21f * float(i % 3)) / float(v.perLayer), 1.0f);
            // In the upper part of the picture, above the rings.
            const float up = std::fmod(0.55f + 0.23f * float(i) + 0.17f * float(layer), 0.3f) + 0.42f;
            rf::GameObject& cloud = scene.CreateObject("Cloud", &rig);
            cloud.transform().SetLocalPosition(
                {l.minX + (l.maxX - l.minX) * along, l.minY + (l.maxY - l.minY) * up, l.z});
            cloud.transform().SetLocalEulerAngles({v.facing, 0.0f, 0.0f});
            const float width = l.width * (i % 2 == 0 ? 1.0f : 0.82f);
            cloud.transform().SetLocalScale({width, width * 0.5f, 1.0f});
            cloud.AddComponent<rf::MeshFilter>().SetMesh(quad);
            cloud.AddComponent<rf::MeshRenderer>().SetSharedMaterial(material);
            cloud.AddComponent<game::MovingCloud>(game::MovingCloudDesc{
                .speedX = l.speedX,
                .speedY = l.speedY,
                .minX = l.minX,
                .maxX = l.maxX,
                .minY = l.minY,
                .maxY = l.maxY,
            });
        }
    }
}

} // namespace content
