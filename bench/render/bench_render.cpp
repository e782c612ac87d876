// Per-frame costs of the presentation layer in the null backend.
#include "platform/core/Core.hpp"
#include "platform/fx/FxModule.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderModule.hpp"

#include <benchmark/benchmark.h>

namespace {

// Times two costs without a window: stepping 2000 live particles, and running whole engine frames
// over a tower of 4800 cubes. Each benchmark builds its own engine on a manual clock, registers a
// module that lives on the stack, and fills the active scene before the timed loop starts.
struct Headless {
    rf::ManualClock clock;
    rf::Engine engine{&clock};
    void Step() {
        clock.Advance(1.0 / 60.0);
        engine.Frame();
    }
};

void ParticleUpdate2000(benchmark::State& state) {
    Headless app;
    rf::FxModule fx;
    app.engine.AddModule(&fx);
    rf::GameObject& object = app.engine.scenes().ActiveScene().CreateObject("Effect");
    auto& system = object.AddComponent<rf::ParticleSystem>();
    system.maxParticles = 2000;
    system.rateOverTime = 0;
    // With no emission over time and a lifetime of a million seconds, the 2000 emitted below
    // outlast about 60 million steps of 1/60 s, so the load stays constant.
    system.startLifetime = 1e6f;
    system.gravityModifier = 1;
    system.Emit(2000);
    // Calling the module directly keeps the rest of the engine's frame out of the timing.
    for (auto _ : state) fx.Advance(1.0f / 60.0f, 1.0f / 60.0f);
    benchmark::DoNotOptimize(system.particles());
    state.SetItemsProcessed(state.iterations() * 2000);
    // The module is declared after the engine and so destroyed before it; removing it here keeps
    // the engine from holding a dead pointer.
    app.engine.RemoveModule(&fx);
}
BENCHMARK(ParticleUpdate2000);

// 400 rings of 12 parts under a turning tower, seen by one camera with a light.
void FullFrame400Rings(benchmark::State& state) {
    Headless app;
    rf::RenderModule render;
    app.engine.AddModule(&render);
    rf::Scene& scene = app.engine.scenes().ActiveScene();
    rf::GameObject& cameraObject = scene.CreateObject("Camera");
    cameraObject.transform().SetPosition({0, 0, -10});
    cameraObject.AddComponent<rf::Camera>();
    scene.CreateObject("Light").AddComponent<rf::Light>();
    auto mesh = rf::Mesh::Cube();
    auto material = rf::Material::Create("Part", rf::Color{0.8f, 0.2f, 0.2f, 1});
    rf::GameObject& tower = scene.CreateObject("Tower");
    for (int ring = 0; ring < 400; ++ring) {
        rf::GameObject& ringObject = scene.CreateObject("Ring", &tower.transform());
        ringObject.transform().SetLocalPosition({0, -0.5f * float(ring), 0});
        ringObject.transform().SetLocalEulerAngles({0, 5.0f * float(ring), 0});
        for (int part = 0; part < 12; ++part) {
            rf::GameObject& partObject = scene.CreateObject("Part", &ringObject.transform());
            partObject.transform().SetLocalEulerAngles({0, 30.0f * float(part), 0});
            partObject.AddComponent<rf::MeshFilter>().SetMesh(mesh);
            auto& renderer = partObject.AddComponent<rf::MeshRenderer>();
            renderer.SetSharedMaterial(material);
            // Parts 0, 3, 6 and 9 of each ring, 1600 of the 4800, are coloured through their
            // renderer's material() and not the shared handle.
            if (part % 3 == 0) renderer.material().SetColor(rf::Color{0, 0, 0, 1});
        }
    }
    // An untimed frame first, so that one-off work stays out of the figures.
    app.Step();
    float angle = 0;
    for (auto _ : state) {
        angle += 1.0f;
        tower.transform().SetLocalEulerAngles({0, angle, 0}); // every world matrix changes
        app.Step();
    }
    state.counters["drawn"] = double(render.drawList().opaque.size());
    app.engine.RemoveModule(&render);
}
BENCHMARK(FullFrame400Rings)->Unit(benchmark::kMillisecond);

} // namespace
