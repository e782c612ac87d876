/*
 * Enabled lights sit in a per-engine list whose first entry is the main light, while ambient
 * colour, shading and background live in one Values object per engine. The static accessors look
 * the engine up through Engine::TryGet on each call, so they also work when there is none.
 */
#include "platform/render/Light.hpp"

#include <algorithm>
#include <vector>

namespace rf {

// slot_ is left out, so a copy is unlisted until its own OnEnable adds it.
Light::Light(const Light& other)
    : Behaviour<Light>(other), type(other.type), color(other.color), intensity(other.intensity) {}

Light::~Light() = default;

void Light::OnEnable() {
    gameObject().engine().Live<Light>().Add(*this, slot_);
}
void Light::OnDisable() {
    slot_.LeaveKeepingOrder(); // the enable order picks the main light
}

Light* Light::MainOf(Engine& engine) {
    const auto& lights = engine.Live<Light>().items();
    return lights.empty() ? nullptr : lights.front();
}

Light* Light::main() {
    Engine* engine = Engine::TryGet();
    return engine ? MainOf(*engine) : nullptr;
}

RenderSettings::Values& RenderSettings::Of(Engine& engine) {
    return engine.Extension<Values>();
}

namespace {
const RenderSettings::Values& Current() {
    // Static because background() hands out a reference into the result, which must outlive this
    // call.
    static const RenderSettings::Values defaults;
    Engine* engine = Engine::TryGet();
    return engine ? RenderSettings::Of(*engine) : defaults;
}
} // namespace

Color RenderSettings::ambientLight() {
    return Current().ambient;
}
void RenderSettings::SetAmbientLight(Color color) {
    if (Engine* engine = Engine::TryGet()) Of(*engine).ambient = color;
}
void RenderSettings::SetShading(const Shading& shading) {
    if (Engine* engine = Engine::TryGet()) Of(*engine).shading = shading;
}
void RenderSettings::SetBackground(std::shared_ptr<Texture> picture) {
    if (Engine* engine = Engine::TryGet()) Of(*engine).background = std::move(picture);
}
const std::shared_ptr<Texture>& RenderSettings::background() {
    return Current().background;
}

} // namespace rf
