#pragma once
// The directional light (it shines along its transform's forward axis) and the render settings
// of an engine: ambient colour and the full-screen background picture.
#include "platform/core/Core.hpp"
#include "platform/render/Shading.hpp"
#include "platform/render/Texture.hpp"

#include <memory>

namespace rf {

enum class LightType { Directional };

class Light : public Behaviour<Light> {
public:
    Light() = default;
    Light(const Light& other);
    ~Light() override;

    void OnEnable() override;
    void OnDisable() override;

    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1.0f;

    Vec3 direction() const { return transform().forward(); }
    // The current engine's (Engine::TryGet) first enabled light, or null (the scene then draws
    // unlit).
    static Light* main();
    static Light* MainOf(Engine& engine);

private:
    Registry<Light>::Slot slot_;
};

// The current engine's settings (Engine::TryGet); without one, the defaults, and changes go
// nowhere.
class RenderSettings {
public:
    struct Values {
        Color ambient{0.4f, 0.4f, 0.4f, 1.0f};
        std::shared_ptr<Texture> background;
        Shading shading; // the defaults light as a plain diffuse with an even ambient
    };
    static Values& Of(Engine& engine);

    static Color ambientLight();
    static void SetAmbientLight(Color color);
    static void SetShading(const Shading& shading);
    // Drawn behind everything, stretched to the whole screen; null for none.
    static void SetBackground(std::shared_ptr<Texture> picture);
    static const std::shared_ptr<Texture>& background();
};

} // namespace rf
