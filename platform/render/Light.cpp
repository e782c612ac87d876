#include "platform/render/Light.hpp"

#include <algorithm>
#include <vector>

namespace rf {

namespace {
std::vector<Light*>& Lights() {
    static std::vector<Light*> lights;
    return lights;
}
Color ambient{0.4f, 0.4f, 0.4f, 1.0f};
std::shared_ptr<Texture>& Background() {
    static std::shared_ptr<Texture> picture;
    return picture;
}
} // namespace

Light::Light(const Light& other)
    : Behaviour<Light>(other), type(other.type), color(other.color), intensity(other.intensity) {}

Light::~Light() {
    Leave();
}

void Light::OnEnable() {
    if (!listed_) Lights().push_back(this), listed_ = true;
}
void Light::OnDisable() {
    Leave();
}

void Light::Leave() {
    if (!listed_) return;
    auto& lights = Lights();
    lights.erase(std::remove(lights.begin(), lights.end(), this), lights.end());
    listed_ = false;
}

Light* Light::main() {
    return Lights().empty() ? nullptr : Lights().front();
}

Color RenderSettings::ambientLight() {
    return ambient;
}
void RenderSettings::SetAmbientLight(Color color) {
    ambient = color;
}
void RenderSettings::SetBackground(std::shared_ptr<Texture> picture) {
    Background() = std::move(picture);
}
const std::shared_ptr<Texture>& RenderSettings::background() {
    return Background();
}
void RenderSettings::Reset() {
    ambient = {0.4f, 0.4f, 0.4f, 1.0f};
    Background().reset();
}

} // namespace rf
