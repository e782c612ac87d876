#include "platform/render/Material.hpp"

#include <atomic>
#include <cstring>
#include <mutex>

namespace rf {

Material::PropertyId Material::PropertyToID(std::string_view property) {
    // Names only, for the life of the process; several engines (and threads) share them.
    static std::mutex lock;
    // The order must match kColor = 0 and kTint = 1; the first unknown name then gets 2.
    static std::vector<std::string> names{"_Color", "_Tint"};
    std::lock_guard<std::mutex> hold(lock);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == property) return PropertyId(i);
    names.emplace_back(property);
    return PropertyId(names.size() - 1);
}

namespace {
// Shared by every engine and thread; only uniqueness matters, not order between threads.
std::atomic<uint64_t> lastStamp{0};
} // namespace

void Material::Restamp() {
    stamp_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

Material::Material(std::string name, Color color) : name_(std::move(name)) {
    Restamp();
    SetColor(kColor, color);
}

Material::Material(const Material& other)
    : mainTexture(other.mainTexture), renderQueue(other.renderQueue), lit(other.lit),
      additive(other.additive), name_(other.name_), colors_(other.colors_), drawColor_(other.drawColor_) {
    Restamp();
}

Material& Material::operator=(const Material& other) {
    if (this == &other) return *this;
    mainTexture = other.mainTexture;
    renderQueue = other.renderQueue;
    lit = other.lit;
    additive = other.additive;
    name_ = other.name_;
    colors_ = other.colors_;
    drawColor_ = other.drawColor_;
    Restamp();
    return *this;
}

void Material::SetName(std::string name) {
    name_ = std::move(name);
    Restamp();
}

std::shared_ptr<Material> Material::Create(std::string name, Color color) {
    return std::make_shared<Material>(std::move(name), color);
}

void Material::CopyPropertiesFrom(const Material& other) {
    // A renderer's copy is mostly refreshed from the material it was made from, with the same
    // properties: entry by entry in place, not through a block copy for one or two entries.
    if (colors_.size() == other.colors_.size())
        for (size_t i = 0; i < colors_.size(); ++i) colors_[i] = other.colors_[i];
    else
        colors_ = other.colors_;
    drawColor_ = other.drawColor_;
    // Mostly the same texture (or none) already: no count to move up and down again.
    if (mainTexture != other.mainTexture) mainTexture = other.mainTexture;
    renderQueue = other.renderQueue;
    lit = other.lit;
    Restamp();
}

bool Material::HasProperty(PropertyId property) const {
    for (const auto& entry : colors_)
        if (entry.first == property) return true;
    return false;
}

Color Material::GetColor(PropertyId property) const {
    for (const auto& entry : colors_)
        if (entry.first == property) return entry.second;
    return Color::White();
}

void Material::SetColor(PropertyId property, Color color) {
    bool found = false;
    for (auto& entry : colors_)
        if (entry.first == property) {
            // The same bits again (a part coloured as it was): nothing changes, the stamp stays.
            if (std::memcmp(&entry.second, &color, sizeof(Color)) == 0) return;
            entry.second = color;
            found = true;
            break;
        }
    if (!found) colors_.emplace_back(property, color);
    Restamp();
    if (property == kColor || property == kTint) {
        const Color c = GetColor(kColor), t = GetColor(kTint);
        drawColor_ = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
    }
}

} // namespace rf
