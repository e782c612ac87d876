#include "content/StackCatalogue.hpp"

#include "content/DataFiles.hpp"
#include "game/tower/StackManager.hpp"

#include <filesystem>
#include <string>

namespace content {
namespace {

std::shared_ptr<rf::Texture> Gradient(rf::Color top, rf::Color bottom) {
    constexpr int kHeight = 64;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(kHeight) * 4);
    for (int y = 0; y < kHeight; ++y) {
        const float t = float(y) / float(kHeight - 1);
        const float channels[4] = {bottom.r + (top.r - bottom.r) * t, bottom.g + (top.g - bottom.g) * t,
                                   bottom.b + (top.b - bottom.b) * t, 1.0f};
        for (float c : channels) pixels.push_back(uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f));
    }
    return rf::Texture::FromRgba8(1, kHeight, std::move(pixels));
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
