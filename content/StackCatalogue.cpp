#include "content/StackCatalogue.hpp"

#include "content/DataFiles.hpp"
#include "game/tower/StackManager.hpp"

#include <filesystem>
#include <string>

namespace content {
namespace {

// The theme's sky: its gradient from top to bottom, with a vignette that deepens the sides and
// the lower corners towards the bottom colour, so the lit tower in the middle stands out. Small:
// both backends filter it over the screen.
std::shared_ptr<rf::Texture> Gradient(rf::Color top, rf::Color bottom) {
    constexpr int kWidth = 16, kHeight = 64;
    constexpr float kVignette = 0.35f; // how far the corners go towards a darker bottom colour
    const rf::Vec3 upper(top.r, top.g, top.b), lower(bottom.r, bottom.g, bottom.b);
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(kWidth) * size_t(kHeight) * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float t = float(y) / float(kHeight - 1);
            const float across = (float(x) + 0.5f) / float(kWidth) * 2.0f - 1.0f;
            const float edge = across * across * (1.0f - 0.5f * t); // strongest low on the sides
            const rf::Vec3 sky = lower + (upper - lower) * t;
            const rf::Vec3 colour = sky + (lower * 0.7f - sky) * (kVignette * edge);
            for (float c : {colour.x, colour.y, colour.z, 1.0f})
                pixels.push_back(uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f));
        }
    return rf::Texture::FromRgba8(kWidth, kHeight, std::move(pixels));
}

} // namespace

std::shared_ptr<game::StackList>
BuildStackList(rf::Scene& templates, const std::vector<FamilyDescription>& families, const RingShape& ring) {
    auto list = std::make_shared<game::StackList>();
    for (const FamilyDescription& description : families) {
        game::StackObject family;
        family.id = description.id;
        for (const ThemeDescription& theme : description.themes) {
            // The theme colour is the tint: each part's own "_Color" marks its kind on top of it.
            auto material = rf::Material::Create("Parts");
            material->SetColor(rf::Material::kTint, theme.partColor);
            family.colorAndBG.push_back({material, Gradient(theme.backgroundTop, theme.backgroundBottom)});
        }
        list->stackList.push_back(std::move(family));
    }
    // The templates scene outlives every level, so it is safe to reach from the catalogue.
    list->makeTemplates = [&templates, families, ring, placeholder = rf::Material::Create("Parts")](
                              size_t index, game::StackObject& family) {
        const FamilyDescription& description = families.at(index);
        for (const StackDescription& stack : description.easy)
            family.easyStack.emplace_back(
                BuildStackTemplate(templates, stack, ring, placeholder).GetComponent<game::StackManager>());
        for (const StackDescription& stack : description.hard)
            family.hardStack.emplace_back(
                BuildStackTemplate(templates, stack, ring, placeholder).GetComponent<game::StackManager>());
    };
    return list;
}

std::shared_ptr<game::StackList> BuildStackCatalogue(rf::Scene& templates, const RingShape& ring) {
    return BuildStackList(templates, game::StackCatalogLoader::LoadFile(DataFile("stacks.json")).families,
                          ring);
}

} // namespace content
