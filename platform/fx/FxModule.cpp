/*
 * Drives the effects of one engine and hands their particles to the renderer. Advance simulates
 * the live particle systems, runs the stop actions that came due and then steps the animators.
 * CollectBillboards reads the same live systems and turns their particles into billboards without
 * changing them. Between these, the module keeps a bounded store of particle arrays, which
 * ParticleSystem fills when destroyed and draws on when it first needs storage.
 */
#include "platform/fx/FxModule.hpp"

#include "platform/render/RenderModule.hpp"

#include <cmath>

namespace rf {

FxModule::FxModule(RenderModule* render) : render_(render) {
    if (render_) render_->AddBillboardSource(this);
    stopping_.reserve(64);
    spareParticles_.reserve(64);
}

FxModule::~FxModule() {
    if (render_) render_->RemoveBillboardSource(this);
}

void FxModule::Advance(float dt, float) {
    if (!engine()) return;
    const auto& systems = engine()->Live<ParticleSystem>().items();
    for (ParticleSystem* system : systems) {
        // Simulate comes first because it can remove the last particle, which lets TakeStopAction
        // report the action in the same step.
        system->Simulate(dt);
        if (system->TakeStopAction()) stopping_.emplace_back(system);
    }
    // Stop actions may deactivate objects, which changes the list walked above.
    for (const Ref<ParticleSystem>& system : stopping_)
        if (ParticleSystem* alive = system.Get()) alive->RunStopAction();
    stopping_.clear();

    for (Animator* animator : engine()->Live<Animator>().items()) animator->Advance(dt);
}

// Best fit: asked for 80 with spare capacities of 100, 50 and 400, it takes the 100. The size of
// the list stands for "none found", and then an empty vector goes back.
std::vector<Particle> FxModule::TakeParticleStorage(size_t particles) {
    size_t best = spareParticles_.size();
    for (size_t i = 0; i < spareParticles_.size(); ++i) {
        const size_t room = spareParticles_[i].capacity();
        if (room >= particles && (best == spareParticles_.size() || room < spareParticles_[best].capacity()))
            best = i;
    }
    if (best == spareParticles_.size()) return {};
    std::vector<Particle> taken = std::move(spareParticles_[best]);
    // The last entry fills the gap, so nothing else shifts; the order of the spares carries no
    // meaning.
    spareParticles_[best] = std::move(spareParticles_.back());
    spareParticles_.pop_back();
    spareParticleBytes_ -= taken.capacity() * sizeof(Particle);
    taken.clear();
    return taken;
}

// Counts capacity, not size, just as TakeParticleStorage subtracts it, so the byte total stays
// exact. An array that would pass the limit is dropped and freed on return.
void FxModule::ReturnParticleStorage(std::vector<Particle> storage) {
    const size_t bytes = storage.capacity() * sizeof(Particle);
    if (bytes == 0 || spareParticleBytes_ + bytes > kSpareParticleBytesLimit) return;
    spareParticleBytes_ += bytes;
    spareParticles_.push_back(std::move(storage));
}

void FxModule::CollectBillboards(std::vector<Billboard>& out, const FrameView&) {
    if (!engine()) return;
    for (const ParticleSystem* system : engine()->Live<ParticleSystem>().items()) {
        const size_t count = system->particleCount();
        if (count == 0) continue;
        const Material* material = system->material.get();
        const Color tint = material ? material->DrawColor() : Color::White();
        const Texture* texture = material ? material->mainTexture.get() : nullptr;
        const bool additive = material && material->additive;
        const bool local = system->simulationSpace == ParticleSpace::Local;
        // Local particles follow their object, so they go through its matrix here at draw time.
        // World particles already hold world positions.
        const Mat4 toWorld = local ? system->transform().LocalToWorldMatrix() : Mat4(1.0f);
        const bool flat = system->renderAlignment == ParticleAlignment::Local && system->HasOwner();
        const Quat facing = flat ? system->transform().rotation() : QuatIdentity();
        const Particle* particles = system->particles();
        for (size_t i = 0; i < count; ++i) {
            const Particle& p = particles[i];
            Billboard billboard;
            billboard.position = local ? Vec3(toWorld * Vec4(p.position, 1.0f)) : p.position;
            billboard.size = system->CurrentSize(p);
            const Color colour = system->CurrentColor(p);
            billboard.color = {colour.r * tint.r, colour.g * tint.g, colour.b * tint.b, colour.a * tint.a};
            billboard.texture = texture;
            billboard.additive = additive;
            if (flat) {
                // The particle's turn, in degrees, spins the quad in the object's own XY plane. At
                // 90 degrees axisX is the object's Y axis and axisY its negative X axis.
                const float turn = p.rotation * kDeg2Rad;
                const float c = std::cos(turn), s = std::sin(turn);
                billboard.axisX = facing * Vec3(c, s, 0.0f);
                billboard.axisY = facing * Vec3(-s, c, 0.0f);
            }
            out.push_back(billboard);
        }
    }
}

} // namespace rf
