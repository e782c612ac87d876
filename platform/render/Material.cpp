#include "platform/render/Material.hpp"

namespace rf {

Material::Material(std::string name, Color color) : name_(std::move(name)) {
    SetColor(kColor, color);
}

std::shared_ptr<Material> Material::Create(std::string name, Color color) {
    return std::make_shared<Material>(std::move(name), color);
}

bool Material::HasProperty(std::string_view property) const {
    for (const auto& entry : colors_)
        if (entry.first == property) return true;
    return false;
}

Color Material::GetColor(std::string_view property) const {
    for (const auto& entry : colors_)
        if (entry.first == property) return entry.second;
    return Color::White();
}

void Material::SetColor(std::string_view property, Color color) {
    for (auto& entry : colors_)
        if (entry.first == property) {
            entry.second = color;
            return;
        }
    colors_.emplace_back(std::string(property), color);
}

Color Material::DrawColor() const {
    const Color c = GetColor(kColor), t = GetColor(kTint);
    return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
}

} // namespace rf
