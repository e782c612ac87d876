/*
 * Simulates one particle emitter on a fixed array, of which the first count_ entries are alive.
 * Simulate ages and moves the particles, emits those due in the time passed and checks whether the
 * system has finished. Ending, by itself or through Stop, only marks a stop action as pending. The
 * caller then asks TakeStopAction, which holds the action back until the last particle is gone,
 * and calls RunStopAction. Play, Stop, Clear and IsAlive can also cover the active systems below
 * this object.
 */
#include "platform/fx/ParticleSystem.hpp"

#include "platform/fx/FxModule.hpp"

#include <algorithm>
#include <cmath>

namespace rf {

namespace {
constexpr float kGravity = 9.81f;
}

// A range of one value leaves the random sequence untouched, so such a setting doesn't shift the
// draws that follow.
float MinMaxFloat::Draw() const {
    return min == max ? min : Random::Effects().Range(min, max);
}

// Copies settings only: the particles, clock and play state of the source stay behind. A new
// setting has to be added to this list, or copies will silently lose it.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Behaviour<ParticleSystem>(other), duration(other.duration), looping(other.looping),
      playOnAwake(other.playOnAwake), startColor(other.startColor), startLifetime(other.startLifetime),
      startSpeed(other.startSpeed), startSize(other.startSize), gravityModifier(other.gravityModifier),
      maxParticles(other.maxParticles), simulationSpace(other.simulationSpace),
      rateOverTime(other.rateOverTime), bursts(other.bursts), shape(other.shape), coneAngle(other.coneAngle),
      radius(other.radius), sizeOverLifetimeStart(other.sizeOverLifetimeStart),
      sizeOverLifetimeEnd(other.sizeOverLifetimeEnd), colorOverLifetimeStart(other.colorOverLifetimeStart),
      colorOverLifetimeEnd(other.colorOverLifetimeEnd), stopAction(other.stopAction),
      onStopped(other.onStopped), renderAlignment(other.renderAlignment), startRotation(other.startRotation),
      material(other.material) {}

// The particle array goes back to the effects module for a system of the next scene; one that
// never came into play hears no OnDestroy, so this is where. The engine removing it is current.
ParticleSystem::~ParticleSystem() {
    if (particles_.capacity() == 0) return;
    // With no current engine or no effects module, the array is simply freed along with this
    // object.
    if (Engine* engine = Engine::TryGet())
        if (FxModule* fx = engine->Module<FxModule>()) fx->ReturnParticleStorage(std::move(particles_));
}

void ParticleSystem::Awake() {
    EnsureStorage();
}

void ParticleSystem::OnEnable() {
    gameObject().engine().Live<ParticleSystem>().Add(*this, slot_);
    // Starts this system alone; systems on child objects have their own OnEnable and playOnAwake.
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    slot_.Leave();
    // A deactivated effect starts afresh when it comes back (pooled effects rely on this).
    count_ = 0;
    playing_ = false;
    stopped_ = true;
    // Being deactivated isn't a finished run, so an action still waiting for the last particles is
    // dropped and can't fire after the next enable.
    stopActionPending_ = false;
}

template <class F>
void ParticleSystem::ForEachInChildren(F&& visit) {
    // Visits this system first, then goes down depth first. An inactive child cuts off its whole
    // subtree. The visitor must not add or remove children, as their lists are being walked.
    visit(*this);
    if (!HasOwner()) return;
    // Children that are inactive are never simulated, so they take no part.
    struct Walk {
        static void Down(Transform& node, F& visit) {
            for (Transform* child : node.children()) {
                if (!child->gameObject().activeInHierarchy()) continue;
                if (auto* system = child->gameObject().GetComponent<ParticleSystem>()) visit(*system);
                Down(*child, visit);
            }
        }
    };
    Walk::Down(transform(), visit);
}

template <class F>
void ParticleSystem::ForEachInChildren(F&& visit) const {
    const_cast<ParticleSystem*>(this)->ForEachInChildren(
        [&](const ParticleSystem& system) { visit(system); });
}

// Keeps the array's size equal to maxParticles, with a negative value counting as 0, and count_
// within it. Play and Emit call this again because maxParticles may have changed since.
void ParticleSystem::EnsureStorage() {
    const size_t capacity = size_t(std::max(0, maxParticles));
    if (particles_.size() != capacity) {
        // A system's first array may be one a system before it left (emptied, so it is sized
        // afresh below): a reloaded scene's effects reach the heap for none.
        if (particles_.capacity() == 0 && HasOwner())
            if (FxModule* fx = gameObject().engine().Module<FxModule>())
                particles_ = fx->TakeParticleStorage(capacity);
        particles_.resize(capacity);
        // Shrinking drops the particles at the end: from 50 alive with a new maximum of 30, the
        // first 30 remain.
        count_ = std::min(count_, capacity);
    }
}

void ParticleSystem::Play(bool withChildren) {
    const auto start = [](ParticleSystem& system) {
        // Playing a system that is already playing doesn't restart it, even while a run that isn't
        // looping is only waiting for its last particles. After Stop it begins again at time 0 and
        // keeps the particles still alive.
        if (system.playing_) return;
        system.EnsureStorage();
        system.playing_ = true;
        system.stopped_ = false;
        system.stopActionPending_ = false;
        system.time_ = 0;
        system.emitCarry_ = 0;
    };
    if (withChildren)
        ForEachInChildren(start);
    else
        start(*this);
}

void ParticleSystem::Stop(bool withChildren) {
    const auto stop = [](ParticleSystem& system) {
        // A second Stop must not set the pending flag again, or the stop action would run twice.
        if (system.stopped_ && !system.playing_) return;
        system.playing_ = false;
        system.stopped_ = true;
        // Particles already emitted live out their time, and TakeStopAction waits for them.
        system.stopActionPending_ = true;
    };
    if (withChildren)
        ForEachInChildren(stop);
    else
        stop(*this);
}

// Only the particles go; the clock and play state stay, so a playing system keeps emitting.
void ParticleSystem::Clear(bool withChildren) {
    const auto clear = [](ParticleSystem& system) { system.count_ = 0; };
    if (withChildren)
        ForEachInChildren(clear);
    else
        clear(*this);
}

bool ParticleSystem::isEmitting() const {
    return playing_ && !stopped_ && (looping || time_ < duration);
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    const auto alive = [](const ParticleSystem& system) { return system.isEmitting() || system.count_ > 0; };
    if (!withChildren) return alive(*this);
    bool any = false;
    ForEachInChildren([&](const ParticleSystem& system) { any = any || alive(system); });
    return any;
}

// Works whether or not the system is playing. Particles beyond the free room are dropped by
// EmitOne.
void ParticleSystem::Emit(int count) {
    EnsureStorage();
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    if (count_ >= particles_.size()) return;
    Vec3 position, direction;
    if (shape == ParticleShape::Cone) {
        // A point on the base disc; the further out, the more the direction leans outward.
        const float angle = Random::Effects().Range(0.0f, 2.0f * kPi);
        // The square root spreads points evenly over the disc's area. A draw of 0.25 gives reach
        // 0.5, and the inner half of the radius holds just a quarter of the area.
        const float reach = std::sqrt(Random::Effects().Value());
        const Vec2 out{std::cos(angle), std::sin(angle)};
        // At coneAngle 30 a particle from the centre flies straight along Z, one at half the
        // radius leans 15 degrees and one at the rim the full 30.
        const float lean = coneAngle * kDeg2Rad * reach;
        position = Vec3(out * (reach * radius), 0.0f);
        direction = {out.x * std::sin(lean), out.y * std::sin(lean), std::cos(lean)};
    } else {
        // An even z with an even angle gives directions spread evenly over the sphere; z = 0.6
        // leaves a ring of radius 0.8. The cube root below does for the ball's volume what the
        // square root does for the disc.
        const float z = Random::Effects().Range(-1.0f, 1.0f);
        const float angle = Random::Effects().Range(0.0f, 2.0f * kPi);
        const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
        direction = {ring * std::cos(angle), ring * std::sin(angle), z};
        position = direction * (radius * std::cbrt(Random::Effects().Value()));
    }
    // World particles are placed once, at birth, and no longer follow the object. Local ones stay
    // in its space and are transformed when drawn.
    if (simulationSpace == ParticleSpace::World && HasOwner()) {
        position = transform().TransformPoint(position);
        direction = transform().TransformDirection(direction);
    }
    Particle& particle = particles_[count_++];
    particle.position = position;
    particle.velocity = direction * startSpeed.Draw();
    particle.color = startColor;
    particle.startSize = startSize.Draw();
    particle.age = 0;
    // The floor keeps the lifetime above zero, since CurrentSize and CurrentColor divide by it.
    particle.lifetime = std::max(1e-4f, startLifetime.Draw());
    particle.rotation = startRotation.Draw(); // no draw at all while the range is one value
}

void ParticleSystem::EmitForTime(float from, float to) {
    // The fraction carries over between steps. At 10 per second, a step of 0.25 s makes 2.5: two
    // particles now and 0.5 kept. The next such step reaches 3.0 and emits three.
    emitCarry_ += rateOverTime * (to - from);
    while (emitCarry_ >= 1.0f) {
        EmitOne();
        emitCarry_ -= 1.0f;
    }
    for (const ParticleBurst& burst : bursts)
        for (int cycle = 0; cycle < std::max(1, burst.cycles); ++cycle) {
            const float at = burst.time + float(cycle) * burst.interval;
            // The span includes its start but not its end, so a burst on the border of two steps
            // fires once. A burst at 0.5 with 3 cycles and interval 0.2 fires at about 0.5, 0.7
            // and 0.9.
            if (at >= from && at < to)
                for (int i = 0; i < burst.count; ++i) EmitOne();
        }
}

void ParticleSystem::UpdateParticles(float dt) {
    Vec3 gravity{0, -kGravity * gravityModifier, 0};
    // Turned into the object's space, gravity still pulls towards the world's down when the object
    // is rotated.
    if (simulationSpace == ParticleSpace::Local && HasOwner())
        gravity = transform().InverseTransformDirection(gravity);
    for (size_t i = 0; i < count_;) {
        Particle& particle = particles_[i];
        particle.age += dt;
        if (particle.age >= particle.lifetime) {
            particle = particles_[--count_]; // the last one takes its place
            // i stays put, because the particle just moved into this place hasn't been updated
            // yet.
            continue;
        }
        particle.velocity += gravity * dt;
        particle.position += particle.velocity * dt;
        ++i;
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // Runs before emission, so particles born in this step start at age 0 and first move in the
    // next one.
    UpdateParticles(dt);
    if (playing_ && !stopped_) {
        // With a cycle of zero the loop below would never end.
        const float cycle = duration > 0 ? duration : 1e-4f;
        float from = time_, to = time_ + dt;
        if (looping) {
            // A step may cross the end of a cycle, even several times. With duration 2, time_ 1.5
            // and dt 1, it emits for 1.5 to 2, then for 0 to 0.5, and time_ becomes 0.5. Bursts
            // thus come round again in each cycle.
            while (to >= cycle) {
                EmitForTime(from, cycle);
                from = 0;
                to -= cycle;
            }
            time_ = to;
            EmitForTime(from, to);
        } else {
            EmitForTime(from, std::min(to, cycle));
            // The clock runs on past duration, so FinishIfDone still sees the end of the run while
            // the last particles age.
            time_ = to;
        }
    }
    FinishIfDone();
}

// The natural end of a run that doesn't loop: its time is up and no particle is left. A looping
// system ends only through Stop or by being disabled.
void ParticleSystem::FinishIfDone() {
    if (playing_ && !looping && time_ >= duration && count_ == 0) {
        playing_ = false;
        stopped_ = true;
        stopActionPending_ = true;
    }
}

// Clears the flag as it answers, so one stop yields one action. With ParticleStopAction::None the
// flag is cleared as well, but nothing is reported.
bool ParticleSystem::TakeStopAction() {
    if (!stopActionPending_ || count_ > 0) return false;
    stopActionPending_ = false;
    return stopAction != ParticleStopAction::None;
}

// Must run outside a walk over the live systems, as both the deactivation and the callback can
// change that list.
void ParticleSystem::RunStopAction() {
    if (stopAction == ParticleStopAction::Disable && HasOwner())
        gameObject().SetActive(false);
    else if (stopAction == ParticleStopAction::Callback && onStopped)
        onStopped(*this);
}

// Blends the size factor linearly over the particle's life. Start size 2 with factors from 1 to 0
// gives 1 at half its lifetime.
float ParticleSystem::CurrentSize(const Particle& particle) const {
    const float t = std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f);
    return particle.startSize * (sizeOverLifetimeStart + (sizeOverLifetimeEnd - sizeOverLifetimeStart) * t);
}

Color ParticleSystem::CurrentColor(const Particle& particle) const {
    const float t = std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f);
    const Color& a = colorOverLifetimeStart;
    const Color& b = colorOverLifetimeEnd;
    // Each channel of the birth colour, alpha included, is multiplied by the blended one, so a
    // white gradient leaves the colour as it was.
    return {particle.color.r * (a.r + (b.r - a.r) * t), particle.color.g * (a.g + (b.g - a.g) * t),
            particle.color.b * (a.b + (b.b - a.b) * t), particle.color.a * (a.a + (b.a - a.a) * t)};
}

Vec3 ParticleSystem::WorldPosition(const Particle& particle) const {
    if (simulationSpace == ParticleSpace::World || !HasOwner()) return particle.position;
    return transform().TransformPoint(particle.position);
}

} // namespace rf
