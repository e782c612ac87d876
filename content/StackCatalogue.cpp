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

std::shared_ptr<const game::StackList>
BuildStackList(rf::Scene& templates, const std::vector<FamilyDescription>& families, const RingShape& ring) {
    auto list = std::make_shared<game::StackList>();
    auto placeholder = rf::Material::Create("Parts");
    for (const FamilyDescription& description : families) {
        game::StackObject family;
        family.id = description.id;
        for (const ThemeDescription& theme : description.themes) {
            // The theme colour is the tint: each part's own "_Color" marks its kind on top of it.
            auto material = rf::Material::Create("Parts");
            material->SetColor(rf::Material::kTint, theme.partColor);
            family.colorAndBG.push_back({material, Gradient(theme.backgroundTop, theme.backgroundBottom)});
        }
        for (const StackDescription& stack : description.easy)
            family.easyStack.emplace_back(
                BuildStackTemplate(templates, stack, ring, placeholder).GetComponent<game::StackManager>());
        for (const StackDescription& stack : description.hard)
            family.hardStack.emplace_back(
                BuildStackTemplate(templates, stack, ring, placeholder).GetComponent<game::StackManager>());
        list->stackList.push_back(std::move(family));
    }
    return list;
}

std::shared_ptr<const game::StackList> BuildStackCatalogue(rf::Scene& templates, const RingShape& ring) {
    return BuildStackList(templates, game::StackCatalogLoader::LoadFile(DataFile("stacks.json")).families,
                          ring);
}

} // namespace content
