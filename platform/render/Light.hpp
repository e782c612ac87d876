#pragma once
// The directional light (it shines along its transform's forward axis) and the scene-wide
// render settings: ambient colour and the full-screen background picture.
#include "platform/core/Core.hpp"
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
    // The first enabled light, or null (the scene then draws unlit).
    static Light* main();

private:
    void Leave();
    bool listed_ = false;
};

class RenderSettings {
public:
    static Color ambientLight();
    static void SetAmbientLight(Color color);
    // Drawn behind everything, stretched to the whole screen; null for none.
    static void SetBackground(std::shared_ptr<Texture> picture);
    static const std::shared_ptr<Texture>& background();
    static void Reset();
};

} // namespace rf
