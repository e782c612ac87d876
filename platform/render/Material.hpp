#pragma once
// Materials: named colour properties, a main texture and the pass they draw in. Materials are
// shared assets (std::shared_ptr); a renderer makes its own copy when asked for material().
#include "platform/core/Math.hpp"
#include "platform/render/Texture.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rf {

enum class RenderQueue { Opaque, Transparent };

class Material {
public:
    static constexpr std::string_view kColor = "_Color"; // the main colour
    static constexpr std::string_view kTint = "_Tint";

    explicit Material(std::string name = "Material", Color color = Color::White());
    static std::shared_ptr<Material> Create(std::string name = "Material", Color color = Color::White());

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The main colour is the "_Color" property.
    Color color() const { return GetColor(kColor); }
    void SetColor(Color color) { SetColor(kColor, color); }
    bool HasProperty(std::string_view property) const;
    // A missing property reads as opaque white, the neutral tint.
    Color GetColor(std::string_view property) const;
    // Adds the property when the material does not have it yet.
    void SetColor(std::string_view property, Color color);

    // What the pixels get: "_Color" times "_Tint" (each white when absent).
    Color DrawColor() const;

    std::shared_ptr<Texture> mainTexture;
    RenderQueue renderQueue = RenderQueue::Opaque;
    bool lit = true; // unlit materials ignore the light and the ambient colour
    // Particles only: their colour adds to what lies behind (fire, sparks glow instead of
    // covering); meshes ignore it.
    bool additive = false;

private:
    std::string name_;
    std::vector<std::pair<std::string, Color>> colors_;
};

} // namespace rf
