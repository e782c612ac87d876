#pragma once
// CPU particle systems in the familiar shape: a main block (duration, looping, start values,
// gravity), emission by rate and bursts, a cone or sphere shape, size and colour over lifetime,
// and a stop action. Particles live in an array sized once (maxParticles), so steady frames
// allocate nothing. FxModule advances them on game time and hands them to the renderer as
// billboards. Their random draws come from the effects stream (Random::Effects), never from
// the game's own, so what is shown never changes what is played.
#include "platform/core/BlockPool.hpp"
#include "platform/core/Core.hpp"
#include "platform/core/Registry.hpp"
#include "platform/render/Material.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace rf {

// A value drawn uniformly between min and max for each particle (equal ends: a constant).
struct MinMaxFloat {
    float min = 0, max = 0;
    MinMaxFloat() = default;
    MinMaxFloat(float constant) : min(constant), max(constant) {}
    MinMaxFloat(float lo, float hi) : min(lo), max(hi) {}
    float Draw() const;
};

struct ParticleBurst {
    float time = 0; // seconds into each cycle of the system
    int count = 10;
    int cycles = 1; // how many times it repeats within one cycle
    float interval = 0.01f;
};

enum class ParticleShape { Cone, Sphere };
enum class ParticleSpace { Local, World };
// How a particle's square is turned: to face the camera, or lying in the system's local XY
// plane (a splat of paint on a surface, turned with the object).
enum class ParticleAlignment { View, Local };
enum class ParticleStopAction { None, Disable, Callback };

struct Particle {
    Vec3 position{0, 0, 0}; // in the system's simulation space
    Vec3 velocity{0, 0, 0};
    Color color;
    float startSize = 1;
    float age = 0;
    float lifetime = 1;
    float rotation = 0; // degrees about the square's normal, for squares that lie flat
};

class ParticleSystem : public Behaviour<ParticleSystem> {
public:
    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& other); // copies the settings, not the live particles
    ~ParticleSystem() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Main.
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true; // plays each time the component is enabled
    Color startColor = Color::White();
    MinMaxFloat startLifetime{5.0f};
    MinMaxFloat startSpeed{5.0f};
    MinMaxFloat startSize{1.0f};
    float gravityModifier = 0.0f; // times the world gravity of 9.81 down
    int maxParticles = 1000;
    ParticleSpace simulationSpace = ParticleSpace::Local;
    // Emission.
    float rateOverTime = 10.0f;
    // In the engine's small blocks, as a copy of a template takes its own.
    std::vector<ParticleBurst, blocks::PooledAllocator<ParticleBurst>> bursts;
    // Shape: a cone opens along the local +Z axis from a disc of this radius; a sphere emits
    // outward from inside a ball of this radius.
    ParticleShape shape = ParticleShape::Cone;
    float coneAngle = 25.0f; // degrees
    float radius = 1.0f;
    // Size over lifetime: the start size times a factor going linearly from start to end.
    float sizeOverLifetimeStart = 1.0f;
    float sizeOverLifetimeEnd = 1.0f;
    // Colour over lifetime: the start colour times a colour going linearly from start to end
    // (fire that cools from yellow to red, sparks that fade out).
    Color colorOverLifetimeStart = Color::White();
    Color colorOverLifetimeEnd = Color::White();
    // What happens once the system has stopped and its last particle has died.
    ParticleStopAction stopAction = ParticleStopAction::None;
    std::function<void(ParticleSystem&)> onStopped;
    // Render alignment; a flat square is also turned by a start rotation in degrees.
    ParticleAlignment renderAlignment = ParticleAlignment::View;
    MinMaxFloat startRotation{0.0f};
    // Tints the particles ("_Color" times "_Tint") and gives them their picture.
    std::shared_ptr<Material> material;

    // withChildren reaches the particle systems on child objects too.
    void Play(bool withChildren = true);
    // Stops emitting; live particles run out their lifetime.
    void Stop(bool withChildren = true);
    // Removes the live particles at once.
    void Clear(bool withChildren = true);
    void Emit(int count);
    // Sizes the particle array for maxParticles now: an effect built inactive calls it, so its
    // first showing allocates nothing.
    void Reserve() { EnsureStorage(); }
    // Playing: started and not yet stopped (a one-shot stays playing until its last particle dies).
    bool isPlaying() const { return playing_; }
    bool isEmitting() const;
    // Still emitting or holding live particles (this system, and its children when asked).
    bool IsAlive(bool withChildren = true) const;
    size_t particleCount() const { return count_; }
    const Particle* particles() const { return particles_.data(); }
    float time() const { return time_; }

    // One step of the simulation (FxModule calls it with game time).
    void Simulate(float dt);
    // Size now, after size over lifetime.
    float CurrentSize(const Particle& particle) const;
    // Colour now, after colour over lifetime.
    Color CurrentColor(const Particle& particle) const;
    // A particle's position in the world.
    Vec3 WorldPosition(const Particle& particle) const;

    // The stop action is due once the system has stopped and its last particle is gone;
    // FxModule takes it after the simulation pass and runs it outside the walk.
    bool TakeStopAction();
    void RunStopAction();

private:
    template <class F>
    void ForEachInChildren(F&& visit);
    template <class F>
    void ForEachInChildren(F&& visit) const;

    void EnsureStorage();
    void EmitOne();
    void EmitForTime(float from, float to);
    void UpdateParticles(float dt);
    void FinishIfDone();

    std::vector<Particle> particles_;
    size_t count_ = 0;
    float time_ = 0;
    float emitCarry_ = 0;
    bool playing_ = false;
    bool stopped_ = true; // no more emission until Play
    bool stopActionPending_ = false;
    Registry<ParticleSystem>::Slot slot_; // in its engine's live systems while enabled
};

} // namespace rf
