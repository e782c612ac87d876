#pragma once
// Materials: named colour properties, a main texture and the pass they draw in. Materials are
// shared assets (std::shared_ptr); a renderer makes its own copy when asked for material().
#include "platform/core/Math.hpp"
#include "platform/render/Texture.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rf {

enum class RenderQueue { Opaque, Transparent };

class Material {
public:
    // Colour properties are addressed by small numbers, each name's number resolved once for
    // the process (PropertyToID), so reading and writing a colour compares integers only.
    using PropertyId = int;
    static constexpr PropertyId kColor = 0; // "_Color", the main colour
    static constexpr PropertyId kTint = 1;  // "_Tint"
    // The number of a property name; the same name always gives the same number.
    static PropertyId PropertyToID(std::string_view property);

    explicit Material(std::string name = "Material", Color color = Color::White());
    // A copy is a material of its own: its state gets a stamp of its own.
    Material(const Material& other);
    Material& operator=(const Material& other);
    static std::shared_ptr<Material> Create(std::string name = "Material", Color color = Color::White());

    const std::string& name() const { return name_; }
    void SetName(std::string name);
    // Everything but the name, in the storage this material already has.
    void CopyPropertiesFrom(const Material& other);

    // The main colour is the "_Color" property.
    Color color() const { return GetColor(kColor); }
    void SetColor(Color color) { SetColor(kColor, color); }
    bool HasProperty(PropertyId property) const;
    bool HasProperty(std::string_view property) const { return HasProperty(PropertyToID(property)); }
    // A missing property reads as opaque white, the neutral tint.
    Color GetColor(PropertyId property) const;
    Color GetColor(std::string_view property) const { return GetColor(PropertyToID(property)); }
    // Adds the property when the material does not have it yet.
    void SetColor(PropertyId property, Color color);
    void SetColor(std::string_view property, Color color) { SetColor(PropertyToID(property), color); }

    // What the pixels get: "_Color" times "_Tint" (each white when absent); kept up to date as
    // the colours are set, since every frame reads it for every drawn renderer.
    Color DrawColor() const { return drawColor_; }

    std::shared_ptr<Texture> mainTexture;
    RenderQueue renderQueue = RenderQueue::Opaque;
    bool lit = true; // unlit materials ignore the light and the ambient colour
    // Particles only: their colour adds to what lies behind (fire, sparks glow instead of
    // covering); meshes ignore it.
    bool additive = false;

    // Names the name and colours this material holds now: a new number, unique in the process,
    // whenever they change or the material is made or copied, never the same for two states.
    // A reader that saw this number before knows they are what it saw (the public fields above
    // are not covered: compare them).
    uint64_t stateStamp() const { return stamp_; }

private:
    void Restamp();

    uint64_t stamp_ = 0;
    std::string name_;
    std::vector<std::pair<PropertyId, Color>> colors_;
    Color drawColor_ = Color::White();
};

} // namespace rf
